// A caller on the line typing as common terminal programs send his keys
// (Backspace as DEL, Enter as CR LF), and names that an old player file
// holds with escape sequences in them, shown to the next caller.
#include <gtest/gtest.h>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

class CallerKeysTest : public VisitTest {
 protected:
  static Caller on_the_line() {
    Caller caller;
    caller.com = "COM1";
    caller.line = "38400 BAUD,N,8,1";
    return caller;
  }
};

// Enter as CR LF at the title leaves the winner announcement on the screen
// until the caller answers it; the call sign, corrected with DEL, is stored
// as he meant it, and the LF of each Enter answers nothing of its own.
TEST_F(CallerKeysTest, CallSignTypedWithDelAndCrLf) {
  write_setup(on_the_line());
  write_file(STANDINGS_FILE, SystemFile().bytes());
  write_file(WINNER_FILE, winner_file("Mary Jones", "W1ABC", "03/04/26", 4));
  DoorProcess& door = start();
  ASSERT_TRUE(at_title());
  door.send("\r\n");
  ASSERT_TRUE(door.wait_for_text("Congratulations to Mary Jones!", 10));
  ASSERT_TRUE(at_key_prompt()) << "the LF did not answer the winner's prompt";
  door.send("\r");
  door.send("\n");
  ASSERT_TRUE(door.wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
  door.send("k9xx\x7f\x7f");
  ASSERT_TRUE(door.wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 47));
  door.send("abc\x7f" "d");
  ASSERT_TRUE(door.wait_for_prompt("k9abd", 24, 24, 50));
  door.send("\r\n");
  ASSERT_TRUE(at_board(true));
  door.send("q\r\n");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally(false);

  auto players = read_players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(field(players[0].call_sign), "K9ABD");
  EXPECT_EQ(field(players[0].display_last), "Smith");
  EXPECT_FALSE(file_exists(LOCKOUT_LIST_FILE)) << "no Enter was taken for an empty call sign";
}

// An old player file whose names hold escape sequences: the board and the
// honor roll show them with each ESC as a blank, and the caller's screen is
// neither cleared nor has its cursor moved. The file stays as it was.
TEST_F(CallerKeysTest, EscapeSequencesInStoredNamesReachNoScreen) {
  write_setup(on_the_line());
  PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
  PlayerRecord mal = make_player("MAL", "ORY", "Mal\x1b[2J", "Ory", "W9\x1b[1;1H");
  mal.band_marks[TEXAS] = 0x10;  // 20 m
  write_players({john, mal});
  const std::string mal_record = read_file(PLAYER_FILE).substr(sizeof(PlayerRecord));
  write_file(STANDINGS_FILE, SystemFile()
                                 .player_count(2)
                                 .competitors(0, 1)
                                 .overall_leader("Mal\x1b[2J Ory")
                                 .leader(0, "W9\x1b[1;1H", 1)
                                 .bytes());
  write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));

  DoorProcess& door = start();
  ASSERT_TRUE(at_title());
  door.send(" ");
  ASSERT_TRUE(at_board(true));
  expect_text(4, 59, "W9 [1;1H");
  door.send("q\r");
  ASSERT_TRUE(at_honor_roll());
  const std::string leader = "Mal [2J Ory, W9 [1;1H";
  expect_text(10, (74 - cells(leader)) / 2, leader);
  expect_text(9, 30, "Overall Leader");
  expect_text(12, 4, "80 Meters :");
  expect_text(15, 4, "20 Meters : W9 [1;1H   [1]");
  door.send(" ");
  leaves_normally(false);

  EXPECT_EQ(door.output().find("Mal\x1b"), std::string::npos);
  EXPECT_EQ(door.output().find("W9\x1b"), std::string::npos);
  EXPECT_EQ(read_file(PLAYER_FILE).substr(sizeof(PlayerRecord)), mal_record);
}

}  // namespace
}  // namespace qsotrak::e2e
