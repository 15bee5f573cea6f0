// The sysop's command line through the real program: one or two names
// delete that player and lock him out; any other count of arguments is a
// door visit.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

struct Command {
  const char* name;
  std::vector<std::string> args;
  bool player_file;                // QSOTRAK.DAT with John, Mary and John again
  std::vector<std::string> left;   // first names left in QSOTRAK.DAT
  const char* lock_out;            // WASNOT.TXT afterwards, or null for none
  friend void PrintTo(const Command& c, std::ostream* os) { *os << c.name; }
};

class SysopCommandTest : public VisitTest, public ::testing::WithParamInterface<Command> {};

TEST_P(SysopCommandTest, DeletesAndLocksOut) {
  const Command& c = GetParam();
  write_file(STANDINGS_FILE, SystemFile().leader(0, "W1AW", 5).player_count(3).bytes());
  write_file(WINNER_FILE, winner_file("John Smith", "W1AW", "03/04/26", 4));
  if (c.player_file) {
    PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "W1AW");
    for (int s = 0; s < 5; ++s) john.band_marks[s] = 0x10;
    PlayerRecord mary = make_player("MARY", "JONES", "Mary", "Jones", "KB9XYZ");
    mary.mode_marks[TEXAS] = 0x80;
    PlayerRecord again = make_player("john", "smith", "John", "Smith", "W1AW");
    write_players({john, mary, again});
  }
  DoorProcess& door = start(c.args);
  EXPECT_EQ(door.wait_for_exit(), 0) << door.failure_context();
  EXPECT_TRUE(screen().find("QSOTRAK v. 1.0")) << "sign-off banner\n" << screen().dump();
  EXPECT_TRUE(same_settings(door.initial_line_settings(), door.line_settings()));
  EXPECT_EQ(door.error_output(), "");
  EXPECT_FALSE(file_exists(SCRATCH_FILE));
  EXPECT_EQ(read_file(WINNER_FILE), winner_file("John Smith", "W1AW", "03/04/26", 4)) << "a deleted winner stays";
  if (!c.player_file) {
    EXPECT_FALSE(screen().find("Deleting user")) << screen().dump();
    EXPECT_FALSE(file_exists(PLAYER_FILE));
    EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE));
    return;
  }
  std::string deleting = "Deleting user : " + c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
  int row = 0;
  ASSERT_TRUE(screen().find(deleting, &row)) << screen().dump();
  expect_text(row + 1, 1, "Updating files");
  expect_text(row + 2, 1, "Adding user to lockout file");
  std::vector<std::string> left;
  for (const auto& p : read_players()) left.push_back(field(p.first_name));
  EXPECT_EQ(left, c.left);
  EXPECT_EQ(read_file(LOCKOUT_LIST_FILE), c.lock_out);
  SystemFile sys = SystemFile::from_bytes(read_file(STANDINGS_FILE));
  EXPECT_EQ(sys.player_count(), static_cast<int>(c.left.size())) << "standings recomputed";
  EXPECT_EQ(sys.leader_call(9), "KB9XYZ");
  EXPECT_EQ(sys.leader_call(4), c.left.size() == 1 ? "-----" : "W1AW");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, SysopCommandTest,
    ::testing::Values(Command{"FirstAndLastName", {"John", "Smith"}, true, {"MARY"}, "John Smith\r\n"},
                      Command{"NameNotPresent", {"Bill", "Brown"}, true, {"JOHN", "MARY", "john"}, "Bill Brown\r\n"},
                      Command{"FirstNameAlone", {"Mary"}, true, {"JOHN", "MARY", "john"}, "Mary \r\n"},
                      Command{"NoPlayerFile", {"John", "Smith"}, false, {}, nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

// Three arguments are no names: the door starts, here without its set-up.
TEST_F(VisitTest, ThreeArgumentsStartTheDoor) {
  write_players({make_player("JOHN", "SMITH", "John", "Smith", "W1AW")});
  DoorProcess& door = start({"John", "Smith", "extra"});
  EXPECT_EQ(door.wait_for_exit(), 1);
  EXPECT_EQ(door.error_output(), "SysOp: There is a configuration error!Returning to BBS......");
  EXPECT_EQ(read_players().size(), 1u);
  EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE));
}

// Under a file size limit (ulimit -f) smaller than the new player file, the
// deletion meets a file error as on a full disk: exit code 1, the old file
// kept, and the log says why. The limit does not kill the program.
TEST_F(VisitTest, DeletionBeyondTheFileSizeLimitIsAFileError) {
  write_file(STANDINGS_FILE, SystemFile().player_count(20).bytes());
  write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  std::vector<PlayerRecord> players;
  for (int n = 0; n < 20; ++n) {
    const std::string number = std::to_string(n);
    players.push_back(make_player("PLAYER", std::string("Q").append(number), "Player", "Q",
                                  std::string("K").append(number)));
  }
  write_players(players);
  const std::string before = read_file(PLAYER_FILE);

  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit unlimited = limit;
  limit.rlim_cur = 2048;  // the log fits, the new player file does not
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  DoorProcess& door = start({"Player", "Q7"});
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);

  EXPECT_EQ(door.wait_for_exit(), 1) << door.failure_context();
  EXPECT_EQ(door.error_output(), "\n\aCouldn't open file\n\a");
  EXPECT_EQ(read_file(PLAYER_FILE), before);
  EXPECT_FALSE(file_exists(SCRATCH_FILE));
  EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE));
  const std::string log = read_file("QSOTRAK.LOG");
  EXPECT_NE(log.find("] end: exit 1, file error: "), std::string::npos) << log;
  EXPECT_NE(log.find("QSOTRAK.TMP: File too large\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace qsotrak::e2e
