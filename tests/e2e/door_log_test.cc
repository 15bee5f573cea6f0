// The door's log as the real program writes it: QSOTRAK.LOG in the door's
// directory, one line an event with CR LF, for a visit, a refusal and a
// configuration error (the time running out is in the time-expired tests); and a log that cannot be written
// does not stop the door.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Whether another process could take the door's lock now, as another node
// would: the door holds it only while it works on the files.
bool lock_is_free(const std::string& lock_file) {
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct flock whole{};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  const bool had = ::fcntl(fd, F_SETLK, &whole) == 0;
  ::close(fd);
  return had;
}

// A FIFO in the log's place, read by nobody or by a reader that leaves
// during the visit, is passed over: a registration and a deletion go on
// at once, and the lock is never kept waiting for the log.
TEST_F(DoorLogTest, FifoAsTheLogNeverHoldsUpTheDoor) {
  write_setup();
  ASSERT_EQ(::mkfifo(path("QSOTRAK.LOG").c_str(), 0666), 0);
  start();
  new_caller_registers_and_quits("kb9xyz");
  ASSERT_EQ(read_players().size(), 1u);

  write_drop_file(Caller{.first = "MARY", .last = "JONES"});
  const int reader = ::open(path("QSOTRAK.LOG").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  DoorProcess& door = start();
  ASSERT_TRUE(at_title());
  door.send(" ");
  ASSERT_TRUE(door.wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
  ::close(reader);  // the reader leaves
  door.send("k1abc\r");
  ASSERT_TRUE(at_board(true));
  EXPECT_TRUE(lock_is_free(path("QSOTRAK.LCK")));
  door.send("q\r");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally();
  ASSERT_EQ(read_players().size(), 2u);

  DoorProcess& deletion = start({"John", "Smith"});
  EXPECT_EQ(deletion.wait_for_exit(), 0) << deletion.failure_context();
  ASSERT_EQ(read_players().size(), 1u);
  EXPECT_EQ(field(read_players()[0].first_name), "MARY");
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), "John Smith\r\n");
  EXPECT_TRUE(lock_is_free(path("QSOTRAK.LCK")));
  struct stat st{};
  ASSERT_EQ(::stat(path("QSOTRAK.LOG").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it is";
}

}  // namespace
}  // namespace qsotrak::e2e
