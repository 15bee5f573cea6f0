// The door's log as the real program writes it: QSOTRAK.LOG in the door's
// directory, one line an event with CR LF, for a visit, a refusal and a
// configuration error (the time running out is in the time-expired tests); and a log that cannot be written
// does not stop the door.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

class DoorLogTest : public VisitTest {
 protected:
  // The log's events, each line checked for its stamp and CR LF.
  std::vector<std::string> events() const {
    const std::string log = read_file("QSOTRAK.LOG");
    static const std::regex stamp(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d \[\d+\] )");
    std::vector<std::string> texts;
    size_t start = 0;
    for (size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::string line = log.substr(start, end - start);
      std::smatch m;
      EXPECT_TRUE(std::regex_search(line, m, stamp)) << line;
      texts.push_back(m.empty() ? line : line.substr(m.length(0)));
    }
    EXPECT_EQ(start, log.size()) << "every line ends with CR LF";
    return texts;
  }
  // QSOTRAK.CFG names the door's own directory, ".".
  static std::string start_line(const std::string& caller) {
    return "start: drop file ./DORINFO1.DEF, caller " + caller + ", local console";
  }
};

TEST_F(DoorLogTest, VisitOfANewCaller) {
  write_setup();
  start();
  new_caller_registers_and_quits("kb9xyz");
  EXPECT_EQ(events(), (std::vector<std::string>{start_line("JOHN SMITH"),
                                                "registered JOHN SMITH as KB9XYZ",
                                                "end: exit 0, quit"}));
}

TEST_F(DoorLogTest, RefusedCaller) {
  write_setup();
  write_file(ALLOW_LIST_FILE, "MARY JONES\r\n");
  DoorProcess& door = start();
  ASSERT_TRUE(at_title());
  door.send(" ");
  ASSERT_TRUE(at_key_prompt());
  door.send(" ");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally();
  EXPECT_EQ(events(), (std::vector<std::string>{start_line("JOHN SMITH"), "end: exit 0, refused"}));
}

TEST_F(DoorLogTest, ConfigurationError) {
  write_config();  // no drop file
  DoorProcess& door = start();
  EXPECT_EQ(door.wait_for_exit(), 1);
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "end: exit 1, configuration error: cannot read the drop file ./DORINFO1.DEF"}));
}

TEST_F(DoorLogTest, LogThatCannotBeWrittenDoesNotStopTheDoor) {
  write_setup();
  std::filesystem::create_directory(path("QSOTRAK.LOG"));
  start();
  new_caller_registers_and_quits("kb9xyz");
  EXPECT_EQ(read_players().size(), 1u);
}

}  // namespace
}  // namespace qsotrak::e2e
