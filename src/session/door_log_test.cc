// The door's log through whole runs on the simulated host: what each kind of
// run writes, from its start to its end with the exit code and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_log.h"
#include "platform/sim_files.h"
#include "records/data_files.h"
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

// A socket named on the command line is the caller's line whatever the
// drop file says; one that is not open is the configuration error.
TEST_F(DoorLogTest, TheLogNamesASocketHandedOverAndOneThatIsNotOpen) {
  write_config();
  write_drop_file("JOHN", "SMITH");
  sim.set_caller_gone(true);
  EXPECT_EQ(run_program({"--socket", "7"}), 99);
  sim.descriptor_open = false;
  EXPECT_EQ(run_program({"--socket", "9"}), 1);
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "start: drop file " + dir + "/DORINFO1.DEF, caller JOHN SMITH, telnet socket 7",
                          "end: exit 99, hang-up",
                          "end: exit 1, configuration error: the caller's line, descriptor 9, is not open",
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
                          "deleted John Smith from the player file",
                          "locked out John Smith",
                          "end: exit 0, deletion finished",
                      }));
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
