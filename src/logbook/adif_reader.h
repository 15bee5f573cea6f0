// Reading a log in ADIF's tagged form (.adi), as logging programs export
// it. A field is <NAME:LENGTH> or <NAME:LENGTH:TYPE> followed by exactly
// LENGTH bytes of data, whatever they hold: a COMMENT of length 5 may be
// "<eor>". Names are matched without regard to case. Text before the
// first '<' is the file's preamble, <EOH> ends its header and <EOR> each
// record; fields and records may run across lines, and text between
// fields is passed over. Tags without a length after the last record end
// the file (LoTW ends its reports with <APP_LoTW_EOF>).
//
// A record that cannot be read as written is skipped whole, never guessed
// at: a malformed tag, a length that runs past the end of the file, a
// length whose data holds an <EOR> (or <EOH>) where the next tag does not
// begin right after it (only blanks and line ends between), so that the
// marker was the record's end, a last record without its <EOR>, a record
// longer than 1 MB or of more than 1000 fields (AdifLimits). Each is
// reported with its byte offset and record number, and reading goes on
// after the next <EOR>. A header longer than the limit is skipped to its
// <EOH> the same way.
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

#include "platform/fixed_text.h"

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
  uint64_t offset;  // byte offset of the damaged tag (of a record without <EOR>, or too long: its first)
  std::string what;
};

// The most problems a reading lists; a log with more has them counted, so
// that a file of nothing but damage is read in bounded memory too.
constexpr size_t ADIF_PROBLEMS_LISTED = 10'000;

struct AdifSummary {
  bool xml = false;      // an ADX (XML) file: nothing was read
  int64_t records = 0;   // records handed on
  int64_t damaged = 0;   // records skipped
  std::vector<AdifProblem> problems;  // the first ADIF_PROBLEMS_LISTED of them
};

// The most a record may take, from its first tag to the end of its <EOR>
// (a header: from the file's start to the end of its <EOH>), and the most
// fields it may have; none that a logging program writes comes near them.
// Smaller ones are for tests.
struct AdifLimits {
  size_t max_item = size_t{1} << 20;  // at least 64
  size_t max_fields = 1000;           // at least 1
};

// Reads a file part by part, so that a log of any length is read in
// bounded memory: each read() says how much of its part it is done with,
// and the next part begins with the rest, followed by more of the file.
// The rest is a record begun (or a tag too near the end to tell), at most
// max_item bytes, and a part that holds more than that is always read on:
// a caller's buffer of max_item bytes and a piece suffices. Each whole
// record is handed to `on_record` in file order; the views it gets point
// into the part being read. The file gives the same records and problems,
// however it is cut into parts.
class AdifReader {
 public:
  explicit AdifReader(std::function<void(const AdifRecord&)> on_record, AdifLimits limits = {});

  // `part` is the file from byte `offset` on; `last` when it runs to the
  // file's end. Returns how many of its bytes are read: all of them when
  // `last`. The first part tells an ADX file, which is then not read.
  size_t read(std::string_view part, uint64_t offset, bool last);
  const AdifSummary& summary() const { return summary_; }
  const AdifLimits& limits() const { return limits_; }

 private:
  enum class State {
    between,   // between records, or at the file's start
    skipping,  // over a damaged record (or header) to its end
    trailer,   // after tags without a length, which end the file unless more follows
  };

  size_t read_item(std::string_view part, size_t start, uint64_t offset, bool last);
  size_t damaged(uint64_t at, std::string what, size_t go_on);
  void end_damage(bool at_end_of_header);
  void note_problem(AdifProblem problem);

  std::function<void(const AdifRecord&)> on_record_;
  AdifLimits limits_;
  AdifSummary summary_;
  State state_ = State::between;
  bool started_ = false;
  std::vector<AdifField> fields_;  // of the record being read, max_fields at most
  bool too_many_fields_ = false;   // it has more
  int64_t number_ = 1;             // its number
  uint64_t record_at_ = 0;         // the offset of its first tag
  bool in_header_ = false;
  bool header_possible_ = true;
  AdifProblem damage_;             // skipping, trailer: the damage, reported at its end
  bool damage_in_header_ = false;  // it may be the header's
  uint64_t skip_from_ = 0;         // skipping: where the search for the end goes on
};

// Reads every record of `bytes`, a whole file, handing each to `on_record`
// in file order.
AdifSummary read_adif(std::string_view bytes,
                      const std::function<void(const AdifRecord&)>& on_record);

// Whether `bytes` are an ADX file: XML, after a byte-order mark and blanks.
bool is_adx(std::string_view bytes);

// Whether a field's name is `upper` (upper-case ASCII), folding only the
// ASCII letters.
inline bool adif_name_is(std::string_view name, std::string_view upper) {
  return equal_folded(name, upper);
}

}  // namespace qsotrak
