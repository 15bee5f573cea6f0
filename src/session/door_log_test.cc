// The door's log through whole runs on the simulated host: what each kind of
// run writes, from its start to its end with the exit code and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/door_log.h"
#include "platform/sim_files.h"
#include "records/data_files.h"
#include "records/shared_files.h"
#include "records/system_files.h"
#include "support/door_fixture.h"
#include "support/test_players.h"

namespace qsotrak {
namespace {

constexpr const char* STAMP = "12/22/26 00:00:00 [4242] ";

class DoorLogTest : public DoorTest {
 protected:
  // The events logged, without the stamp that begins every line.
  std::vector<std::string> events() const {
    std::vector<std::string> texts;
    if (!sim.log.empty()) {
      EXPECT_EQ(sim.log_name, "QSOTRAK.LOG");
    }
    for (const std::string& line : sim.log) {
      EXPECT_TRUE(line.starts_with(STAMP)) << line;
      texts.push_back(line.substr(std::string(STAMP).size()));
    }
    return texts;
  }
  std::string start_line(const char* caller = "JOHN SMITH") const {
    return "start: drop file " + dir + "/DORINFO1.DEF, caller " + caller + ", local console";
  }
};

TEST_F(DoorLogTest, EachRunLogsItsStartItsEventsAndItsEnd) {
  struct Case {
    const char* name;
    int minutes_left;
    bool refused;
    const char* keys;  // then nothing: the inactivity limit, when it comes to that
    bool caller_gone;
    int exit_code;
    std::vector<std::string> middle;  // between the start and the end
    std::string end;
  };
  const Case cases[] = {
      {"quit", 60, false, "x" "kb9xyz\r" "Q\r" "x", false, 0,
       {"registered JOHN SMITH as KB9XYZ"}, "end: exit 0, quit"},
      {"refused", 60, true, "xyz", false, 0, {}, "end: exit 0, refused"},
      {"idle", 60, false, "x", false, 99, {}, "end: exit 99, idle"},
      {"time limit", 2, false, "x", false, 99, {}, "end: exit 99, time limit"},
      {"hang-up", 60, false, "", true, 99, {}, "end: exit 99, hang-up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(PLAYER_FILE);
    std::remove(ALLOW_LIST_FILE);
    reset_door_globals();
    sim.log.clear();
    write_config();
    write_drop_file("JOHN", "SMITH", 0, 0, 1, c.minutes_left);
    if (c.refused) write_file(ALLOW_LIST_FILE, "");
    sim.set_caller_gone(c.caller_gone);
    sim.type_keys(c.keys);
    EXPECT_EQ(run_program({}), c.exit_code);
    std::vector<std::string> expected{start_line()};
    expected.insert(expected.end(), c.middle.begin(), c.middle.end());
    expected.push_back(c.end);
    EXPECT_EQ(events(), expected);
  }
}

TEST_F(DoorLogTest, ConfigurationErrorNamesTheFileThatCouldNotBeRead) {
  EXPECT_EQ(run_program({}), 1);
  write_config();
  EXPECT_EQ(run_program({"-d", "NODE7.DEF"}), 1);
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "end: exit 1, configuration error: cannot read QSOTRAK.CFG",
                          "end: exit 1, configuration error: cannot read the drop file NODE7.DEF",
                      }));
}

// A file error names the operation and the file that failed, and why.
TEST_F(DoorLogTest, FileErrorNamesTheOperationAndTheFile) {
  write_config();
  write_drop_file("JOHN", "SMITH");
  create_system_files();
  sim.disk.fail(FileOp::rename, 1, ENOSPC, STANDINGS_FILE);
  sim.type_keys("x" "kb9xyz\r" "Q\r" "x");
  EXPECT_EQ(run_program({}), 1);
  ASSERT_FALSE(events().empty());
  EXPECT_EQ(events().back(),
            "end: exit 1, file error: rename SYSTEM.TMP to SYSTEM.DAT: No space left on device");
}

TEST_F(DoorLogTest, DeletionIsARunOfItsOwn) {
  write_file(PLAYER_FILE, testing_players::image(testing_players::make_player("John", "Smith", "W1AW")));
  create_system_files();
  EXPECT_EQ(run_program({"John", "Smith"}), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "start: delete player John Smith",
                          "removed 1 record of John Smith from the player file",
                          "locked out John Smith",
                          "end: exit 0, deletion finished",
                      }));
}

