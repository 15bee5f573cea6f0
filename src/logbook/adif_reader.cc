// The ADIF reader: one pass over the file's bytes, tag by tag.
#include "logbook/adif_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/fixed_text.h"

namespace qsotrak {

namespace {

constexpr std::string_view END_OF_RECORD = "<EOR>";
constexpr std::string_view END_OF_HEADER = "<EOH>";
// A length of more digits than this is no length a log can have, and
// could not be added to an offset without overflowing.
constexpr size_t MAX_LENGTH_DIGITS = 9;

// Whether `text` has `upper` at `at`, folding only the ASCII letters.
bool folded_at(std::string_view text, size_t at, std::string_view upper) {
  if (at > text.size() || text.size() - at < upper.size()) return false;
  for (size_t i = 0; i < upper.size(); ++i) {
    if (ascii_upper(text[at + i]) != upper[i]) return false;
  }
  return true;
}

// The position of the next '<' in `text` at or after `from`; npos when
// there is none. Mostly the next tag is a byte or two away, nearer than a
// call of memchr pays for.
size_t find_lt(std::string_view text, size_t from) {
  const size_t near = std::min(text.size(), from + 16);
  for (; from < near; ++from) {
    if (text[from] == '<') return from;
  }
  if (from >= text.size()) return std::string_view::npos;
  const void* lt = std::memchr(text.data() + from, '<', text.size() - from);
  return lt == nullptr ? std::string_view::npos
                       : static_cast<size_t>(static_cast<const char*>(lt) - text.data());
}

// The position of the next `marker` (<EOR> or <EOH>, in any case) in
// `text` at or after `from`; npos when there is none.
size_t find_marker(std::string_view text, size_t from, std::string_view marker) {
  for (size_t at; (at = find_lt(text, from)) != std::string_view::npos; from = at + 1) {
    if (folded_at(text, at, marker)) return at;
  }
  return std::string_view::npos;
}

// Whether an <EOR> or <EOH> begins within the `length` bytes of a field's
// data at `data_at` (it may end after them): the length then runs past
// the end of its record (or of the header), which no logging program
// writes, so the length is damaged. So every <EOR> of the file is either
// read as one or ends a damaged record, and a file cut after an <EOR> is
// cut between records.
bool meets_end_marker(std::string_view bytes, size_t data_at, size_t length) {
  const std::string_view data = bytes.substr(0, std::min(bytes.size(), data_at + length));
  for (size_t at, from = data_at; (at = find_lt(data, from)) != std::string_view::npos;
       from = at + 1) {
    if (folded_at(bytes, at, END_OF_RECORD) || folded_at(bytes, at, END_OF_HEADER)) return true;
  }
  return false;
}

enum class TagKind { field, end_of_header, end_of_record, malformed };

struct Tag {
  TagKind kind;
  std::string_view name;
  size_t length = 0;
  size_t data_at = 0;          // the first byte after the '>'
  const char* problem = nullptr;  // for a malformed tag
};

Tag malformed(const char* problem) { return {TagKind::malformed, {}, 0, 0, problem}; }

// The tag whose '<' is at `lt`, found in one pass up to its '>'.
Tag read_tag(std::string_view bytes, size_t lt) {
  constexpr size_t NONE = std::string_view::npos;
  size_t gt = lt + 1;
  size_t colon = NONE;       // after the name
  size_t type_colon = NONE;  // after the length
  for (; gt < bytes.size(); ++gt) {
    const char c = bytes[gt];
    if (c == '>' || c == '<') break;
    if (c != ':') continue;
    if (colon == NONE) {
      colon = gt;
    } else if (type_colon == NONE) {
      type_colon = gt;
    }
  }
  if (gt == bytes.size() || bytes[gt] == '<') return malformed("a tag without its closing '>'");
  const std::string_view name = bytes.substr(lt + 1, (colon == NONE ? gt : colon) - lt - 1);
  if (name.empty()) return malformed("a tag without a name");
  // The two markers take no length; one written with a length of its own
  // (<EOR:0>) is still the marker.
  if (adif_name_is(name, "EOR")) return {TagKind::end_of_record, name, 0, gt + 1};
  if (adif_name_is(name, "EOH")) return {TagKind::end_of_header, name, 0, gt + 1};
  if (colon == NONE) return malformed("a field without a length");
  const std::string_view length_text =
      bytes.substr(colon + 1, (type_colon == NONE ? gt : type_colon) - colon - 1);
  if (length_text.empty() || length_text.size() > MAX_LENGTH_DIGITS) {
    return malformed("a field whose length is not a number");
  }
  size_t length = 0;
  for (char c : length_text) {
    if (c < '0' || c > '9') return malformed("a field whose length is not a number");
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  // A length that takes in an <EOR> has run past its record, whether or
  // not it also runs past the end of the file; only one that runs out of
  // the file before any <EOR> is said to run past the file's end.
  if (meets_end_marker(bytes, gt + 1, length)) {
    return malformed("a field whose length runs past the end of its record");
  }
  if (length > bytes.size() - (gt + 1)) {
    return malformed("a field whose length runs past the end of the file");
  }
  return {TagKind::field, name, length, gt + 1};
}

}  // namespace

bool is_adx(std::string_view bytes) {
  size_t at = 0;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
  while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' ||
                               bytes[at] == '\n')) {
    ++at;
  }
  return folded_at(bytes, at, "<?XML") || folded_at(bytes, at, "<ADX");
}

