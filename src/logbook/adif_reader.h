// Reading a log in ADIF's tagged form (.adi), as logging programs export
// it. A field is <NAME:LENGTH> or <NAME:LENGTH:TYPE> followed by exactly
// LENGTH bytes of data; names are matched without regard to case. Text
// before the first '<' is the file's preamble, <EOH> ends its header and
// <EOR> each record; fields and records may run across lines, and text
// between fields is passed over.
//
// A record that cannot be read as written is skipped whole, never guessed
// at: a malformed tag, a length that runs past the end of the file or
// across the record's <EOR>, or a last record without its <EOR>. Each is
// reported with its byte offset and record number, and reading goes on
// after the record's <EOR>.
//
// Data is taken as bytes: a field in UTF-8 (ADIF 3's _INTL fields) is read
// as written, and nothing here depends on letters beyond ASCII. A writer
// that counts such a field's length in characters rather than bytes leaves
// its last bytes between fields, where they are passed over: they are all
// 0x80 or above, so never the '<' of a tag.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qsotrak {

struct AdifField {
  std::string_view name;  // as written: the letter case is the writer's
  std::string_view data;  // exactly LENGTH bytes
};

// One record, handed on while the file is read: the views point into the
// file's bytes, the fields are valid only during the call.
struct AdifRecord {
  int64_t number;   // counted from 1, damaged records included
  uint64_t offset;  // byte offset of its first tag
  std::span<const AdifField> fields;
};

struct AdifProblem {
  int64_t record;   // its record number; 0 for the header
  uint64_t offset;  // byte offset of the damaged tag (of a record without <EOR>: its first)
  std::string what;
};

struct AdifSummary {
  bool xml = false;      // an ADX (XML) file: nothing was read
  int64_t records = 0;   // records handed on
  int64_t damaged = 0;   // records skipped, each with its problem
  std::vector<AdifProblem> problems;
};

// Reads a file part by part, so that a long log need not be held whole:
// every part but the last ends just after an <EOR> (end_of_last_record
// says where to cut what has been read), and the next part begins there.
// Each whole record is handed to `on_record` in file order; the views it
// gets point into the part being read.
class AdifReader {
 public:
  explicit AdifReader(std::function<void(const AdifRecord&)> on_record);

  // `part` is the file from byte `offset` on; `last` when it runs to the
  // file's end. The first part (offset 0) tells an ADX file, which is then
  // not read.
  void read(std::string_view part, uint64_t offset, bool last);
  const AdifSummary& summary() const { return summary_; }

 private:
  std::function<void(const AdifRecord&)> on_record_;
  AdifSummary summary_;
  std::vector<AdifField> fields_;  // of the record being read
  int64_t number_ = 1;             // its number
  uint64_t record_at_ = 0;         // the offset of its first tag
  bool in_header_ = false;
  bool header_possible_ = true;
};

// Where a part read so far may be cut for AdifReader::read: just after its
// last <EOR>; 0 when it has none.
size_t end_of_last_record(std::string_view bytes);

// Reads every record of `bytes`, a whole file, handing each to `on_record`
// in file order.
AdifSummary read_adif(std::string_view bytes,
                      const std::function<void(const AdifRecord&)>& on_record);

// Whether `bytes` are an ADX file: XML, after a byte-order mark and blanks.
bool is_adx(std::string_view bytes);

// Whether a field's name is `upper` (upper-case ASCII), folding only the
// ASCII letters.
inline bool adif_name_is(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upper[i]) return false;
  }
  return true;
}

}  // namespace qsotrak