// The count is the truth of what happened, nobody removed included; the
// terminal's lines stay the same either way.
TEST_F(DoorLogTest, DeletionSaysHowManyRecordsItRemoved) {
  using testing_players::make_player;
  const std::string records[] = {
      testing_players::images({make_player("Mary", "Jones", "KB9XYZ")}),
      testing_players::images({make_player("John", "Smith", "W1AW"),
                               make_player("Mary", "Jones", "KB9XYZ"),
                               make_player("JOHN", "SMITH", "W1AW")}),
  };
  const char* removed[] = {"removed 0 records of John Smith from the player file",
                           "removed 2 records of John Smith from the player file"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(removed[i]);
    sim.log.clear();
    write_file(PLAYER_FILE, records[i]);
    create_system_files();
    EXPECT_EQ(run_program({"John", "Smith"}), 0);
    ASSERT_EQ(events().size(), 4u);
    EXPECT_EQ(events()[1], removed[i]);
    EXPECT_NE(sim.console.find("\nDeleting user : John Smith\nUpdating files\n"
                               "Adding user to lockout file\n"),
              std::string::npos);
    sim.console.clear();
  }
}

// Nothing is written to the log while the competition lock is held, for a
// log that makes the door wait would keep every other node from the files:
// what happens under the lock is logged, in its order and with its time,
// once the lock is let go.
TEST_F(DoorLogTest, NothingIsLoggedWhileTheLockIsHeld) {
  {
    CompetitionLock outer(COULDNT_OPEN_UPPER);
    log_event("first");
    {
      CompetitionLock inner(COULDNT_OPEN_UPPER);
      sim.set_today(Date{12, 22, 2026, 1, 2, 3});
      log_event("second");
    }
    EXPECT_TRUE(sim.log.empty()) << "the outer lock is still held";
  }
  EXPECT_EQ(sim.log, (std::vector<std::string>{std::string(STAMP) + "first",
                                               "12/22/26 01:02:03 [4242] second"}));

  struct Run {
    const char* name;
    std::vector<std::string> args;
    const char* keys;
    std::string logged;  // among the events
  };
  const Run runs[] = {
      {"registration", {}, "x" "kb9xyz\r" "Q\r" "x", "registered JOHN SMITH as KB9XYZ"},
      {"refusal without a call sign", {}, "x" "\r" "xx", "no call sign given: locked out"},
      {"deletion", {"John", "Smith"}, "", "locked out John Smith"},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    std::remove(PLAYER_FILE);
    reset_door_globals();
    sim.log.clear();
    sim.log_writes_under_lock = 0;
    sim.set_today(Date{12, 22, 2026});
    write_config();
    write_drop_file("JOHN", "SMITH");
    create_system_files();
    write_file(PLAYER_FILE, testing_players::image(testing_players::make_player("John", "Smith", "W1AW")));
    if (r.args.empty()) std::remove(PLAYER_FILE);
    sim.type_keys(r.keys);
    EXPECT_EQ(run_program(r.args), 0);
    const std::vector<std::string> logged = events();
    EXPECT_NE(std::find(logged.begin(), logged.end(), r.logged), logged.end());
    EXPECT_GT(sim.disk.count(FileOp::lock), 0) << "the run took the lock";
    EXPECT_EQ(sim.log_writes_under_lock, 0);
  }
}

// Names come from the drop file and the caller: whatever bytes they hold,
// each event stays one line of text.
TEST_F(DoorLogTest, ControlBytesInANameDoNotBreakTheLine) {
  log_event("registered JO\r\nHN\x1b[2J SMITH");
  ASSERT_EQ(sim.log.size(), 1u);
  EXPECT_EQ(sim.log[0], std::string(STAMP) + "registered JO  HN [2J SMITH");
}

TEST_F(DoorLogTest, ALogThatCannotBeWrittenDoesNotStopTheDoor) {
  sim.log_fails = true;
  write_config();
  write_drop_file("JOHN", "SMITH");
  sim.type_keys("x" "kb9xyz\r" "Q\r" "x");
  EXPECT_EQ(run_program({}), 0);
  EXPECT_EQ(read_file(PLAYER_FILE).size(), PLAYER_RECORD_SIZE);
}

}  // namespace
}  // namespace qsotrak
