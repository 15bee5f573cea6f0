// qsotrak-sysop import as the sysop runs it: the report, the player and
// his log refused, the lock, a kill at any change to the disk, the log line.
#include "sysop/import.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "door/door_log.h"
#include "platform/sim_files.h"
#include "records/categories.h"
#include "records/maintenance.h"
#include "records/shared_files.h"
#include "support/adif_log.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

using namespace testing_players;
using namespace testing_adif;

// His place in small_competition() and so in the player file, where his record starts at JOHN *
// PLAYER_RECORD_SIZE.
constexpr int JOHN = 0;
// Indexes into STATE_CODES, which follows the states' names from 0: LA is 17, ME 18 and MD 19.
constexpr StateIndex MAINE = 18;
constexpr StateIndex OHIO = 34;
constexpr StateIndex TEXAS = 42;

// Each test writes a log, runs the sysop command on it and compares output and files with what
// john_before_ and john_after() say of his record. His marks are chosen so that johns_log() brings
// 20 m to 49 states and no further.
class ImportTest : public SysopTest {
 protected:
  // John has every state on 20 m but Ohio and Texas, which he has on 40 m
  // (so every state in All), and three in CW.
  void SetUp() override {
    SysopTest::SetUp();
    std::vector<PlayerRecord> players = small_competition();
    PlayerRecord& john = players[JOHN];
    // Bits run from the high end down in category order: 0x80 is 80 m, 0x40 is 40 m and 0x10 is 20
    // m. This gives him all 50 states on 20 m, from which two are then taken.
    mark(john, STATE_COUNT, 0x10, 0);
    for (StateIndex s : {OHIO, TEXAS}) {
      // An assignment and not |=, since the 20 m bit has to go. That leaves 48 states on 20 m and
      // 2 on 40 m; with his three in CW he has 53 marks.
      john.band_marks[s] = 0x40;
    }
    write_competition(players);
    // Kept as written to the file: john_after() builds on it, and the test of a failed recompute
    // expects it back.
    john_before_ = john;
  }

  // His log as a logging program writes it: Texas and Ohio on 20 m in CW
  // (Ohio the later), Maine on 80 m in SSB at 5 W made from another state,
  // then one contact for each reason to pass one over, the damaged one in
  // the middle.
  static std::string johns_log() {
    // Eight records: three that count and five passed over, each for another reason. The first two
    // name no band or mode and rely on contact() for 20 m and CW. The relayed contact on 2 m is
    // counted once, as relayed, and the "no band or mode" count stays at 0. W1AW/P also brings on
    // the warning of another station, though its contact is passed over.
    return adif_header() +
           adif_record(contact({{"STATE", "TX"}, {"QSO_DATE", "20260601"}, {"MY_STATE", "CT"}})) +
           adif_record(contact({{"STATE", "OH"}, {"QSO_DATE", "20260602"}, {"TIME_ON", "0900"},
                                {"MY_STATE", "CT"}})) +
           adif_record(contact({{"STATE", "ME"}, {"BAND", "80m"}, {"MODE", "SSB"},
                                {"SUBMODE", "USB"}, {"TX_PWR", "5"}, {"MY_STATE", "MA"}})) +
           "<CALL:5>K9BAD <STATE:99999>IL <EOR>\r\n" +
           adif_record(contact({{"STATE", ""}, {"DXCC", "230"}, {"STATION_CALLSIGN", "W1AW/P"}})) +
           adif_record(contact({{"STATE", ""}})) +
           adif_record(contact({{"BAND", "2m"}, {"MODE", "FM"}, {"PROP_MODE", "RPT"}})) +
           adif_record(contact({{"QSO_DATE", "20251231"}}));
  }

  // The codes of every state but `marked`, 20 to a line as the report
  // lists what is still needed.
  static std::string all_but(const std::vector<StateIndex>& marked) {
    // At least one state must be left unmarked, as substr(1) throws on an empty string. It drops
    // the first code's space because the expected lines that use this already end in two spaces.
    std::string out;
    int n = 0;
    for (StateIndex s = 0; s < STATE_COUNT; ++s) {
      if (std::find(marked.begin(), marked.end(), s) != marked.end()) continue;
      // Counts the codes written, not the states gone through, so marked states that are skipped
      // do not shorten a line.
      if (n > 0 && n % 20 == 0) out += "\n" + std::string(13, ' ');
      out += std::string(" ") + STATE_CODES[s];
      ++n;
    }
    return out.substr(1) + "\n";
  }
  // John's CW states after the import: his three, Ohio and Texas.
  std::vector<StateIndex> johns_cw_after() const {
    // Read from the CW bit (0x80) of john_after() and not spelled out, so that the test need not
    // repeat which three states small_competition() gives him.
    std::vector<StateIndex> cw;
    for (StateIndex s = 0; s < STATE_COUNT; ++s) {
      if (john_after().mode_marks[s] & 0x80) cw.push_back(s);
    }
    return cw;
  }

  // Copies the raw bytes of the file over the record, so it sees just what is stored there. The
  // file must hold his whole record; the size is not checked.
  PlayerRecord john_on_disk() const {
    PlayerRecord r;
    const std::string players = read_bytes(PLAYER_FILE);
    std::memcpy(&r, players.data() + JOHN * PLAYER_RECORD_SIZE, PLAYER_RECORD_SIZE);
    return r;
  }

