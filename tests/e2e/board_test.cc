// The board through the real program: its fields as the caller sees them
// while he changes category and marks and unmarks states, the demo visit
// that a newcomer makes, and the win of a category.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "visit_fixture.h"

namespace qsotrak::e2e {
namespace {

class BoardTest : public VisitTest {
 protected:
  // Title, then the board with the prompt of category 0 or of a single one.
  void to_board(bool all) {
    ASSERT_TRUE(at_title());
    door_->send(" ");
    ASSERT_TRUE(at_board(all));
  }
  // A band from the band menu: B, then the menu's key.
  void choose_band(char key, bool all_after) {
    door_->send("B\r");
    ASSERT_TRUE(door_->wait_for_prompt(BAND_MENU, 21, 21, 3 + static_cast<int>(std::strlen(BAND_MENU))));
    EXPECT_EQ(screen().fg(21, 3), 32);
    door_->send(std::string(1, key));
    ASSERT_TRUE(at_board(all_after));
  }
  // Leaves by Q, the honor roll and the goodbye, exit code 0.
  void quit() {
    door_->send("Q\r");
    ASSERT_TRUE(at_honor_roll());
    door_->send(" ");
    leaves_normally();
  }
  // Worked, need and percent, each right-aligned in its columns.
  void expect_counters(const char* worked, const char* need, const char* percent) {
    expect_text(6, 38, worked, 33, true);
    expect_text(6, 52, need, 31, true);
    expect_text(6, 72, percent, 32, true);
  }
};

TEST_F(BoardTest, FieldsAsTheCallerChangesCategoryAndMarks) {
  write_setup();
  std::vector<PlayerRecord> players;
  PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
  john.band_marks[TEXAS] = 0x10;  // 20 m
  john.mode_marks[OHIO] = 0x80;   // CW
  players.push_back(john);
  for (int i = 0; i < 11; ++i) players.push_back(make_player("P", std::to_string(i), "P", "X", "W1A" + std::to_string(i)));
  write_players(players);
  write_file(STANDINGS_FILE, SystemFile()
                                 .player_count(12)
                                 .competitors(0, 12)
                                 .overall_leader("Alice Able")
                                 .leader(0, "W1AAA", 3)
                                 .competitors(4, 1)
                                 .leader(4, "W1AAA", 3)
                                 .begin_date(4, "05/06/26")
                                 .bytes());
  write_file(WINNER_FILE, std::string(WINNER_BLOCK_SIZE, '\0'));
  start();
  to_board(true);

  // The frame: boxes, labels and the title.
  expect_text(1, 1, "┌──", 31, true);
  expect_text(1, 76, "┐", 31, true);
  expect_text(8, 1, "╒═", 32, true);
  expect_text(20, 1, "╒═", 33, true);
  expect_text(22, 76, "┘", 33, true);
  expect_text(2, 27, "Test BBS WAS Competition", 32, true);
  for (auto [row, col, label] : {std::tuple{4, 3, "Band / Mode :"}, {4, 29, "Competitors :"}, {4, 50, "Leader :"},
                                 {6, 3, "Beginning Date :"}, {6, 29, "Worked :"}, {6, 45, "Need :"},
                                 {6, 62, "Percent :"}}) {
    expect_text(row, col, label, 37, true);
  }

  // Category 0: the overall leader without a count, every player counted.
  expect_text(4, 17, "All         ", 31, true);
  expect_text(4, 43, "12     ", 31, true);
  expect_text(4, 59, pad("W1AAA", 17), 32, true);
  expect_text(6, 20, "01/01/26", 31, true);  // the configured date: red
  expect_counters(" 2", "48", "  4");
  expect_text(11, 62, "TEXAS", 32, true);
  expect_text(13, 45, "OHIO", 32, true);
  expect_text(9, 3, "Alabama", 37, true);
  EXPECT_TRUE(screen().bold(9, 4));
  EXPECT_FALSE(screen().bold(9, 5)) << "only the code's letters are bright";

  // 20 m: the leader with his count, one competitor, a date of its own.
  choose_band('4', false);
  expect_text(4, 17, "20 Meters   ", 31, true);
  expect_text(4, 43, "1      ", 31, true);
  expect_text(4, 59, pad("[3] W1AAA", 17), 32, true);
  expect_text(6, 20, "05/06/26", 33, true);  // restarted: yellow
  expect_counters(" 1", "49", "  2");
  expect_text(11, 62, "TEXAS", 32, true);
  expect_text(13, 45, "O", 37, true);
  expect_text(13, 46, "h", 37, true);
  expect_text(13, 47, "io", 37, false);

  // Marking by name beginning, in either case.
  door_->send("ohio\r");
  ASSERT_TRUE(door_->wait_until([&] { return screen().text_at(13, 45, 4) == "OHIO"; }, "OHIO marked"));
  expect_text(13, 45, "OHIO", 32, true);
  expect_counters(" 2", "48", "  4");
  ASSERT_TRUE(at_board(false));

  // Unmarking by postal code: the redraw shows the frame's form again.
  door_->send("TX\r");
  ASSERT_TRUE(door_->wait_until([&] { return screen().text_at(11, 62, 5) == "Texas"; }, "Texas unmarked"));
  ASSERT_TRUE(at_board(false));
  expect_text(11, 62, "T", 37, true);
  expect_text(11, 63, "e", 37, false);
  expect_text(11, 64, "x", 37, true);
  expect_counters(" 1", "49", "  2");

  // Back to category 0: nothing of the longer values stays.
  choose_band('9', true);
  expect_text(4, 17, "All         ", 31, true);
  expect_text(4, 43, "12     ", 31, true);
  expect_text(4, 59, pad("W1AAA", 17), 32, true);
  expect_counters(" 1", "49", "  2");  // Ohio on 20 m and in CW counts once
  quit();

  auto saved = read_players();
  ASSERT_EQ(saved.size(), 12u);
  EXPECT_EQ(saved[0].band_marks[TEXAS], 0);
  EXPECT_EQ(saved[0].band_marks[OHIO], 0x10);
  EXPECT_EQ(saved[0].mode_marks[OHIO], 0x80);
  EXPECT_EQ(saved[0].band_select, 0xFF);
  EXPECT_EQ(saved[0].mode_select, 0xFF);
}

// Errors show on the prompt line in the colour of what was asked, with the
// bell, and leave the selection as it was.
TEST_F(BoardTest, MenuAndStateErrors) {
  write_setup();
  PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
  john.band_select = 0x10;
  john.mode_select = 0x00;
  write_players({john});
  const std::string before = read_file(PLAYER_FILE);
  start();
  to_board(false);
  door_->send("m\r");
  const std::string mode_menu = "[1] CW [2] SSB [3] DIGI [4] SSTV [5] QRP [6] YL [7] OSCAR [8] RTTY";
  ASSERT_TRUE(door_->wait_for_prompt(mode_menu, 21, 21, 3 + cells(mode_menu)));
  door_->send("9");
  ASSERT_TRUE(door_->wait_for_text("Not a valid choice!", 21));
  expect_text(21, 3, "Not a valid choice!", 32, true);
  EXPECT_NE(door_->output().find("\aNot a valid choice!"), std::string::npos);
  ASSERT_TRUE(at_board(false));
  expect_text(4, 17, "20 Meters   ");
  door_->send("io\r");
  ASSERT_TRUE(door_->wait_for_text("Not a valid State!", 21));
  expect_text(21, 3, "Not a valid State!", 33, true);
  ASSERT_TRUE(at_board(false));
  quit();
  EXPECT_EQ(read_file(PLAYER_FILE), before);
}

// The visit of the README's demo, from the sample configuration and drop
// file that the demo starts with, and the next one.
TEST_F(BoardTest, DemoVisitAndTheNextOne) {
  use_samples();
  start();
  ASSERT_TRUE(at_title());
  door_->send(" ");
  ASSERT_TRUE(door_->wait_for_prompt(CALLSIGN_PROMPT, 24, 24, 45));
  door_->send("kb9xyz\r");
  ASSERT_TRUE(at_board(true));
  expect_text(4, 43, "0      ", 31, true);  // the standings as loaded before he registered
  expect_text(4, 59, pad("-----", 17), 32, true);
  choose_band('4', false);
  expect_text(4, 59, pad("[0] -----", 17), 32, true);
  expect_text(4, 43, "0      ", 31, true);
  expect_counters(" 0", "50", "  0");
  door_->send("TX\r");
  ASSERT_TRUE(door_->wait_until([&] { return screen().text_at(11, 62, 5) == "TEXAS"; }, "TEXAS marked"));
  ASSERT_TRUE(at_board(false));
  door_->send("OHIO\r");
  ASSERT_TRUE(door_->wait_until([&] { return screen().text_at(13, 45, 4) == "OHIO"; }, "OHIO marked"));
  expect_counters(" 2", "48", "  4");
  door_->send("TX\r");
  ASSERT_TRUE(door_->wait_until([&] { return screen().text_at(11, 62, 5) == "Texas"; }, "Texas unmarked"));
  ASSERT_TRUE(at_board(false));
  expect_counters(" 1", "49", "  2");

  door_->send("Q\r");
  ASSERT_TRUE(at_honor_roll());
  expect_text(10, 27, "Demo Caller, KB9XYZ", 36, true);
  expect_text(15, 16, "KB9XYZ     [1]", 36, true);
  expect_text(12, 16, "-----      [0]", 36, true);
  door_->send(" ");
  leaves_normally();
  ASSERT_FALSE(door_->running());

  // The next visit opens on his 20 m board with his marks.
  start();
  to_board(false);
  expect_text(4, 17, "20 Meters   ", 31, true);
  expect_text(4, 43, "1      ", 31, true);
  expect_text(4, 59, pad("[1] KB9XYZ", 17), 32, true);
  expect_text(13, 45, "OHIO", 32, true);
  expect_text(11, 63, "e", 37, false);
  expect_counters(" 1", "49", "  2");
  quit();
  auto players = read_players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(field(players[0].first_name), "DEMO");
  EXPECT_EQ(players[0].band_marks[OHIO], 0x10);
  EXPECT_EQ(players[0].band_marks[TEXAS], 0);
  EXPECT_EQ(players[0].band_select, 0x10);
  EXPECT_EQ(players[0].mode_select, 0x00);
}

// The 50th state on 20 m, confirmed: the honor roll counts it, the winner is
// written, and 20 m starts again for everybody from today.
TEST_F(BoardTest, FiftiethStateWinsTheCategory) {
  write_setup();
  PlayerRecord john = make_player("JOHN", "SMITH", "John", "Smith", "KB9XYZ");
  john.band_select = 0x10;
  john.mode_select = 0x00;
  for (int s = 0; s < STATE_COUNT; ++s) john.band_marks[s] = s == TEXAS ? 0x80 : 0x90;
  john.mode_marks[0] = 0x80;
  PlayerRecord mary = make_player("MARY", "JONES", "Mary", "Jones", "W1ABC");
  mary.band_marks[3] = 0x11;
  write_players({john, mary});
  start();
  to_board(false);
  expect_counters("49", " 1", " 98");
  door_->send("texas\r");
  ASSERT_TRUE(door_->wait_for_prompt("Is this correct? (Y/n) ", 12, 12, 53));
  expect_text(10, 12, "You have just entered your 50th state for this category!", 33, true);
  door_->send("y");
  ASSERT_TRUE(at_honor_roll());
  expect_text(15, 16, "KB9XYZ     [50]", 36, true);
  door_->send(" ");
  leaves_normally();
  ASSERT_FALSE(door_->running());

  char today[40];
  std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  std::snprintf(today, sizeof today, "%02d/%02d/%02d", t->tm_mon + 1, t->tm_mday, t->tm_year % 100);
  EXPECT_EQ(read_file(WINNER_FILE), winner_file("John Smith", "KB9XYZ", today, 4));
  SystemFile sys = SystemFile::from_bytes(read_file(STANDINGS_FILE));
  EXPECT_EQ(sys.begin_date(4), today);
  EXPECT_EQ(sys.begin_date(2), "01/01/26");
  auto players = read_players();
  ASSERT_EQ(players.size(), 2u);
  for (int s = 0; s < STATE_COUNT; ++s) {
    EXPECT_EQ(players[0].band_marks[s], 0x80) << "state " << s;
  }
  EXPECT_EQ(players[0].mode_marks[0], 0x80);
  EXPECT_EQ(players[1].band_marks[3], 0x01);
}

}  // namespace
}  // namespace qsotrak::e2e
