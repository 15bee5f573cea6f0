#include "logbook/adif_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qsotrak {
namespace {

// A record as the reader handed it on: its number, offset and fields by
// upper-cased name.
struct Read {
  int64_t number;
  uint64_t offset;
  std::map<std::string, std::string> fields;
};

struct Result {
  AdifSummary summary;
  std::vector<Read> records;
  size_t most_kept = 0;  // read in parts: the most bytes the reader left to read again
};

// The record as the test keeps it.
Read kept(const AdifRecord& record) {
  Read got{record.number, record.offset, {}};
  for (const AdifField& f : record.fields) {
    std::string name(f.name);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    got.fields[name] = std::string(f.data);
  }
  return got;
}

Result read(const std::string& bytes, size_t max_item = AdifLimits{}.max_item) {
  Result r;
  AdifReader reader([&](const AdifRecord& record) { r.records.push_back(kept(record)); },
                    {max_item});
  EXPECT_EQ(reader.read(bytes, 0, true), bytes.size());
  r.summary = reader.summary();
  return r;
}

// The file read as the import reads a long log: `piece` bytes more each
// time after what the reader left of the last part.
Result read_in_parts(const std::string& file, size_t piece, size_t max_item) {
  Result r;
  AdifReader reader([&](const AdifRecord& record) { r.records.push_back(kept(record)); },
                    {max_item});
  uint64_t at = 0;  // the file offset of `have`
  std::string have;
  for (size_t next = 0;;) {
    have += file.substr(next, piece);
    next += piece;
    const bool last = next >= file.size();
    const size_t used = reader.read(have, at, last);
    if (last) {
      EXPECT_EQ(used, have.size());
      break;
    }
    have.erase(0, used);
    at += used;
    r.most_kept = std::max(r.most_kept, have.size());
  }
  r.summary = reader.summary();
  return r;
}

void expect_same(const Result& parts, const Result& whole) {
  EXPECT_EQ(parts.summary.xml, whole.summary.xml);
  EXPECT_EQ(parts.summary.records, whole.summary.records);
  EXPECT_EQ(parts.summary.damaged, whole.summary.damaged);
  ASSERT_EQ(parts.summary.problems.size(), whole.summary.problems.size());
  for (size_t i = 0; i < whole.summary.problems.size(); ++i) {
    EXPECT_EQ(parts.summary.problems[i].offset, whole.summary.problems[i].offset);
    EXPECT_EQ(parts.summary.problems[i].record, whole.summary.problems[i].record);
    EXPECT_EQ(parts.summary.problems[i].what, whole.summary.problems[i].what);
  }
  ASSERT_EQ(parts.records.size(), whole.records.size());
  for (size_t i = 0; i < whole.records.size(); ++i) {
    EXPECT_EQ(parts.records[i].number, whole.records[i].number);
    EXPECT_EQ(parts.records[i].offset, whole.records[i].offset);
    EXPECT_EQ(parts.records[i].fields, whole.records[i].fields);
  }
}

std::string repeated(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

std::vector<std::string> calls(const Result& r) {
  std::vector<std::string> out;
  for (const Read& record : r.records) out.push_back(record.fields.at("CALL"));
  return out;
}

TEST(AdifReaderTest, ReadsAFileAsLoggingProgramsWriteIt) {
  // A preamble, a header with ADIF_VER and PROGRAMID, names in mixed case,
  // CR LF, a field and a record across lines, types, fields of the
  // program's own, and a UTF-8 field whose length counts characters.
  const std::string file =
      "Log of W1AW, exported 2026-06-01\r\n"
      "<ADIF_VER:5>3.1.4\r\n<PROGRAMID:6>MyLog1 <PROGRAMVERSION:3>2.3\r\n<eoh>\r\n\r\n"
      "<call:5>K1ABC <Mode:3>FT8 <qso_date:8:D>20260601\r\n"
      "<time_on:6>120000 <band:3>20m <State:2>MA <APP_MYLOG_X:3:S>abc\r\n"
      "<comment:12>hello\r\nthere <NAME_INTL:4>Jos\xC3\xA9 <eor>\r\n"
      "<CALL:4>W9XY<STATE:2>IL<EOR>";
  const Result r = read(file);
  EXPECT_FALSE(r.summary.xml);
  EXPECT_EQ(r.summary.records, 2);
  EXPECT_EQ(r.summary.damaged, 0);
  EXPECT_TRUE(r.summary.problems.empty());
  ASSERT_EQ(r.records.size(), 2u);
  const Read& first = r.records[0];
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(first.offset, file.find("<call:5>"));
  EXPECT_EQ(first.fields.count("ADIF_VER"), 0u) << "the header is no record";
  EXPECT_EQ(first.fields.at("MODE"), "FT8");
  EXPECT_EQ(first.fields.at("QSO_DATE"), "20260601");
  EXPECT_EQ(first.fields.at("STATE"), "MA");
  EXPECT_EQ(first.fields.at("APP_MYLOG_X"), "abc");
  EXPECT_EQ(first.fields.at("COMMENT"), "hello\r\nthere");
  EXPECT_EQ(first.fields.at("NAME_INTL"), "Jos\xC3");
  EXPECT_EQ(r.records[1].number, 2);
  EXPECT_EQ(r.records[1].fields.at("STATE"), "IL");
}

TEST(AdifReaderTest, AFileWithoutHeaderOrWithAHeaderThatBeginsWithATag) {
  EXPECT_EQ(calls(read("<CALL:4>W9XY<EOR><CALL:4>K0AA<EOR>")),
            (std::vector<std::string>{"W9XY", "K0AA"}));
  EXPECT_EQ(calls(read("<ADIF_VER:5>3.1.4<EOH><CALL:4>W9XY<EOR>")),
            (std::vector<std::string>{"W9XY"}));
  // Data may hold '<' and '>': the length says where it ends.
  const Result r = read("<CALL:4>W9XY<COMMENT:8><b>a</b><EOR>");
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].fields.at("COMMENT"), "<b>a</b>");
}