  // John's record as the import above leaves it: Texas on 20 m, CW and All
  // as before; Ohio left for the board on 20 m, but marked in CW; Maine on
  // 80 m, SSB and QRP.
  PlayerRecord john_after() const {
    // Six bits are added, the six new marks of the report: two for Texas, one for Ohio, three for
    // Maine. Each is or-ed in, so what he had stays.
    PlayerRecord r = john_before_;
    r.band_marks[TEXAS] |= 0x10;
    r.mode_marks[TEXAS] |= 0x80;
    // CW only. His band marks for Ohio are left alone, because Ohio would be his 50th state on 20
    // m.
    r.mode_marks[OHIO] |= 0x80;
    r.band_marks[MAINE] |= 0x80;
    // Two modes from one contact: 0x40 is SSB, and 0x08 is QRP, earned by the 5 W.
    r.mode_marks[MAINE] |= 0x48;
    return r;
  }

  // Filled by SetUp() before each test's body runs.
  PlayerRecord john_before_{};
};

// The text is compared whole, so columns, order and blank lines are all held fixed. All goes from
// 53 marks to 59. 20 m goes from 48 states to 49 by Texas, and Ohio, the later contact, is left
// for the board.
TEST_F(ImportTest, ReportsEachCategoryAndLeavesTheLastStateForTheBoard) {
  write_file("w1aw.adi", johns_log());
  const Run run = sysop({"import", "john", "smith", "w1aw.adi"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Looked up in the log so that it follows any change to the records before it. The reported byte
  // is that of the bad field, not that of the start of its record.
  const std::string damaged_at = std::to_string(johns_log().find("<STATE:99999>"));
  EXPECT_EQ(run.out,
            "Import of w1aw.adi for JOHN SMITH (W1AW)\n"
            "8 records read, 3 contacts counted.\n"
            "Warning: 1 contact of this log names another station than W1AW as "
            "STATION_CALLSIGN or OPERATOR: W1AW/P (1).\n"
            "Warning: the contacts counted name more than one MY_STATE, but the award asks "
            "that all be made from one place: CT (2 contacts), MA (1 contact).\n"
            "\n"
            "Category     new  already  now\n"
            "All (marks)    6        0  59 of 800\n"
            "80 m           1        0   1 of 50  ME\n"
            "40 m           0        0   2 of 50\n"
            "30 m           0        0   0 of 50\n"
            "20 m           1        0  49 of 50  TX\n"
            "17 m           0        0   0 of 50\n"
            "15 m           0        0   0 of 50\n"
            "12 m           0        0   0 of 50\n"
            "10 m           0        0   0 of 50\n"
            "CW             2        0   5 of 50  OH TX\n"
            "SSB            1        0   1 of 50  ME\n"
            "Digital        0        0   0 of 50\n"
            "SSTV           0        0   0 of 50\n"
            "QRP            1        0   1 of 50  ME\n"
            "YL             0        0   0 of 50  (no ADIF field says so: YL marks stay his own)\n"
            "OSCAR          0        0   0 of 50\n"
            "RTTY           0        0   0 of 50\n"
            "20 m: 49 of 50; he completes it by marking OHIO on the board.\n"
            "\n"
            "Still needed\n"
            "80 m       49  AL AK AZ AR CA CO CT DE FL GA HI ID IL IN IA KS KY LA MD MA\n"
            "              MI MN MS MO MT NE NV NH NJ NM NY NC ND OH OK OR PA RI SC SD\n"
            "              TN TX UT VT VA WA WV WI WY\n"
            "40 m       48  " + all_but({OHIO, TEXAS}) +
            "30 m       50  " + all_but({}) +
            "20 m        1  OH\n"
            "17 m       50  " + all_but({}) +
            "15 m       50  " + all_but({}) +
            "12 m       50  " + all_but({}) +
            "10 m       50  " + all_but({}) +
            "CW         45  " + all_but(johns_cw_after()) +
            "SSB        49  " + all_but({MAINE}) +
            "Digital    50  " + all_but({}) +
            "SSTV       50  " + all_but({}) +
            "QRP        49  " + all_but({MAINE}) +
            "YL         50  " + all_but({}) +
            "OSCAR      50  " + all_but({}) +
            "RTTY       50  " + all_but({}) +
            "\n"
            "Passed over: 5 contacts\n"
            "  damaged                              1\n"
            "  relayed (repeater, internet)         1\n"
            "  a ship or aircraft (/MM, /AM)        0\n"
            "  not a US state                       1\n"
            "  ARRL section of no one state         0\n"
            "  no state                             1\n"
            "  before statehood (AK, HI)            0\n"
            "  not confirmed                        0\n"
            "  no band or mode to mark              0\n"
            "  before the category's date           1\n"
            "  damaged: record 4, byte " + damaged_at +
            ": a field whose length runs past the end of its record\n");
  // Compares every byte of the record, so a change to anything but the six marks would show too.
  EXPECT_EQ(image(john_on_disk()), image(john_after()));
  // The standings are recomputed from the new record.
  const StandingsBlock s = standings_on_disk();
  // Indexed by category: 4 is 20 m, 9 is CW and 10 is SSB. Maine alone is enough to make him the
  // leader in SSB.
  EXPECT_EQ(s.leader_count[4], 49);
  EXPECT_EQ(s.leader_count[9], 5);
  EXPECT_EQ(std::string(s.leader_call[10]), "W1AW");
}

// The dry run has to come first, for the real import changes the record that both start from. Both
// then report on the same log and the same marks.
TEST_F(ImportTest, JsonGivesTheSameForScriptsAndADryRunChangesNothing) {
  write_file("w1aw.adi", johns_log());
  const auto before = files_now();
  // Clears what the setup did to the disk, so that the lock count below is that of the dry run
  // alone.
  sim.disk.events.clear();
  const Run dry = sysop({"import", "JOHN", "SMITH", "w1aw.adi", "--dry-run", "--format", "json"});
  ASSERT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(files_now(), before) << "a dry run changes nothing";
  EXPECT_EQ(sim.disk.count(FileOp::lock), 0) << "and takes no lock";

  const Run real = sysop({"import", "JOHN", "SMITH", "w1aw.adi", "--format", "json"});
  ASSERT_EQ(real.code, 0) << real.err;
  nlohmann::json dry_report = nlohmann::json::parse(dry.out);
  const nlohmann::json report = nlohmann::json::parse(real.out);
  // The paths are JSON pointers. The number after /categories is the category itself, as All comes
  // first at 0; /categories/16 is the eighth mode under its configured name.
  expect_json_at(report, {{"/dry_run", false},
                          {"/changed", true},
                          {"/records", 8},
                          {"/contacts_counted", 3},
                          {"/player/call_sign", "W1AW"},
                          {"/other_stations/0/call", "W1AW/P"},
                          {"/categories/4/name", "20 m"},
                          {"/categories/4/new", {"TX"}},
                          {"/categories/4/count", 49},
                          {"/categories/4/left_for_board/name", "OHIO"},
                          {"/categories/4/still_needed", {"OH"}},
                          {"/categories/0/left_for_board", nullptr},
                          {"/categories/0/unit", "marks"},
                          {"/categories/0/new", 6},
                          {"/categories/0/count", 59},
                          {"/categories/4/unit", "states"},
                          {"/places/0/field", "MY_STATE"},
                          {"/places/0/places/1/name", "MA"},
                          {"/places/0/places/1/contacts", 1},
                          {"/warnings/1", "Warning: the contacts counted name more than one "
                                          "MY_STATE, but the award asks that all be made from "
                                          "one place: CT (2 contacts), MA (1 contact)."},
                          {"/passed_over/relayed", 1},
                          {"/categories/16/name", "RTTY"},
                          {"/passed_over/damaged", 1},
                          {"/passed_over/before_date", 1},
                          {"/damaged/0/record", 4},
                          {"/damaged/0/offset", johns_log().find("<STATE:99999>")}});
  // The reasons in the order the rules test them, as the text gives them.
  const size_t reasons = real.out.find("\"passed_over\"");
  // The order is checked in the raw output because nlohmann::json sorts its keys when it parses.
  // The search starts at "passed_over", since "damaged" and others could also turn up elsewhere in
  // the report.
  size_t at = reasons;
  for (const char* key : {"damaged", "relayed", "not_land_station", "not_us_state",
                          "section_of_no_state", "no_state", "before_statehood", "not_confirmed",
                          "band", "before_date"}) {
    // The quotes are part of what is searched for; without them "no_state" would also be found
    // inside "section_of_no_state".
    const size_t next = real.out.find("\"" + std::string(key) + "\"", reasons);
    EXPECT_GT(next, at) << key;
    at = next;
  }
  EXPECT_EQ(dry_report["dry_run"], true);
  EXPECT_EQ(dry_report["changed"], false);
  // These two fields are the only ones allowed to differ. They are set to the real run's values,
  // and then the whole reports must be equal, lists and warnings included.
  dry_report["dry_run"] = false;
  dry_report["changed"] = true;
  EXPECT_EQ(dry_report, report) << "the dry run reports what the import then does";
}

// Counts say "1 record", "2 records": in the first line, the passed-over
// total and the warnings, in text and JSON.
TEST_F(ImportTest, OneIsSingularAndEveryOtherCountPlural) {
  // Each of `lines` must be a whole line of the text, so "1 record read" with a stray plural or a
  // different ending does not pass.
  struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> lines;
  };
  // Between them the cases give 0, 1 and 2 where a count is printed: 0 and 2 must be plural and 1
  // singular. In the last, "names" must also agree with its single contact.
  const std::vector<Case> cases = {
      {"one counted", adif_header() + adif_record(contact({{"STATE", "TX"}})),
       {"1 record read, 1 contact counted.", "Passed over: 0 contacts"}},
      {"two passed over", adif_header() + adif_record(contact({{"STATE", ""}})) +
                              adif_record(contact({{"STATE", "ON"}})),
       {"2 records read, 0 contacts counted.", "Passed over: 2 contacts"}},
      {"one passed over, another station",
       adif_header() + adif_record(contact({{"STATE", ""}})) +
           adif_record(contact({{"STATE", "TX"}, {"OPERATOR", "K1XX"}})),
       {"2 records read, 1 contact counted.", "Passed over: 1 contact",
        "Warning: 1 contact of this log names another station than W1AW as STATION_CALLSIGN or "
        "OPERATOR: K1XX (1)."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("w1aw.adi", c.log);
    // A dry run, so that every case meets the same record of John's.
    const Run text = sysop({"import", "John", "Smith", "w1aw.adi", "--dry-run"});
    ASSERT_EQ(text.code, 0) << text.err;
    const std::vector<std::string> lines = split_lines(text.out, "\n");
    for (const std::string& line : c.lines) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << text.out;
    }
    const nlohmann::json json = nlohmann::json::parse(
        sysop({"import", "John", "Smith", "w1aw.adi", "--dry-run", "--format", "json"}).out);
    // Each JSON warning must also be a line of the text. The warnings here are plain ASCII, so the
    // bytes are the same in CP437 and UTF-8.
    for (const auto& warning : json["warnings"]) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), warning.get<std::string>()), lines.end());
    }
  }
}