size_t end_of_last_record(std::string_view bytes) {
  for (size_t end = bytes.size(); end > 0;) {
    const void* lt = memrchr(bytes.data(), '<', end);
    if (lt == nullptr) return 0;
    const auto at = static_cast<size_t>(static_cast<const char*>(lt) - bytes.data());
    if (folded_at(bytes, at, END_OF_RECORD)) return at + END_OF_RECORD.size();
    end = at;
  }
  return 0;
}

AdifReader::AdifReader(std::function<void(const AdifRecord&)> on_record)
    : on_record_(std::move(on_record)) {
  fields_.reserve(32);
}

void AdifReader::read(std::string_view part, uint64_t offset, bool last) {
  if (offset == 0) {
    if (is_adx(part)) summary_.xml = true;
    // A file that begins with anything but '<' has a header, up to <EOH>.
    // One that begins with a tag may still have one: the fields before an
    // <EOH> that comes before any record's end are the header.
    in_header_ = !part.empty() && part[0] != '<';
  }
  if (summary_.xml) return;
  size_t pos = 0;

  // Reports the problem at `at` and goes on after the damaged part: a
  // damaged header at its <EOH>, a damaged record after its <EOR>. A
  // header is only one when its <EOH> comes before any <EOR>; otherwise its
  // fields were those of the first record. Both ends are then in this part,
  // which runs to an <EOR> unless it is the last.
  auto skip_damaged = [&](size_t at, const char* what) {
    const size_t end_of_record = find_marker(part, at + 1, END_OF_RECORD);
    if (in_header_) {
      const size_t end_of_header = find_marker(part, at + 1, END_OF_HEADER);
      in_header_ = false;
      if (end_of_header < end_of_record) {
        summary_.problems.push_back({0, offset + at, std::string("in the header: ") + what});
        fields_.clear();
        header_possible_ = false;
        pos = end_of_header + END_OF_HEADER.size();
        return;
      }
    }
    summary_.problems.push_back({number_, offset + at, what});
    ++summary_.damaged;
    ++number_;
    fields_.clear();
    header_possible_ = false;
    pos = end_of_record == std::string_view::npos ? part.size()
                                                  : end_of_record + END_OF_RECORD.size();
  };

  while (pos < part.size()) {
    const size_t lt = find_lt(part, pos);
    if (lt == std::string_view::npos) break;
    const Tag tag = read_tag(part, lt);
    switch (tag.kind) {
      case TagKind::malformed:
        skip_damaged(lt, tag.problem);
        continue;
      case TagKind::field:
        if (fields_.empty()) record_at_ = offset + lt;
        fields_.push_back({tag.name, part.substr(tag.data_at, tag.length)});
        pos = tag.data_at + tag.length;
        continue;
      case TagKind::end_of_header:
        pos = tag.data_at;
        if (in_header_ || header_possible_) {
          in_header_ = false;
          header_possible_ = false;
          fields_.clear();
        } else if (!fields_.empty()) {
          skip_damaged(lt, "an <EOH> inside a record");
        }
        continue;
      case TagKind::end_of_record:
        pos = tag.data_at;
        in_header_ = false;
        header_possible_ = false;
        if (fields_.empty()) continue;  // an empty record is none
        on_record_({number_, record_at_, fields_});
        ++summary_.records;
        ++number_;
        fields_.clear();
        continue;
    }
  }
  if (last && !fields_.empty() && !in_header_) {
    summary_.problems.push_back({number_, record_at_, "the last record has no <EOR>"});
    ++summary_.damaged;
  }
  // Every part but the last ends with an <EOR>, so no field of it is left
  // to point into the caller's buffer, which is now used again.
  fields_.clear();
}

AdifSummary read_adif(std::string_view bytes,
                      const std::function<void(const AdifRecord&)>& on_record) {
  AdifReader reader(on_record);
  reader.read(bytes, 0, true);
  return reader.summary();
}

}  // namespace qsotrak