// A damaged record is reported where it is and skipped; the records
// around it are read.
TEST(AdifReaderTest, DamagedRecordsAreReportedAndSkipped) {
  struct Case {
    const char* what;
    std::string middle;         // the second of three records
    std::string problem;
    size_t offset_in_middle;    // the damaged tag's offset within it
  };
  const std::vector<Case> cases = {
      {"a length past the end of the file and the record", "<CALL:4>K2BB<STATE:99999>OH<EOR>",
       "a field whose length runs past the end of its record", 12},
      {"a length across the record's end", "<CALL:4>K2BB<STATE:20>OH<EOR>",
       "a field whose length runs past the end of its record", 12},
      {"a length that ends inside the <EOR>", "<CALL:4>K2BB<QSL_RCVD:2>Y<EOR>",
       "a field whose length runs past the end of its record", 12},
      {"a length that is no number", "<CALL:4>K2BB<STATE:2x>OH<EOR>",
       "a field whose length is not a number", 12},
      {"a field without a length", "<CALL:4>K2BB<STATE>OH<EOR>", "a field without a length", 12},
      {"a tag never closed", "<CALL:4>K2BB<STATE:2 OH<EOR>", "a tag without its closing '>'", 12},
      {"a tag without a name", "<CALL:4>K2BB<:2>OH<EOR>", "a tag without a name", 12},
      {"an <EOH> in a record", "<CALL:4>K2BB<EOH><EOR>", "an <EOH> inside a record", 12},
      {"damage at the first tag", "<:2>OH<CALL:4>K2BB<EOR>", "a tag without a name", 0},
      {"an <EOR> in data followed by no tag", "<CALL:4>K2BB<COMMENT:7>a<EOR>bc<EOR>",
       "a field whose length runs past the end of its record", 12},
      {"a length-less tag that begins a record", "<APP_X_END><CALL:4>K2BB<EOR>",
       "a field without a length", 0},
      {"a record of more than 1000 fields", "<CALL:4>K2BB" + repeated("<X:1>a", 1000) + "<EOR>",
       "more than 1000 fields", 0},
      {"a record longer than 1 MB",
       "<CALL:4>K2BB<COMMENT:1100000>" + std::string(1'100'000, 'x') + "<EOR>",
       "longer than 1 MB", 0},
      {"a field repeated past 1 MB", "<CALL:4>K2BB" + repeated("<STATE:2>OH", 100'000) + "<EOR>",
       "longer than 1 MB", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string head = "header\r\n<ADIF_VER:5>3.1.4<EOH>\r\n";
    const std::string first = "<CALL:4>K1AA<STATE:2>MA<EOR>\r\n";
    const std::string last = "\r\n<CALL:4>K3CC<STATE:2>PA<EOR>\r\n";
    const Result r = read(head + first + c.middle + last);
    EXPECT_EQ(calls(r), (std::vector<std::string>{"K1AA", "K3CC"}));
    EXPECT_EQ(r.records[1].number, 3) << "the damaged record keeps its number";
    EXPECT_EQ(r.summary.damaged, 1);
    ASSERT_EQ(r.summary.problems.size(), 1u);
    EXPECT_EQ(r.summary.problems[0].record, 2);
    EXPECT_EQ(r.summary.problems[0].offset, head.size() + first.size() + c.offset_in_middle);
    EXPECT_EQ(r.summary.problems[0].what, c.problem);
  }
}

TEST(AdifReaderTest, DamageAtTheEndOrInTheHeader) {
  Result r = read("<CALL:4>K1AA<EOR><CALL:4>K2BB<STATE:2>OH\r\n");
  EXPECT_EQ(calls(r), (std::vector<std::string>{"K1AA"}));
  ASSERT_EQ(r.summary.problems.size(), 1u);
  EXPECT_EQ(r.summary.problems[0].what, "the last record has no <EOR>");
  EXPECT_EQ(r.summary.problems[0].record, 2);
  EXPECT_EQ(r.summary.problems[0].offset, 17u);

  // A length past the end in the last record: the rest of the file is
  // lost with it, and nothing is guessed from it.
  r = read("<CALL:4>K1AA<EOR><CALL:4>K2BB<STATE:9>OH<EOR>");
  EXPECT_EQ(calls(r), (std::vector<std::string>{"K1AA"}));
  EXPECT_EQ(r.summary.damaged, 1);
  r = read("<CALL:4>K1AA<EOR><CALL:4>K2BB<STATE:50>OH\r\n");
  EXPECT_EQ(calls(r), (std::vector<std::string>{"K1AA"}));
  ASSERT_EQ(r.summary.problems.size(), 1u);
  EXPECT_EQ(r.summary.problems[0].what, "a field whose length runs past the end of the file");
  EXPECT_EQ(r.summary.problems[0].offset, 29u);

  // A damaged header is passed over at its <EOH>; it is no record.
  r = read("export\r\n<PROGRAMID:x>MyLog<EOH><CALL:4>K1AA<EOR>");
  EXPECT_EQ(calls(r), (std::vector<std::string>{"K1AA"}));
  EXPECT_EQ(r.summary.damaged, 0);
  ASSERT_EQ(r.summary.problems.size(), 1u);
  EXPECT_EQ(r.summary.problems[0].record, 0);
  EXPECT_EQ(r.summary.problems[0].offset, 8u);
  EXPECT_EQ(r.summary.problems[0].what, "in the header: a field whose length is not a number");

  // A header longer than 1 MB is passed over too, to its <EOH>.
  r = read("export" + std::string(1'100'000, ' ') + "<ADIF_VER:5>3.1.4<EOH><CALL:4>K1AA<EOR>");
  EXPECT_EQ(calls(r), (std::vector<std::string>{"K1AA"}));
  EXPECT_EQ(r.summary.damaged, 0);
  ASSERT_EQ(r.summary.problems.size(), 1u);
  EXPECT_EQ(r.summary.problems[0].record, 0);
  EXPECT_EQ(r.summary.problems[0].offset, 0u);
  EXPECT_EQ(r.summary.problems[0].what, "in the header: longer than 1 MB");
}

// A field's data is exactly its length, whatever it holds: an <EOR> or
// <EOH> in it is data, as long as the next tag begins right after it.
TEST(AdifReaderTest, DataIsExactlyItsLengthEndMarkersIncluded) {
  struct Case {
    const char* what;
    std::string file;
    std::string comment;  // K1AA's COMMENT
  };
  const std::vector<Case> cases = {
      {"an <eor> of its own", "<CALL:4>K1AA<COMMENT:5><eor><EOR>", "<eor>"},
      {"an <EOH>, blanks after", "<CALL:4>K1AA<COMMENT:5><EOH>\r\n <EOR>", "<EOH>"},
      {"an <EOR> in the middle", "<CALL:4>K1AA<COMMENT:9>a<EOR>b<c<STATE:2>OH<EOR>", "a<EOR>b<c"},
      {"in a header's data too",
       "export\r\n<PROGRAMID:12>MyLog <EOR>!<EOH><CALL:4>K1AA<COMMENT:2>ok<EOR>", "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = read(c.file + "\r\n<CALL:4>K2BB<EOR>");
    EXPECT_TRUE(r.summary.problems.empty());
    ASSERT_EQ(calls(r), (std::vector<std::string>{"K1AA", "K2BB"}));
    EXPECT_EQ(r.records[0].fields.at("COMMENT"), c.comment);
    EXPECT_EQ(r.records[1].number, 2);
  }
}

// Tags without a length after the last record (LoTW's <APP_LoTW_EOF>) end
// the file quietly; a field after them makes them a damaged record.
TEST(AdifReaderTest, LengthLessTagsAfterTheLastRecordEndTheFile) {
  const std::string records = "LoTW QSL report\r\n<EOH>\r\n<CALL:4>K1AA<EOR>\r\n";
  struct Case {
    const char* what;
    std::string end;
    std::vector<std::string> problems;
  };
  const std::vector<Case> cases = {
      {"LoTW's end", "<APP_LoTW_EOF>\r\n", {}},
      {"two, text between", "<APP_LoTW_EOF> end <APP_X_END>", {}},
      {"a record after them", "<APP_LoTW_EOF><CALL:4>K2BB<EOR>", {"a field without a length"}},
      {"a field after them", "<APP_LoTW_EOF>\r\n<CALL:4>K2BB", {"a field without a length"}},
      {"a broken tag after them", "<APP_LoTW_EOF><CALL:4", {"a field without a length"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = read(records + c.end);
    EXPECT_EQ(calls(r), (std::vector<std::string>{"K1AA"}));
    EXPECT_EQ(r.summary.damaged, static_cast<int64_t>(c.problems.size()));
    ASSERT_EQ(r.summary.problems.size(), c.problems.size());
    for (const AdifProblem& p : r.summary.problems) {
      EXPECT_EQ(p.what, c.problems[0]);
      EXPECT_EQ(p.record, 2);
      EXPECT_EQ(p.offset, records.size());
    }
  }
}

// However the file is cut into parts, it gives what it gives read whole,
// and the reader never leaves more than a record's most to read again: a
// record, or a header, longer than that is skipped as it goes.
TEST(AdifReaderTest, ReadInPartsAsReadWhole) {
  std::string log = "export\r\n<ADIF_VER:5>3.1.4<EOH>\r\n";
  for (int i = 0; i < 40; ++i) {
    log += "<CALL:5>K" + std::to_string(10 + i) + "AB <comment:11>a <b> c d e <STATE:2>OH <EOR>\r\n";
    if (i % 7 == 3) log += "<CALL:4>K2BB<STATE:x>OH<EOR>";
    if (i % 9 == 4) log += "<CALL:4>K3CC<NOTES:7><eor>\r\n<EOR>";
    if (i % 11 == 5) log += "<CALL:4>K4DD<NOTES:6><eor> x<EOR>";
    if (i % 13 == 6) log += "<CALL:4>K5EE" + repeated("<STATE:2>OH", 30) + "<EOR>";
    if (i % 17 == 7) log += "<CALL:4>K6FF<NOTES:250>" + std::string(250, '<') + "<EOR>";
  }
  struct Case {
    const char* what;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"a log with damage, ending without <EOR>", log + "<CALL:4>K9ZZ<STATE:2>IL"},
      {"LoTW's end", log + "<APP_LoTW_EOF>\r\n"},
      {"a header longer than the most", std::string(300, 'h') + "<EOH>" + log},
      {"a header that begins with a tag", "<ADIF_VER:5>3.1.4 <PROGRAMID:5><EOR>!<EOH>" + log},
      {"no '<' at all", std::string(1000, 'x')},
      {"an ADX file", "\xEF\xBB\xBF" + std::string(100, ' ') + "<?xml?><ADX></ADX>"},
  };
  for (const Case& c : cases) {
    for (size_t max_item : {size_t{64}, size_t{200}, AdifLimits{}.max_item}) {
      const Result whole = read(c.file, max_item);
      for (size_t piece : {1u, 17u, 64u, 300u}) {
        SCOPED_TRACE(std::string(c.what) + ", most " + std::to_string(max_item) + ", piece " +
                     std::to_string(piece));
        const Result parts = read_in_parts(c.file, piece, max_item);
        expect_same(parts, whole);
        EXPECT_LE(parts.most_kept, max_item);
      }
    }
  }
  const Result r = read(cases[0].file, 200);
  EXPECT_EQ(r.summary.records, 40 + 4) << "K3CC's <eor> is data";
  // Six records with a length that is no number, four whose data ends in
  // the middle of its text, five longer than 200 bytes, the last without
  // <EOR>.
  EXPECT_EQ(r.summary.damaged, 6 + 4 + 5 + 1);
}
TEST(AdifReaderTest, AnAdxFileIsRecognised) {
  for (const char* file : {"<?xml version=\"1.0\"?><ADX><HEADER/></ADX>",
                           "\xEF\xBB\xBF\r\n  <?XML version=\"1.0\"?>", "<adx></adx>"}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(is_adx(file));
    const Result r = read(file);
    EXPECT_TRUE(r.summary.xml);
    EXPECT_TRUE(r.records.empty());
  }
  EXPECT_FALSE(is_adx("<ADIF_VER:5>3.1.4<EOH>"));
  EXPECT_FALSE(is_adx("Exported <xml> by nobody\r\n<EOH>"));
}

TEST(AdifReaderTest, NamesAreMatchedWithoutRegardToCase) {
  EXPECT_TRUE(adif_name_is("qso_Date", "QSO_DATE"));
  EXPECT_FALSE(adif_name_is("QSO_DATE_OFF", "QSO_DATE"));
  EXPECT_FALSE(adif_name_is("QSO_DAT", "QSO_DATE"));
}

}  // namespace
}  // namespace qsotrak
