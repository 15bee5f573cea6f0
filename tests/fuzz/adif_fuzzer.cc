// The ADIF reader and the award's rules on any bytes: neither may read
// outside the file, crash or hang, what they hand on keeps its promises,
// and the file read in parts, as the import reads a long log, gives what
// it gives read whole.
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
    require(record.offset < size);
    require(!record.fields.empty());
    for (const AdifField& field : record.fields) {
      require(!field.name.empty());
      require(within(field.name, bytes) && within(field.data, bytes));
    }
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

  // Parts of a size the input picks, each cut after its last <EOR>.
  const size_t piece = size == 0 ? 1 : 1 + data[0] % 64;
  std::vector<std::pair<int64_t, uint64_t>> whole;
  read_adif(bytes, [&](const AdifRecord& r) { whole.emplace_back(r.number, r.offset); });
  std::vector<std::pair<int64_t, uint64_t>> parts;
  AdifReader reader([&](const AdifRecord& r) { parts.emplace_back(r.number, r.offset); });
  std::string have;
  size_t have_at = 0;
  for (size_t next = 0; next < size || next == 0;) {
    have.append(bytes.substr(next, piece));
    next += piece;
    const bool last = next >= size;
    const size_t cut = last ? have.size() : end_of_last_record(have);
    if (cut == 0 && !last) continue;
    reader.read(std::string_view(have).substr(0, cut), have_at, last);
    have.erase(0, cut);
    have_at += cut;
    if (last) break;
  }
  if (!reader.summary().xml) {
    require(parts == whole);
    require(reader.summary().damaged == summary.damaged);
    require(reader.summary().problems.size() == summary.problems.size());
    for (size_t i = 0; i < summary.problems.size(); ++i) {
      require(reader.summary().problems[i].offset == summary.problems[i].offset);
      require(reader.summary().problems[i].what == summary.problems[i].what);
    }
  }
  return 0;
}
