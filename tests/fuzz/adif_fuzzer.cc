// The ADIF reader and the award's rules on any bytes: neither may read
// outside the file, crash or hang, what they hand on keeps its promises,
// the reader keeps within its limits, and the file read in parts, as the
// import reads a long log, gives what it gives read whole. Limits of a
// size the input picks (a record of 64 bytes and up, a few fields) let
// short inputs reach the records too long for them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logbook/adif_reader.h"
#include "logbook/adif_rules.h"

namespace {

using namespace qsotrak;

void require(bool holds) {
  if (!holds) __builtin_trap();
}

bool within(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// A record as handed on, its fields copied out of the part read.
struct Kept {
  int64_t number;
  uint64_t offset;
  std::vector<std::string> fields;  // name, data, name, data...
  bool operator==(const Kept&) const = default;
};

Kept kept(const AdifRecord& r) {
  Kept k{r.number, r.offset, {}};
  for (const AdifField& f : r.fields) {
    k.fields.emplace_back(f.name);
    k.fields.emplace_back(f.data);
  }
  return k;
}

// The promises of a record handed on from `part`, the file from byte
// `offset` on, read under `limits`: it lies within the part, and its
// fields and bytes within the limits.
void check_record(const AdifRecord& record, std::string_view part, uint64_t offset,
                  const AdifLimits& limits) {
  require(record.offset >= offset && record.offset - offset < part.size());
  require(!record.fields.empty() && record.fields.size() <= limits.max_fields);
  for (const AdifField& field : record.fields) {
    require(!field.name.empty());
    require(within(field.name, part) && within(field.data, part));
    const auto end = static_cast<size_t>(field.data.data() + field.data.size() - part.data());
    require(end - (record.offset - offset) <= limits.max_item);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Half the inputs are judged as with --confirmed.
  const ImportRules rules{size % 2 == 1, "RTTY"};
  int64_t handed = 0;
  int64_t last_number = 0;
  const AdifSummary summary = read_adif(bytes, [&](const AdifRecord& record) {
    ++handed;
    require(record.number > last_number);
    last_number = record.number;
    check_record(record, bytes, 0, AdifLimits{});
    const Judgement j = judge_contact(record, rules);
    if (!j.passed_over) {
      const Contact& c = j.contact;
      require(c.state >= 0 && c.state < STATE_COUNT);
      require((c.band & (c.band - 1)) == 0);  // one band at most
      require((c.mode & 0x04) == 0);          // never YL
      require(c.band != 0 || c.mode != 0);
    }
  });
  require(summary.records == handed);
  require(summary.damaged <= static_cast<int64_t>(summary.problems.size()));
  for (const AdifProblem& p : summary.problems) require(p.offset < size);
  require(!summary.xml || handed == 0);

  // Whole and in parts of a size the input picks, under limits it picks.
  const size_t piece = size == 0 ? 1 : 1 + data[0] % 64;
  const AdifLimits limits{size < 2 ? 64 : 64 + data[1] % 512u, size < 3 ? 1 : 1 + data[2] % 16u};
  std::vector<Kept> whole;
  AdifReader whole_reader(
      [&](const AdifRecord& r) {
        check_record(r, bytes, 0, limits);
        whole.push_back(kept(r));
      },
      limits);
  require(whole_reader.read(bytes, 0, true) == size);

  std::vector<Kept> parts;
  std::string have;
  uint64_t have_at = 0;
  AdifReader reader(
      [&](const AdifRecord& r) {
        check_record(r, have, have_at, limits);
        parts.push_back(kept(r));
      },
      limits);
  for (size_t next = 0;;) {
    have.append(bytes.substr(next, piece));
    next += piece;
    const bool last = next >= size;
    const size_t used = reader.read(have, have_at, last);
    require(used <= have.size());
    if (last) {
      require(used == have.size());
      break;
    }
    have.erase(0, used);
    have_at += used;
    // What is left to read again is a record begun: never more than its most.
    require(have.size() <= limits.max_item);
  }
  const AdifSummary& a = reader.summary();
  const AdifSummary& b = whole_reader.summary();
  require(parts == whole);
  require(a.xml == b.xml && a.records == b.records && a.damaged == b.damaged);
  require(a.problems.size() == b.problems.size());
  for (size_t i = 0; i < b.problems.size(); ++i) {
    require(a.problems[i].offset == b.problems[i].offset);
    require(a.problems[i].record == b.problems[i].record);
    require(a.problems[i].what == b.problems[i].what);
  }
  return 0;
}