// Every damaged record is listed, by number and byte, in file order: the
// reader's and those the rules find.
TEST_F(ImportTest, EveryDamagedRecordIsListed) {
  std::string log = adif_header();
  std::vector<size_t> offsets;
  for (int i = 0; i < 30; ++i) {
    offsets.push_back(log.size());
    // Even records have a date of four digits, which the rules reject; odd ones have a field
    // longer than the record, which the reader rejects. Taking turns, they show that the two
    // sources of damage are merged in file order and not listed one after the other.
    log += i % 2 == 0 ? adif_record(contact({{"QSO_DATE", "2026"}})) : "<CALL:5>K9BAD <STATE:999>IL <EOR>\r\n";
  }
  // A sound record at the end, which must not be added to the 30.
  log += adif_record(contact());
  write_file("w1aw.adi", log);
  const Run text = sysop({"import", "John", "Smith", "w1aw.adi", "--dry-run"});
  ASSERT_EQ(text.code, 0) << text.err;
  const nlohmann::json json = nlohmann::json::parse(
      sysop({"import", "John", "Smith", "w1aw.adi", "--dry-run", "--format", "json"}).out);
  ASSERT_EQ(json["damaged"].size(), 30u);
  EXPECT_EQ(json["passed_over"]["damaged"], 30);
  size_t at = 0;
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    // Record numbers start at 1, the loop at 0.
    EXPECT_EQ(json["damaged"][i]["record"], i + 1);
    const std::string line = "  damaged: record " + std::to_string(i + 1) + ", byte ";
    const size_t found = text.out.find(line, at);
    ASSERT_NE(found, std::string::npos);
    // The next search starts after this line, so a record listed out of order would not be found.
    at = found + 1;
    // A bad date is reported at the start of its record, which is the offset kept above. A field
    // that runs too long is reported at the field, so for the odd records only the number and the
    // order are checked.
    if (i % 2 == 0) {
      EXPECT_EQ(json["damaged"][i]["offset"], offsets[static_cast<size_t>(i)]);
      EXPECT_EQ(text.out.compare(found, line.size() + std::to_string(offsets[static_cast<size_t>(i)]).size(),
                                 line + std::to_string(offsets[static_cast<size_t>(i)])),
                0);
    }
  }
}

