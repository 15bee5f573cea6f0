// The ADIF reader: one pass over the file's bytes, tag by tag, each record
// read within a window of the most it may take.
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
constexpr size_t SMALLEST_ITEM = 64;
// read_item's word for a record that the part ends in.
constexpr size_t NEED_MORE = std::string_view::npos;

// Whether `text` has `upper` at `at`, folding only the ASCII letters.
bool folded_at(std::string_view text, size_t at, std::string_view upper) {
  return at <= text.size() && text.size() - at >= upper.size() &&
         equal_folded(text.substr(at, upper.size()), upper);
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

// Whether an <EOR> or <EOH> begins within `text` from `from` to `to` (it
// may end after them).
bool holds_end_marker(std::string_view text, size_t from, size_t to) {
  const std::string_view data = text.substr(0, to);
  for (size_t at; (at = find_lt(data, from)) != std::string_view::npos; from = at + 1) {
    if (folded_at(text, at, END_OF_RECORD) || folded_at(text, at, END_OF_HEADER)) return true;
  }
  return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

enum class TagKind { field, end_of_header, end_of_record, no_length, malformed };

// How a malformed tag met the end of the bytes it was read from.
enum class RanOff : uint8_t {
  no,           // it did not: it is malformed wherever the bytes end
  yes,          // it needed bytes beyond them
  past_marker,  // its data ran past them holding an end marker
};

struct Tag {
  TagKind kind;
  std::string_view name;
  size_t length = 0;
  size_t data_at = 0;             // the first byte after the '>'
  const char* problem = nullptr;  // for a malformed tag
  RanOff ran_off = RanOff::no;
};

Tag malformed(const char* problem, RanOff ran_off = RanOff::no) {
  return {TagKind::malformed, {}, 0, 0, problem, ran_off};
}

// The tag whose '<' is at `lt`, found in one pass up to its '>', and its
// data, in `text`: as much of the file as is at hand.
Tag read_tag(std::string_view text, size_t lt) {
  constexpr size_t NONE = std::string_view::npos;
  size_t gt = lt + 1;
  size_t colon = NONE;       // after the name
  size_t type_colon = NONE;  // after the length
  for (; gt < text.size(); ++gt) {
    const char c = text[gt];
    if (c == '>' || c == '<') break;
    if (c != ':') continue;
    if (colon == NONE) {
      colon = gt;
    } else if (type_colon == NONE) {
      type_colon = gt;
    }
  }
  if (gt == text.size()) return malformed("a tag without its closing '>'", RanOff::yes);
  if (text[gt] == '<') return malformed("a tag without its closing '>'");
  const std::string_view name = text.substr(lt + 1, (colon == NONE ? gt : colon) - lt - 1);
  if (name.empty()) return malformed("a tag without a name");
  // The two markers take no length; one written with a length of its own
  // (<EOR:0>) is still the marker.
  if (adif_name_is(name, "EOR")) return {TagKind::end_of_record, name, 0, gt + 1};
  if (adif_name_is(name, "EOH")) return {TagKind::end_of_header, name, 0, gt + 1};
  if (colon == NONE) return {TagKind::no_length, name, 0, gt + 1};
  const std::string_view length_text =
      text.substr(colon + 1, (type_colon == NONE ? gt : type_colon) - colon - 1);
  if (length_text.empty() || length_text.size() > MAX_LENGTH_DIGITS) {
    return malformed("a field whose length is not a number");
  }
  size_t length = 0;
  for (char c : length_text) {
    if (c < '0' || c > '9') return malformed("a field whose length is not a number");
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  // The data is exactly `length` bytes, an <EOR> or <EOH> in it included.
  // But where the data holds one, the length is checked by the tag after
  // it, which a logging program writes right after the data: when none
  // begins there, the marker was the end of the record and the length is
  // damaged.
  const size_t data_at = gt + 1;
  const size_t data_end = data_at + length;
  constexpr const char* PAST_RECORD = "a field whose length runs past the end of its record";
  if (holds_end_marker(text, data_at, std::min(text.size(), data_end))) {
    if (data_end > text.size()) return malformed(PAST_RECORD, RanOff::past_marker);
    size_t next = data_end;
    while (next < text.size() && is_blank(text[next])) ++next;
    if (next == text.size()) return malformed(PAST_RECORD, RanOff::yes);
    if (text[next] != '<') return malformed(PAST_RECORD);
  } else if (data_end > text.size()) {
    return malformed("a field whose length runs past the end of the file", RanOff::yes);
  }
  return {TagKind::field, name, length, data_at};
}

// Where the bytes at hand for a record end.
enum class Edge {
  file_end,  // at the end of the file
  most,      // at the most the record may take, before the file's end
  part_end,  // at the end of the part; more of the file follows
};

// "1 MB", or the bytes of a limit that is no whole number of them.
std::string size_text(size_t bytes) {
  constexpr size_t MB = size_t{1} << 20;
  return bytes % MB == 0 ? std::to_string(bytes / MB) + " MB" : std::to_string(bytes) + " bytes";
}

}  // namespace

bool is_adx(std::string_view bytes) {
  size_t at = 0;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
  while (at < bytes.size() && is_blank(bytes[at])) ++at;
  return folded_at(bytes, at, "<?XML") || folded_at(bytes, at, "<ADX");
}

AdifReader::AdifReader(std::function<void(const AdifRecord&)> on_record, AdifLimits limits)
    : on_record_(std::move(on_record)), limits_(limits) {
  limits_.max_item = std::max(limits_.max_item, SMALLEST_ITEM);
  limits_.max_fields = std::max(limits_.max_fields, size_t{1});
  fields_.reserve(limits_.max_fields);
}

size_t AdifReader::read(std::string_view part, uint64_t offset, bool last) {
  if (!started_) {
    // The file's start is judged once a record's most is there.
    if (!last && part.size() <= limits_.max_item) return 0;
    started_ = true;
    summary_.xml = is_adx(part.substr(0, limits_.max_item));
    // A file that begins with anything but '<' has a header, up to <EOH>.
    // One that begins with a tag may still have one: the fields before an
    // <EOH> that comes before any record's end are the header.
    in_header_ = !part.empty() && part[0] != '<';
  }
  if (summary_.xml) return part.size();
  size_t pos = 0;
  for (;;) {
    switch (state_) {
      case State::between:
      case State::trailer: {
        // The header begins with the file, a record with its first tag.
        const size_t start = in_header_ ? pos : find_lt(part, pos);
        if (start == std::string_view::npos || start == part.size()) return part.size();
        pos = read_item(part, start, offset, last);
        if (pos == NEED_MORE) return start;
        continue;
      }
      case State::skipping: {
        // Over the damage to the next <EOR>; in the header to its <EOH>
        // when that comes first. A '<' too near the end to tell is kept for
        // the next part.
        pos = std::max(pos, static_cast<size_t>(skip_from_ - offset));
        for (size_t lt; (lt = find_lt(part, pos)) != std::string_view::npos; pos = lt + 1) {
          if (!last && part.size() - lt < END_OF_RECORD.size()) {
            skip_from_ = offset + lt;
            return lt;
          }
          const bool header_end = damage_in_header_ && folded_at(part, lt, END_OF_HEADER);
          if (header_end || folded_at(part, lt, END_OF_RECORD)) {
            end_damage(header_end);
            pos = lt + END_OF_RECORD.size();
            break;
          }
        }
        if (state_ == State::skipping) {
          if (!last) {
            skip_from_ = offset + part.size();
            return part.size();
          }
          end_damage(false);
          return part.size();
        }
        continue;
      }
    }
  }
}

// Reads the record (or the header) that begins at `start`, within the most
// it may take; where reading goes on after it, or NEED_MORE when the part
// ends before it does and more of the file follows. A record read whole in
// a part is read as in the whole file: nothing in it looks past its <EOR>.
size_t AdifReader::read_item(std::string_view part, size_t start, uint64_t offset, bool last) {
  const bool cut = part.size() - start > limits_.max_item;
  const std::string_view text = part.substr(0, cut ? start + limits_.max_item : part.size());
  const Edge edge = cut ? Edge::most : last ? Edge::file_end : Edge::part_end;
  const bool after_trailer = state_ == State::trailer;
  fields_.clear();
  too_many_fields_ = false;
  // A record too long is skipped from where its <EOR> could have ended it.
  auto too_long = [&] {
    return damaged(offset + start, "longer than " + size_text(limits_.max_item),
                   start + limits_.max_item - (END_OF_RECORD.size() - 1));
  };
  for (size_t pos = start;;) {
    const size_t lt = find_lt(text, pos);
    if (lt == std::string_view::npos) {
      if (edge == Edge::part_end) return NEED_MORE;
      if (edge == Edge::most) return too_long();
      if (!fields_.empty() && !in_header_) {
        note_problem({number_, record_at_, "the last record has no <EOR>"});
        ++summary_.damaged;
      }
      return part.size();
    }
    const Tag tag = read_tag(text, lt);
    if (after_trailer && tag.kind != TagKind::no_length) {
      // Something follows the tags without a length: the first of them
      // began a damaged record.
      if (tag.ran_off != RanOff::no && edge == Edge::part_end) return NEED_MORE;
      state_ = State::skipping;
      skip_from_ = offset + lt;
      return lt;
    }
    switch (tag.kind) {
      case TagKind::malformed:
        if (tag.ran_off != RanOff::no && edge == Edge::part_end) return NEED_MORE;
        if (tag.ran_off == RanOff::yes && edge == Edge::most) return too_long();
        return damaged(offset + lt, tag.problem, lt + 1);
      case TagKind::no_length:
        // Tags without a length after the last record end the file quietly,
        // unless something follows them.
        if (fields_.empty() && !in_header_) {
          if (!after_trailer) {
            damage_ = {0, offset + lt, "a field without a length"};
            damage_in_header_ = false;
            state_ = State::trailer;
          }
          return tag.data_at;
        }
        return damaged(offset + lt, "a field without a length", lt + 1);
      case TagKind::field:
        if (fields_.empty()) record_at_ = offset + lt;
        if (fields_.size() < limits_.max_fields) {
          fields_.push_back({tag.name, part.substr(tag.data_at, tag.length)});
        } else {
          too_many_fields_ = true;
        }
        pos = tag.data_at + tag.length;
        continue;
      case TagKind::end_of_header:
        if (in_header_ || header_possible_) {
          in_header_ = false;
          header_possible_ = false;
        } else if (!fields_.empty()) {
          return damaged(offset + lt, "an <EOH> inside a record", lt + 1);
        }
        return tag.data_at;
      case TagKind::end_of_record:
        in_header_ = false;
        header_possible_ = false;
        if (fields_.empty()) return tag.data_at;  // an empty record is none
        if (too_many_fields_) {
          note_problem(
              {number_, record_at_, "more than " + std::to_string(limits_.max_fields) + " fields"});
          ++summary_.damaged;
        } else {
          on_record_({number_, record_at_, fields_});
          ++summary_.records;
        }
        ++number_;
        return tag.data_at;
    }
  }
}

void AdifReader::note_problem(AdifProblem problem) {
  if (summary_.problems.size() < ADIF_PROBLEMS_LISTED) summary_.problems.push_back(std::move(problem));
}

// Notes the damage at `at`, to be reported once its end is found, and
// goes on skipping from `go_on`.
size_t AdifReader::damaged(uint64_t at, std::string what, size_t go_on) {
  damage_ = {0, at, std::move(what)};
  damage_in_header_ = in_header_;
  state_ = State::skipping;
  skip_from_ = at;
  fields_.clear();
  return go_on;
}

// Reports the damage skipped: a damaged header when its <EOH> ended it
// (a header is only one when its <EOH> comes before any <EOR>; otherwise
// its fields were those of the first record), a damaged record otherwise.
void AdifReader::end_damage(bool at_end_of_header) {
  if (at_end_of_header) {
    note_problem({0, damage_.offset, "in the header: " + damage_.what});
  } else {
    note_problem({number_, damage_.offset, damage_.what});
    ++summary_.damaged;
    ++number_;
  }
  in_header_ = false;
  header_possible_ = false;
  state_ = State::between;
}

AdifSummary read_adif(std::string_view bytes,
                      const std::function<void(const AdifRecord&)>& on_record) {
  AdifReader reader(on_record);
  reader.read(bytes, 0, true);
  return reader.summary();
}

}  // namespace qsotrak
