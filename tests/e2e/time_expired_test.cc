// The end of the caller's time, reached at the door's prompts: the screen
// he sees, exit code 99, the standings recomputed and his marks not saved.
#include <gtest/gtest.h>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

// The time-expired exit as the caller sees it: the screen, exit code 99,
// the banner, and no change to his record.
class TimeExpiredTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    write_config();
    PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
    john.band_select = 0x10;
    john.mode_select = 0x00;
    write_players({john});
    before_ = read_file(PLAYER_FILE);
  }
  void expires() {
    leaves_by_time_expired();
    EXPECT_EQ(read_file(PLAYER_FILE), before_) << "the visit's record is not written";
    EXPECT_EQ(SystemFile::from_bytes(read_file(STANDINGS_FILE)).player_count(), 1) << "standings recomputed";
  }
  // A visit with a latest winner in `category`, past the title to the
  // winner's screen.
  DoorProcess& start_at_the_winner(int16_t category) {
    write_drop_file();
    write_file(WINNER_FILE, winner_file("Mary Jones", "W1ABC", "03/04/26", category));
    write_file(STANDINGS_FILE, SystemFile().bytes());
    DoorProcess& door = start();
    EXPECT_TRUE(at_title());
    door.send(" ");
    EXPECT_TRUE(door.wait_for_text("Congratulations to Mary Jones!", 10));
    return door;
  }
  std::string before_;
};

// Two minutes left on the BBS: the window is closed from the start, so the
// first key is taken and the next wait ends the visit.
TEST_F(TimeExpiredTest, TwoMinutesLeftClosesTheWindowAfterTheFirstKey) {
  Caller caller;
  caller.minutes = 2;
  write_drop_file(caller);
  DoorProcess& door = start();
  ASSERT_TRUE(at_title());
  door.send(" ");
  expires();
  const std::string log = read_file("QSOTRAK.LOG");
  EXPECT_TRUE(log.ends_with("end: exit 99, time limit\r\n")) << log;
}

// A byte 255 reads as the end of the time at whatever prompt it comes: in a
// typed line on the board, after the winner's prompt was passed.
TEST_F(TimeExpiredTest, ByteInATypedLineOnTheBoard) {
  DoorProcess& door = start_at_the_winner(4);
  ASSERT_TRUE(at_key_prompt());
  door.send(" ");
  ASSERT_TRUE(at_board(false));
  door.send("T\xffX");
  ASSERT_TRUE(door.wait_for_prompt(BOARD_PROMPT, 21, 21, 44)) << "the 255 is taken into the line";
  door.send("\r");
  expires();
}

// At the prompt under the latest winner.
TEST_F(TimeExpiredTest, ByteAtTheWinnersPrompt) {
  DoorProcess& door = start_at_the_winner(16);
  ASSERT_TRUE(at_key_prompt());
  door.send("\xff");
  expires();
  EXPECT_EQ(read_file(WINNER_FILE), winner_file("Mary Jones", "W1ABC", "03/04/26", 16));
}

// At the registration prompt of a new caller.
TEST_F(TimeExpiredTest, ByteAtTheRegistrationPrompt) {
  Caller mary;
  mary.first = "MARY";
  mary.last = "JONES";
  write_drop_file(mary);
  DoorProcess& door = start();
  ASSERT_TRUE(at_title());
  door.send(" ");
  ASSERT_TRUE(door.wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
  door.send("\xff\r");
  expires();
}

// At the access-denied prompt of a caller on both lists: the lock-out wins.
TEST_F(TimeExpiredTest, ByteAtTheAccessDeniedPrompt) {
  write_drop_file();
  write_file(ALLOW_LIST_FILE, "JOHN SMITH remark after a blank\r\n");
  write_file(LOCKOUT_LIST_FILE, "JOHN SMITH\r\n");
  DoorProcess& door = start();
  ASSERT_TRUE(at_title());
  door.send(" ");
  ASSERT_TRUE(door.wait_for_text("for access to this competition", 16));
  ASSERT_TRUE(at_key_prompt());
  door.send("\xff");
  expires();
}

// A caller who hangs up is gone at once: the visit ends by the time-expired
// exit without saving what he marked.
TEST_F(TimeExpiredTest, HangUpOnTheBoard) {
  write_drop_file();
  DoorProcess& door = start();
  ASSERT_TRUE(at_title());
  door.send(" ");
  ASSERT_TRUE(at_board(false));
  door.send("TX\r");
  ASSERT_TRUE(door.wait_for_text("TEXAS", 11));
  door.hang_up();
  EXPECT_EQ(door.wait_for_exit(), 99) << door.failure_context();
  EXPECT_EQ(read_file(PLAYER_FILE), before_) << "the marks of the visit are not saved";
}

// Before anyone has registered there is no player file to count: the
// standings are recomputed as empty and the exit is still the time-expired
// one.
TEST_F(VisitTest, TimeRunsOutBeforeAnyoneRegistered) {
  Caller caller;
  caller.minutes = 2;
  write_setup(caller);
  DoorProcess& door = start();
  ASSERT_TRUE(at_title());
  door.send(" ");
  leaves_by_time_expired();
  EXPECT_FALSE(file_exists(PLAYER_FILE));
  SystemFile sys = SystemFile::from_bytes(read_file(STANDINGS_FILE));
  EXPECT_EQ(sys.player_count(), 0);
  EXPECT_EQ(sys.leader_call(0), "-----");
}

}  // namespace
}  // namespace qsotrak::e2e