// The award asks that all contacts be made from one place: a warning names
// each place with its contacts, and they are imported all the same. Only
// the contacts that count are looked at.
TEST_F(ImportTest, ContactsFromMoreThanOnePlaceAreWarnedOfAndImported) {
  // One contact is made from each entry of `places`, and `warnings` is what the JSON must give,
  // word for word; an empty list means that no warning may appear.
  struct Case {
    const char* what;
    std::vector<Fields> places;  // each a contact, with Texas, Ohio, Maine ... in turn
    std::vector<std::string> warnings;
  };
  // Letter case does not make a place different, nor does FN31 beside FN31pr, which lies within
  // it. A contact that gives no place is not held to be from another. FN31 and FN32 are neighbours
  // one degree of latitude apart, about 69 miles and so over the limit of 50, while two adjoining
  // subsquares are only 4 miles apart. In the last two cases the contact from MA does not count,
  // so its place is not looked at.
  const std::vector<Case> cases = {
      {"one place", {{{"MY_STATE", "CT"}, {"MY_GRIDSQUARE", "FN31pr"}}, {{"MY_STATE", "ct"}, {"MY_GRIDSQUARE", "FN31"}}},
       {}},
      {"no place given", {{}, {}}, {}},
      {"a place given, another not", {{{"MY_STATE", "CT"}}, {}}, {}},
      {"two MY_DXCC", {{{"MY_DXCC", "291"}}, {{"MY_DXCC", "291"}}, {{"MY_DXCC", "6"}}},
       {"Warning: the contacts counted name more than one MY_DXCC, but the award asks that all "
        "be made from one place: 291 (2 contacts), 6 (1 contact)."}},
      {"grids 4 miles apart", {{{"MY_GRIDSQUARE", "FN31pr"}}, {{"MY_GRIDSQUARE", "FN31qr"}}}, {}},
      {"grids 69 miles apart", {{{"MY_GRIDSQUARE", "FN31"}}, {{"MY_GRIDSQUARE", "fn32"}}},
       {"Warning: the contacts counted name MY_GRIDSQUAREs up to 69 miles apart, but the award "
        "asks that no two places they are made from be more than 50 miles apart: FN31 (1 "
        "contact), FN32 (1 contact)."}},
      {"a contact passed over from elsewhere",
       {{{"MY_STATE", "CT"}}, {{"MY_STATE", "MA"}, {"PROP_MODE", "RPT"}}}, {}},
      {"a contact before its dates from elsewhere",
       {{{"MY_STATE", "CT"}}, {{"MY_STATE", "MA"}, {"QSO_DATE", "20251231"}}}, {}},
  };
  // One state for each contact of a case, so a case can have three places at most.
  const char* const states[] = {"TX", "OH", "ME"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string log = adif_header();
    for (size_t i = 0; i < c.places.size(); ++i) {
      // A copy, since the cases are const; the state is added to whatever place fields the case
      // gives.
      Fields fields = c.places[i];
      fields.emplace_back("STATE", states[i]);
      log += adif_record(contact(fields));
    }
    write_file("w1aw.adi", log);
    const nlohmann::json json = nlohmann::json::parse(
        sysop({"import", "John", "Smith", "w1aw.adi", "--dry-run", "--format", "json"}).out);
    // An empty vector becomes an empty JSON array, which is also what the report gives when there
    // is nothing to warn of.
    EXPECT_EQ(json["warnings"], nlohmann::json(c.warnings));
    // No contact here names another station, so each warning comes from one entry of "places" and
    // the two counts agree.
    EXPECT_EQ(json["places"].size(), c.warnings.size());
  }
}

