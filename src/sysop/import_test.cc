// qsotrak-sysop import as the sysop runs it: the report, the player and
// his log refused, the lock, a kill at any change to the disk, the log line.
#include "sysop/import.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

constexpr int JOHN = 0;
constexpr StateIndex MAINE = 18;
constexpr StateIndex OHIO = 34;
constexpr StateIndex TEXAS = 42;

class ImportTest : public SysopTest {
 protected:
  // John has every state on 20 m but Ohio and Texas, which he has on 40 m
  // (so every state in All), and three in CW.
  void SetUp() override {
    SysopTest::SetUp();
    std::vector<PlayerRecord> players = small_competition();
    PlayerRecord& john = players[JOHN];
    mark(john, STATE_COUNT, 0x10, 0);
    for (StateIndex s : {OHIO, TEXAS}) {
      john.band_marks[s] = 0x40;
    }
    write_competition(players);
    john_before_ = john;
  }

  // His log as a logging program writes it: Texas and Ohio on 20 m in CW
  // (Ohio the later), Maine on 80 m in SSB at 5 W, then one contact for
  // each reason to pass one over, the damaged one in the middle.
  static std::string johns_log() {
    return adif_header() + adif_record(contact({{"STATE", "TX"}, {"QSO_DATE", "20260601"}})) +
           adif_record(contact({{"STATE", "OH"}, {"QSO_DATE", "20260602"}, {"TIME_ON", "0900"}})) +
           adif_record(contact({{"STATE", "ME"}, {"BAND", "80m"}, {"MODE", "SSB"},
                                {"SUBMODE", "USB"}, {"TX_PWR", "5"}})) +
           "<CALL:5>K9BAD <STATE:99999>IL <EOR>\r\n" +
           adif_record(contact({{"STATE", ""}, {"DXCC", "230"}, {"STATION_CALLSIGN", "W1AW/P"}})) +
           adif_record(contact({{"STATE", ""}})) +
           adif_record(contact({{"BAND", "2m"}, {"MODE", "FM"}})) +
           adif_record(contact({{"QSO_DATE", "20251231"}}));
  }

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
    PlayerRecord r = john_before_;
    r.band_marks[TEXAS] |= 0x10;
    r.mode_marks[TEXAS] |= 0x80;
    r.mode_marks[OHIO] |= 0x80;
    r.band_marks[MAINE] |= 0x80;
    r.mode_marks[MAINE] |= 0x48;
    return r;
  }

  PlayerRecord john_before_{};
};

TEST_F(ImportTest, ReportsEachCategoryAndLeavesTheLastStateForTheBoard) {
  write_file("w1aw.adi", johns_log());
  const Run run = sysop({"import", "john", "smith", "w1aw.adi"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string damaged_at = std::to_string(johns_log().find("<STATE:99999>"));
  EXPECT_EQ(run.out,
            "Import of w1aw.adi for JOHN SMITH (W1AW)\n"
            "8 records read, 3 contacts counted.\n"
            "Warning: 1 contact of this log names another station than W1AW as "
            "STATION_CALLSIGN or OPERATOR: W1AW/P (1).\n"
            "\n"
            "Category     new  already  now\n"
            "All            0        3  50 of 50\n"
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
            "Passed over: 5 contacts\n"
            "  not a US state                       1\n"
            "  no state                             1\n"
            "  a band not in the competition        1\n"
            "  before the category's date           1\n"
            "  not confirmed                        0\n"
            "  damaged                              1\n"
            "  damaged: record 4, byte " + damaged_at +
            ": a field whose length runs past the end of its record\n");
  EXPECT_EQ(image(john_on_disk()), image(john_after()));
  // The standings are recomputed from the new record.
  const StandingsBlock s = standings_on_disk();
  EXPECT_EQ(s.leader_count[4], 49);
  EXPECT_EQ(s.leader_count[9], 5);
  EXPECT_EQ(std::string(s.leader_call[10]), "W1AW");
}

TEST_F(ImportTest, JsonGivesTheSameForScriptsAndADryRunChangesNothing) {
  write_file("w1aw.adi", johns_log());
  const auto before = files_now();
  sim.disk.events.clear();
  const Run dry = sysop({"import", "JOHN", "SMITH", "w1aw.adi", "--dry-run", "--format", "json"});
  ASSERT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(files_now(), before) << "a dry run changes nothing";
  EXPECT_EQ(sim.disk.count(FileOp::lock), 0) << "and takes no lock";

  const Run real = sysop({"import", "JOHN", "SMITH", "w1aw.adi", "--format", "json"});
  ASSERT_EQ(real.code, 0) << real.err;
  nlohmann::json dry_report = nlohmann::json::parse(dry.out);
  const nlohmann::json report = nlohmann::json::parse(real.out);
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
                          {"/categories/0/left_for_board", nullptr},
                          {"/categories/0/already", {"ME", "OH", "TX"}},
                          {"/categories/16/name", "RTTY"},
                          {"/passed_over/damaged", 1},
                          {"/passed_over/before_date", 1},
                          {"/damaged/0/record", 4},
                          {"/damaged/0/offset", johns_log().find("<STATE:99999>")}});
  EXPECT_EQ(dry_report["dry_run"], true);
  EXPECT_EQ(dry_report["changed"], false);
  dry_report["dry_run"] = false;
  dry_report["changed"] = true;
  EXPECT_EQ(dry_report, report) << "the dry run reports what the import then does";
}

