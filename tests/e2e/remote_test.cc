// A caller on the line, as a Linux BBS hands him over: COM1 at 38400 in the
// drop file, his pseudo-terminal on the door's standard input and output,
// started with echo and output translation on. What reaches him byte for
// byte, how the visit ends, and the line given back as it was found.
#include <gtest/gtest.h>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

class RemoteCallerTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    Caller caller;
    caller.com = "COM1";
    caller.line = "38400 BAUD,N,8,1";
    write_setup(caller);
    PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
    john.band_select = 0x10;
    john.mode_select = 0x00;
    write_players({john});
    before_ = read_file(PLAYER_FILE);
    write_file(STANDINGS_FILE, SystemFile().bytes());
  }
  void with_winners_file() { write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0')); }

  DoorProcess& start_on_the_line() {
    DoorProcess& door = start();
    const termios& line = door.initial_line_settings();
    EXPECT_TRUE(line.c_lflag & ECHO);
    EXPECT_TRUE(line.c_lflag & ICANON);
    EXPECT_TRUE(line.c_oflag & OPOST);
    EXPECT_TRUE(line.c_oflag & ONLCR);
    return door;
  }
  std::string before_;
};

// Every LF on the line is followed by the CR the door adds, and nothing is
// translated on top of it.
::testing::AssertionResult cr_after_every_lf(const std::string& out) {
  size_t lfs = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\n') continue;
    ++lfs;
    if (i + 1 >= out.size() || out[i + 1] != '\r') {
      return ::testing::AssertionFailure() << "LF without CR after it at byte " << i;
    }
  }
  if (lfs == 0) return ::testing::AssertionFailure() << "no LF on the line";
  if (out.find("\r\r\n") != std::string::npos) return ::testing::AssertionFailure() << "CR CR LF on the line";
  return ::testing::AssertionSuccess();
}

TEST_F(RemoteCallerTest, WholeVisitOnTheLine) {
  with_winners_file();
  DoorProcess& door = start_on_the_line();
  ASSERT_TRUE(at_title());
  termios during = door.line_settings();
  EXPECT_FALSE(during.c_lflag & ECHO) << "the door takes the line raw";
  EXPECT_FALSE(during.c_lflag & ICANON);
  EXPECT_FALSE(during.c_iflag & IXON) << "XON and XOFF must reach the door";
  EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&door.initial_line_settings())) << "the speed is not touched";
  expect_text(11, 53, " v. 1.0");
  // Every out_printf carries the current colour: attribute, foreground, background.
  EXPECT_NE(door.output().find("\x1b[11;53H\x1b[1;36;40m v. 1.0"), std::string::npos);
  EXPECT_NE(door.output().find("\x1b[24;1H\x1b[1;37;40mAny key to continue . . ."), std::string::npos);

  door.send(" ");
  ASSERT_TRUE(at_board(false));
  // XOFF holds nothing back and XON is no key: the entry is TX.
  door.send("\x13t\x11x");
  ASSERT_TRUE(door.wait_for_prompt(BOARD_PROMPT, 21, 21, 43));
  EXPECT_NE(door.output().find("\x1b[1;33;40mt\x1b[1;33;40mx"), std::string::npos) << "echo in the prompt's colour";
  door.send("\r");
  ASSERT_TRUE(door.wait_until([&] { return door.screen().text_at(11, 62, 5) == "TEXAS"; }, "TEXAS marked"));
  expect_text(6, 38, " 1");
  ASSERT_TRUE(at_board(false));
  door.send("q\r");
  ASSERT_TRUE(at_honor_roll());
  door.send(" ");
  leaves_normally(false);

  EXPECT_TRUE(cr_after_every_lf(door.output()));
  EXPECT_TRUE(same_settings(door.initial_line_settings(), door.line_settings()));
  EXPECT_EQ(door.output().find("QSOTRAK v. 1.0"), std::string::npos) << "the banner is the sysop's, not the caller's";
  EXPECT_EQ(door.error_output(), "");
  auto players = read_players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].band_marks[TEXAS], 0x10);
}

TEST_F(RemoteCallerTest, ByteFromTheLineEndsTheVisit) {
  with_winners_file();
  DoorProcess& door = start_on_the_line();
  ASSERT_TRUE(at_title());
  door.send("\xff");
  leaves_by_time_expired(false);
  EXPECT_TRUE(cr_after_every_lf(door.output()));
  EXPECT_TRUE(same_settings(door.initial_line_settings(), door.line_settings()));
}

// A file error ends the run at once, without the door giving the line back
// itself; the line's settings are restored all the same.
TEST_F(RemoteCallerTest, FileErrorLeavesTheLineAsFound) {
  DoorProcess& door = start_on_the_line();  // no WINNERS.DAT
  EXPECT_EQ(door.wait_for_exit(), 1) << door.failure_context();
  EXPECT_EQ(door.error_output(), "\n\acouldn't open file\n\a");
  expect_text(3, 35, "Welcome to");
  EXPECT_TRUE(same_settings(door.initial_line_settings(), door.line_settings()));
}

// A caller without ANSI: clearing is a form feed, nothing is positioned and
// no colour is added, while the screens still go out as stored.
TEST_F(RemoteCallerTest, CallerWithoutAnsi) {
  Caller plain;
  plain.com = "COM1";
  plain.line = "38400 BAUD,N,8,1";
  plain.graphics = 0;
  write_drop_file(plain);
  with_winners_file();
  DoorProcess& door = start_on_the_line();
  ASSERT_TRUE(door.wait_for_text(ANY_KEY));
  const std::string& out = door.output();
  EXPECT_EQ(out.substr(0, 2), "\x0c\x1b") << "a form feed, then the title as stored";
  EXPECT_NE(out.find("\x1b[40m\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find(" v. 1.0Any key to continue . . ."), std::string::npos) << "no cursor moves, no colour";
  EXPECT_EQ(out.find("\x1b[11;53H"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[1;36;40m"), std::string::npos);
  expect_text(3, 35, "Welcome to", 36, true);
  door.send("\xff");
  leaves_by_time_expired(false);
}

TEST_F(RemoteCallerTest, HangUpEndsTheVisitAtOnce) {
  with_winners_file();
  DoorProcess& door = start_on_the_line();
  ASSERT_TRUE(at_title());
  door.send(" ");
  ASSERT_TRUE(at_board(false));
  door.send("TX\r");
  ASSERT_TRUE(door.wait_until([&] { return door.screen().text_at(11, 62, 5) == "TEXAS"; }, "TEXAS marked"));
  door.hang_up();
  // Nobody is left to read the time-expired screen, so the door does not
  // pause on it: it is back at the BBS within a second.
  EXPECT_EQ(door.wait_for_exit(1000), 99) << door.failure_context();
  EXPECT_EQ(read_file(PLAYER_FILE), before_) << "the marks of the visit are not saved";
}

}  // namespace
}  // namespace qsotrak::e2e