// All is never won and nothing can be marked in it: the 50th state with
// any mark is marked, and no state of All is offered for the board.
TEST_F(ImportTest, NoStateOfAllIsLeftForTheBoard) {
  // Has to be the index of NV in STATE_CODES: the setup leaves out this state and the log supplies
  // it.
  constexpr StateIndex NEVADA = 27;
  std::vector<PlayerRecord> players = small_competition();
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    // Sets CW alone for 49 states, so she has 49 marks and lacks only Nevada.
    if (s != NEVADA) players[3].mode_marks[s] = 0x80;  // Nora: 49 states in CW
  }
  write_competition(players);
  // The mode is one that marks nothing. Were it CW, Nevada would be her 50th state there and would
  // be left for the board, and the search for "on the board" below would find that line.
  write_file("n0ne.adi", adif_header() + adif_record(contact({{"STATE", "NV"}, {"BAND", "15m"},
                                                               {"MODE", "XMODE"},
                                                               {"STATION_CALLSIGN", "N0NE"}})));
  const Run run = sysop({"import", "Nora", "None", "n0ne.adi"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out.find("on the board"), std::string::npos) << run.out;
  // 49 marks before and 1 new make 50. The All row counts marks, so its 50 is out of 800 and does
  // not complete anything.
  EXPECT_NE(run.out.find("All (marks)    1        0  50 of 800\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("15 m           1        0   1 of 50  NV\n"), std::string::npos) << run.out;
  const std::string file = read_bytes(PLAYER_FILE);
  PlayerRecord nora;
  std::memcpy(&nora, file.data() + 3 * PLAYER_RECORD_SIZE, PLAYER_RECORD_SIZE);
  // 0x04 is 15 m. Testing for equality shows that no other band was marked along with it.
  EXPECT_EQ(nora.band_marks[NEVADA], 0x04);
}

// The log is read and judged before the lock is taken; the record is read
// again, written and the standings recomputed under it.
TEST_F(ImportTest, TheLockIsHeldForTheChangeAndNotWhileTheLogIsRead) {
  write_file("w1aw.adi", johns_log());
  // From here on the events are those of the import, so the order seen in the loop is its own.
  sim.disk.events.clear();
  ASSERT_EQ(sysop({"import", "John", "Smith", "w1aw.adi"}).code, 0);
  int log_reads = 0;
  int record_writes = 0;
  bool locked_yet = false;
  for (const SimFileSystem::Event& e : sim.disk.events) {
    // Only a lock that was obtained counts; an attempt that failed has a non-zero error and
    // protects nothing.
    if (e.op == FileOp::lock && e.error == 0) locked_yet = true;
    if (e.name == "w1aw.adi") {
      EXPECT_FALSE(e.locked) << "no lock while the log is read";
      // A second check beside the one above: `locked` tells whether the lock is held at that
      // moment, while this also catches a log read after the lock was taken and given up again.
      EXPECT_FALSE(locked_yet) << "the log is read before the lock is taken";
      if (e.op == FileOp::read) ++log_reads;
    }
    // Writes and flushes are counted together, so the 2 expected below is one of each. A second
    // write of the record, or a flush left out, changes the number.
    if (e.name == PLAYER_FILE && (e.op == FileOp::write || e.op == FileOp::sync)) {
      EXPECT_TRUE(e.locked);
      ++record_writes;
    }
    if (e.name == STANDINGS_FILE || e.name == STANDINGS_TEMP_FILE) {
      // SYSTEM.DAT may be read without the lock; any other operation on it or on its temporary
      // file needs it.
      EXPECT_TRUE(e.locked || e.op == FileOp::read) << static_cast<int>(e.op);
    }
    if (e.op == FileOp::rename) {
      EXPECT_TRUE(e.locked);
    }
  }
  // Without this the checks on the log's events would also hold if the log had not been read at
  // all.
  EXPECT_GT(log_reads, 0);
  EXPECT_EQ(record_writes, 2) << "one write of his record in place, one flush";
}

// A player who is not in the file, or who is locked out, gets nothing:
// exit 1 and every file as it was.
TEST_F(ImportTest, APlayerDeletedOrLockedOutIsRefused) {
  write_file("w1aw.adi", johns_log());
  struct Case {
    const char* what;
    // Run on a freshly restored directory to bring about what the case is named for.
    std::function<void()> before;
    std::vector<std::string> args;
    std::string message;
  };
  // The locked-out player is listed in small letters, so the match must not depend on case, and he
  // is refused even a dry run. A missing player file gives the same message as a player who is not
  // in it.
  const std::vector<Case> cases = {
      {"never registered", [] {}, {"import", "Nobody", "Here", "w1aw.adi"},
       "qsotrak-sysop: Nobody Here is not in QSOTRAK.DAT; nothing was changed.\n"},
      {"deleted", [] { delete_player("JOHN", "SMITH"); }, {"import", "John", "Smith", "w1aw.adi"},
       "qsotrak-sysop: John Smith is not in QSOTRAK.DAT; nothing was changed.\n"},
      {"locked out", [this] { write_file(LOCKOUT_LIST_FILE, "BAD GUY\r\njohn smith\r\n"); },
       {"import", "John", "Smith", "w1aw.adi", "--dry-run"},
       "qsotrak-sysop: John Smith is on the lock-out list WASNOT.TXT; nothing was changed.\n"},
      {"no player file", [] { std::remove(PLAYER_FILE); }, {"import", "John", "Smith", "w1aw.adi"},
       "qsotrak-sysop: John Smith is not in QSOTRAK.DAT; nothing was changed.\n"},
  };
  const auto start = files_now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore_files(start);
    c.before();
    // Taken after the case's own preparation, so that a player deleted or a list written there is
    // not held against the import.
    const auto before = files_now();
    const Run run = sysop(c.args);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(files_now(), before);
  }
}

// Covers a log that cannot be used and a SYSTEM.DAT that cannot be: missing, or with a start date
// that cannot be read. Each gives exit 1, its own message and files left as they were.
TEST_F(ImportTest, ALogThatCannotBeImportedChangesNothing) {
  struct Case {
    const char* what;
    std::string log;  // empty: no file
    // Runs after the log is written. The cases that put a directory or a FIFO at the log's path
    // therefore leave `log` empty, so that the name is still free.
    std::function<void()> before;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"ADX", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ADX><HEADER></HEADER></ADX>\r\n", [] {},
       "qsotrak-sysop: w1aw.adi is an ADX (XML) file; export the log from the logging program "
       "as ADIF (.adi); nothing was changed.\n"},
      {"no log", "", [] {}, "qsotrak-sysop: cannot read w1aw.adi: No such file or directory\n"},
      {"a directory", "", [] { std::filesystem::create_directory("w1aw.adi"); },
       "qsotrak-sysop: cannot read w1aw.adi: it is not a regular file\n"},
      {"a FIFO without a writer, which is not waited for", "",
       [] { ASSERT_EQ(mkfifo("w1aw.adi", 0666), 0); },
       "qsotrak-sysop: cannot read w1aw.adi: it is not a regular file\n"},
      {"no SYSTEM.DAT", johns_log(), [] { std::remove(STANDINGS_FILE); },
       "qsotrak-sysop: SYSTEM.DAT is missing (the door makes it at its next visit); nothing was "
       "changed.\n"},
      {"a date that is none", johns_log(),
       [] {
         StandingsBlock b = standings_on_disk();
         // Eight characters, as many as MM/DD/YY has, so it fits the field and is wrong only in
         // its form. Category 4 is 20 m, and the message must name it by that number.
         store_text(b.begin_date[4], "3/4/2026");
         write_bytes(STANDINGS_FILE, standings_image(b));
       },
       "qsotrak-sysop: SYSTEM.DAT has no date MM/DD/YY for category 4 but \"3/4/2026\"; nothing "
       "was changed.\n"},
  };
  const auto start = files_now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore_files(start);
    if (!c.log.empty()) write_file("w1aw.adi", c.log);
    c.before();
    const auto before = files_now();
    const Run run = sysop({"import", "John", "Smith", "w1aw.adi"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(files_now(), before);
    // Removes a file, an empty directory or a FIFO alike, and does not throw when there is nothing
    // there, as in the "no log" case.
    std::filesystem::remove("w1aw.adi");
  }
}

// A log of some megabytes is read a piece at a time and gives what it
// gives read whole: records across the pieces' ends, an <EOR> in a
// field's data, a record longer than 1 MB skipped as damaged, and LoTW's
// end tag.
TEST_F(ImportTest, ALongLogIsReadInPiecesAsWhole) {
  std::string log = adif_header();
  // The size alone ends the loop, but it must get as far as i = 20,000 for the long record to be
  // added. Longer records or a lower limit could end it sooner and leave no damage to find.
  for (int i = 0; log.size() < 3'500'000; ++i) {
    // In every third record the comment's data starts with <eor>. Its length covers those
    // characters, so they are data and must not end the record.
    log += adif_record(contact({{"STATE", STATE_CODES[i % STATE_COUNT]},
                                {"COMMENT", i % 3 == 0 ? "<eor> " + std::to_string(i) : "x"}}));
    if (i == 20'000) {
      // Over 1 MB in a single field. It is the log's only damaged record, and ordinary records go
      // on after it, so the reader has to find its way back to them.
      log += adif_record(contact({{"STATE", "ME"}, {"NOTES", std::string(1'200'000, 'n')}}));
    }
  }
  log += "<APP_LoTW_EOF>\r\n";
  write_file("w1aw.adi", log);
  const ImportRules rules{false, "RTTY"};
  // The same log judged from the file and from memory; the second is the measure for the first, so
  // nothing here depends on where the pieces end.
  const std::optional<JudgedLog> pieces = judge_log_file("w1aw.adi", rules, "W1AW");
  const JudgedLog whole = judge_log(log, rules, "W1AW");
  ASSERT_TRUE(pieces);
  EXPECT_GT(pieces->adif.records, 20'000);
  EXPECT_EQ(pieces->adif.records, whole.adif.records);
  EXPECT_EQ(pieces->contacts.size(), whole.contacts.size());
  EXPECT_EQ(pieces->passed_over, whole.passed_over);
  ASSERT_EQ(pieces->damaged.size(), 1u);
  ASSERT_EQ(whole.damaged.size(), 1u);
  EXPECT_EQ(pieces->damaged[0].what, "longer than 1 MB");
  EXPECT_EQ(pieces->damaged[0].offset, whole.damaged[0].offset);
  // i = 0 to 20,000 makes 20,001 ordinary records before it, which makes the long one number
  // 20,002.
  EXPECT_EQ(pieces->damaged[0].record, 20'002);
}

// A record that cannot be written in place is reported; it stays as it
// was, and the standings are not recomputed from it.
TEST_F(ImportTest, AWriteThatFailsIsReportedAndLeavesHisRecord) {
  write_file("w1aw.adi", johns_log());
  const auto before = files_now();
  // The first write to the player file is the one that stores his marks, so it fails before
  // anything has been changed.
  sim.disk.fail(FileOp::write, 1, EIO, PLAYER_FILE);
  sim.log.clear();
  const Run run = sysop({"import", "John", "Smith", "w1aw.adi"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "qsotrak-sysop: cannot write QSOTRAK.DAT: Input/output error\n");
  // Takes in SYSTEM.DAT as well, so this also shows that the standings were left alone.
  EXPECT_EQ(files_now(), before);
  // The log line tells of marks imported, so a failed import must not leave one.
  EXPECT_TRUE(sim.log.empty());
}

// The standings cannot be recomputed once his record is written: the
// record is put back, and the message says so; when it cannot be put back
// either, the message says what each file now holds.
TEST_F(ImportTest, ARecomputeThatFailsPutsHisRecordBackOrSaysWhatIsWritten) {
  struct Case {
    const char* what;
    // Each pair is an operation and which of its calls fails, counted from 1.
    std::vector<std::pair<FileOp, int>> faults;  // on QSOTRAK.DAT unless a rename
    std::string message;
    bool record_kept;  // his record as it was before the import
  };
  const std::string recompute =
      "qsotrak-sysop: cannot recompute the standings in SYSTEM.DAT (rename SYSTEM.TMP to "
      "SYSTEM.DAT: Invalid cross-device link)";
  // The numbers follow the order in which the import uses the files: the third open of QSOTRAK.DAT
  // is the one made for the recompute, the first write stores his marks and the second puts the
  // old record back. If the import comes to open or write the file more or less often, these must
  // be changed to suit.
  const std::vector<Case> cases = {
      {"the player file unreadable", {{FileOp::open, 3}},
       "qsotrak-sysop: cannot recompute the standings in SYSTEM.DAT (open QSOTRAK.DAT: "
       "Input/output error); his record was put back as it was; nothing was changed.\n",
       true},
      {"SYSTEM.DAT not replaced", {{FileOp::rename, 1}},
       recompute + "; his record was put back as it was; nothing was changed.\n", true},
      {"nor the record put back", {{FileOp::rename, 1}, {FileOp::write, 2}},
       recompute + ", nor put his record back: QSOTRAK.DAT holds the imported marks, SYSTEM.DAT "
                   "the standings from before them; qsotrak-sysop check --repair recomputes "
                   "them.\n",
       false},
  };
  write_file("w1aw.adi", johns_log());
  const auto start = files_now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore_files(start);
    // Faults of the case before that were not reached would otherwise strike in this one.
    sim.disk.clear_faults();
    for (const auto& [op, nth] : c.faults) {
      // Renames fail with EXDEV, the rest with EIO, so the message shows which fault was met. A
      // rename's fault is set on SYSTEM.DAT, the name renamed to.
      sim.disk.fail(op, nth, op == FileOp::rename ? EXDEV : EIO,
                    op == FileOp::rename ? STANDINGS_FILE : PLAYER_FILE);
    }
    const Run run = sysop({"import", "John", "Smith", "w1aw.adi"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(image(john_on_disk()), image(c.record_kept ? john_before_ : john_after()));
    // SYSTEM.DAT is as it was in every case, even where his record keeps the new marks; that is
    // why the message then points to check --repair.
    EXPECT_EQ(read_bytes(STANDINGS_FILE), start.at(STANDINGS_FILE));
  }
}

// A log of nothing but damage is read in bounded memory: the first
// damaged records are listed, the rest counted.
TEST_F(ImportTest, DamageBeyondTheListedIsCounted) {
  std::string log = adif_header();
  const size_t records = ADIF_PROBLEMS_LISTED + 5;
  // The lengths are all right and the date is not: it has month 13 and day 99. So the limit on the
  // list is tested with damage found by the rules and not by the reader.
  for (size_t i = 0; i < records; ++i) log += "<CALL:5>K9BAD <STATE:2>IL <QSO_DATE:8>20261399 <EOR>\r\n";
  write_file("w1aw.adi", log);
  const Run run = sysop({"import", "John", "Smith", "w1aw.adi", "--dry-run"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("  and 5 more damaged records, not listed\n"), std::string::npos);
  const Run json = sysop({"import", "John", "Smith", "w1aw.adi", "--dry-run", "--format", "json"});
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["damaged"].size(), ADIF_PROBLEMS_LISTED);
  // Only the list is cut off. The count of damage still takes in every record, and the difference
  // between them is the 5.
  EXPECT_EQ(doc["damaged_not_listed"], 5);
  EXPECT_EQ(doc["passed_over"]["damaged"], records);
}

// Three runs on one log: a dry run, which logs nothing, the import, which logs one line, and the
// same import again, which finds its marks already there and logs nothing more.
TEST_F(ImportTest, OneLineInTheLogForEachImportThatChangesSomething) {
  write_file("w1aw.adi", johns_log());
  sim.log.clear();
  ASSERT_EQ(sysop({"import", "John", "Smith", "w1aw.adi", "--dry-run"}).code, 0);
  EXPECT_TRUE(sim.log.empty());
  ASSERT_EQ(sysop({"import", "John", "Smith", "w1aw.adi"}).code, 0);
  const Run again = sysop({"import", "John", "Smith", "w1aw.adi"});
  ASSERT_EQ(again.code, 0);
  EXPECT_NE(again.out.find("Nothing new: his record is as it was.\n"), std::string::npos);
  // Checked after both imports, so a line from the second would make it 2. It must also stop the
  // test here, as the lines below use the first entry.
  ASSERT_EQ(sim.log.size(), 1u);
  EXPECT_EQ(sim.log_name, LOG_FILE);
  EXPECT_NE(sim.log[0].find("] imported 6 marks for JOHN SMITH from w1aw.adi"), std::string::npos)
      << sim.log[0];
}

// Without --confirmed both contacts would count, and Ohio would be left for the board on 20 m.
// Here Ohio is passed over, so left_for_board is null although he stands at 49: the count alone
// does not offer a state, the log must have a contact for it that counts.
TEST_F(ImportTest, ConfirmedOnlyCountsWhatTheLogSaysWasConfirmed) {
  write_file("w1aw.adi", adif_header() + adif_record(contact({{"STATE", "TX"}, {"QSL_RCVD", "Y"}})) +
                             adif_record(contact({{"STATE", "OH"}, {"QSL_RCVD", "N"}})));
  const Run run = sysop({"import", "John", "Smith", "w1aw.adi", "--confirmed", "--format", "json"});
  ASSERT_EQ(run.code, 0) << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  expect_json_at(report, {{"/confirmed_only", true},
                          {"/categories/4/new", {"TX"}},
                          {"/categories/4/left_for_board", nullptr},
                          {"/passed_over/not_confirmed", 1}});
}

// Killed at each change it makes to the disk in turn, the import leaves
// his record either as it was or as the import makes it, and the standings
// whole; run again, it finishes the change.
TEST_F(ImportTest, AKillAnywhereLeavesHisRecordOldOrNew) {
  write_file("w1aw.adi", johns_log());
  const auto start = files_now();
  const std::vector<std::string> args = {"import", "John", "Smith", "w1aw.adi"};
  // One full run is made first to learn how many changes the import makes to the disk. The loop
  // then has a kill for each, and follows by itself if the import comes to make more or fewer.
  const int first = sim.disk.mutations();
  ASSERT_EQ(sysop(args).code, 0);
  const int changes = sim.disk.mutations() - first;
  ASSERT_GT(changes, 3);
  const std::string old_players = start.at(PLAYER_FILE);
  std::string new_players = old_players;
  // Only his record is replaced, so the comparisons below also require every other player's bytes
  // to stay the same.
  new_players.replace(JOHN * PLAYER_RECORD_SIZE, PLAYER_RECORD_SIZE, image(john_after()));
  const std::string new_standings = read_bytes(STANDINGS_FILE);
  for (int k = 1; k <= changes; ++k) {
    SCOPED_TRACE(k);
    restore_files(start);
    sim.disk.crash_at(k);
    EXPECT_THROW(sysop(args), SimulatedCrash);
    // Takes the kill away again, or it could strike the second run as well.
    sim.disk.crash_at(0);
    const std::string players = read_bytes(PLAYER_FILE);
    // Compares the whole file, so a record written only in part would match neither side.
    EXPECT_TRUE(players == old_players || players == new_players);
    const std::string standings = read_bytes(STANDINGS_FILE);
    // Judged apart from the player file: a kill between the two changes may leave the new record
    // beside the old standings. What is ruled out is a SYSTEM.DAT that is neither the old one nor
    // the new.
    EXPECT_TRUE(standings == start.at(STANDINGS_FILE) || standings == new_standings);
    reset_layers_under_test();
    // The same command must succeed from whatever the kill left, whether his marks were already
    // stored or not, and end with the same player file as a run that was not disturbed.
    const Run again = sysop(args);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(read_bytes(PLAYER_FILE), new_players);
  }
}

}  // namespace
}  // namespace qsotrak