// The log is read and judged before the lock is taken; the record is read
// again, written and the standings recomputed under it.
TEST_F(ImportTest, TheLockIsHeldForTheChangeAndNotWhileTheLogIsRead) {
  write_file("w1aw.adi", johns_log());
  sim.disk.events.clear();
  ASSERT_EQ(sysop({"import", "John", "Smith", "w1aw.adi"}).code, 0);
  int log_reads = 0;
  int record_writes = 0;
  bool locked_yet = false;
  for (const SimFileSystem::Event& e : sim.disk.events) {
    if (e.op == FileOp::lock && e.error == 0) locked_yet = true;
    if (e.name == "w1aw.adi") {
      EXPECT_FALSE(e.locked) << "no lock while the log is read";
      EXPECT_FALSE(locked_yet) << "the log is read before the lock is taken";
      if (e.op == FileOp::read) ++log_reads;
    }
    if (e.name == PLAYER_FILE && (e.op == FileOp::write || e.op == FileOp::sync)) {
      EXPECT_TRUE(e.locked);
      ++record_writes;
    }
    if (e.name == STANDINGS_FILE || e.name == STANDINGS_TEMP_FILE) {
      EXPECT_TRUE(e.locked || e.op == FileOp::read) << static_cast<int>(e.op);
    }
    if (e.op == FileOp::rename) {
      EXPECT_TRUE(e.locked);
    }
  }
  EXPECT_GT(log_reads, 0);
  EXPECT_EQ(record_writes, 2) << "one write of his record in place, one flush";
}

// A player who is not in the file, or who is locked out, gets nothing:
// exit 1 and every file as it was.
TEST_F(ImportTest, APlayerDeletedOrLockedOutIsRefused) {
  write_file("w1aw.adi", johns_log());
  struct Case {
    const char* what;
    std::function<void()> before;
    std::vector<std::string> args;
    std::string message;
  };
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
    const auto before = files_now();
    const Run run = sysop(c.args);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(files_now(), before);
  }
}

TEST_F(ImportTest, ALogThatCannotBeImportedChangesNothing) {
  struct Case {
    const char* what;
    std::string log;  // empty: no file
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
    std::filesystem::remove("w1aw.adi");
  }
}

// A log of some megabytes is read a piece at a time and gives what it
// gives read whole: records across the pieces' ends, an <EOR> in a
// field's data, a record longer than 1 MB skipped as damaged, and LoTW's
// end tag.
TEST_F(ImportTest, ALongLogIsReadInPiecesAsWhole) {
  std::string log = adif_header();
  for (int i = 0; log.size() < 3'500'000; ++i) {
    log += adif_record(contact({{"STATE", STATE_CODES[i % STATE_COUNT]},
                                {"COMMENT", i % 3 == 0 ? "<eor> " + std::to_string(i) : "x"}}));
    if (i == 20'000) {
      log += adif_record(contact({{"STATE", "ME"}, {"NOTES", std::string(1'200'000, 'n')}}));
    }
  }
  log += "<APP_LoTW_EOF>\r\n";
  write_file("w1aw.adi", log);
  const ImportRules rules{false, "RTTY"};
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
  EXPECT_EQ(pieces->damaged[0].record, 20'002);
}

// A record that cannot be written in place is reported; it stays as it
// was, and the standings are not recomputed from it.
TEST_F(ImportTest, AWriteThatFailsIsReportedAndLeavesHisRecord) {
  write_file("w1aw.adi", johns_log());
  const auto before = files_now();
  sim.disk.fail(FileOp::write, 1, EIO, PLAYER_FILE);
  sim.log.clear();
  const Run run = sysop({"import", "John", "Smith", "w1aw.adi"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "qsotrak-sysop: cannot write QSOTRAK.DAT: Input/output error\n");
  EXPECT_EQ(files_now(), before);
  EXPECT_TRUE(sim.log.empty());
}

TEST_F(ImportTest, OneLineInTheLogForEachImportThatChangesSomething) {
  write_file("w1aw.adi", johns_log());
  sim.log.clear();
  ASSERT_EQ(sysop({"import", "John", "Smith", "w1aw.adi", "--dry-run"}).code, 0);
  EXPECT_TRUE(sim.log.empty());
  ASSERT_EQ(sysop({"import", "John", "Smith", "w1aw.adi"}).code, 0);
  const Run again = sysop({"import", "John", "Smith", "w1aw.adi"});
  ASSERT_EQ(again.code, 0);
  EXPECT_NE(again.out.find("Nothing new: his record is as it was.\n"), std::string::npos);
  ASSERT_EQ(sim.log.size(), 1u);
  EXPECT_EQ(sim.log_name, LOG_FILE);
  EXPECT_NE(sim.log[0].find("] imported 6 marks for JOHN SMITH from w1aw.adi"), std::string::npos)
      << sim.log[0];
}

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
  const int first = sim.disk.mutations();
  ASSERT_EQ(sysop(args).code, 0);
  const int changes = sim.disk.mutations() - first;
  ASSERT_GT(changes, 3);
  const std::string old_players = start.at(PLAYER_FILE);
  std::string new_players = old_players;
  new_players.replace(JOHN * PLAYER_RECORD_SIZE, PLAYER_RECORD_SIZE, image(john_after()));
  const std::string new_standings = read_bytes(STANDINGS_FILE);
  for (int k = 1; k <= changes; ++k) {
    SCOPED_TRACE(k);
    restore_files(start);
    sim.disk.crash_at(k);
    EXPECT_THROW(sysop(args), SimulatedCrash);
    sim.disk.crash_at(0);
    const std::string players = read_bytes(PLAYER_FILE);
    EXPECT_TRUE(players == old_players || players == new_players);
    const std::string standings = read_bytes(STANDINGS_FILE);
    EXPECT_TRUE(standings == start.at(STANDINGS_FILE) || standings == new_standings);
    reset_layers_under_test();
    const Run again = sysop(args);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(read_bytes(PLAYER_FILE), new_players);
  }
}

}  // namespace
}  // namespace qsotrak
