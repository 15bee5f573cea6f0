/*
 * Each fixture test puts its case into the global player record, standings or door configuration,
 * draws, then reads the console output back as a screen of rows, columns and colours. The draw
 * functions return nothing, so the checks look at that screen and at board_state. The globals have
 * to be filled before the draw, because drawing reads them at that moment. Most checks read a
 * field at its full width, so leftovers from an earlier value or from the frame would show up too.
 * The label test at the end needs none of this and calls its function directly.
 */
#include "board/board_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "records/data_files.h"
#include "door/screens.h"
#include "support/board_session.h"

namespace qsotrak {
namespace {

// ANSI foreground colour numbers.
constexpr int RED = 31, GREEN = 32, YELLOW = 33;

class BoardDisplayTest : public BoardVisitTest {
 protected:
  void SetUp() override {
    BoardVisitTest::SetUp();
    current_player = player("JOHN", "SMITH", "W1XYZ");
  }

  // Only stores the masks; category, label and counters follow at the next draw_board(). A single
  // band goes with mode 0 and a single mode with band 0, while 0xFF in both selects all.
  void select(BandMask band, ModeMask mode) {
    current_player.band_select = band;
    current_player.mode_select = mode;
  }

  // Texts longer than their field are cut by snprintf. Other categories keep their standings, so
  // one test can fill several before drawing.
  static void set_leader(Category c, const char* call, int16_t count, int32_t competitors,
                         const char* begin) {
    snprintf(standings.leader_call[c], sizeof standings.leader_call[c], "%s", call);
    standings.leader_count[c] = count;
    standings.competitors[c] = competitors;
    snprintf(standings.begin_date[c], sizeof standings.begin_date[c], "%s", begin);
  }
};

TEST_F(BoardDisplayTest, SingleCategoryShowsItsFieldsAndWorkedStates) {
  // 0x10 is 0x80 shifted right three times, which makes it category 4, the one whose standings are
  // set below.
  select(0x10, 0x00);
  current_player.band_marks[42] = 0x10;  // Texas on 20 m
  // The second bit must not hide the state: the selected band is still among its marks.
  current_player.band_marks[0] = 0x90;   // Alabama on 80 m and 20 m
  current_player.band_marks[49] = 0x80;  // Wyoming on 80 m only
  current_player.mode_marks[34] = 0x10;  // Ohio in SSTV only
  set_leader(4, "W1AW", 7, 12, "01/01/26");

  draw_board();

  // rfind with position 0 matches only at the very start. The fields are written over the frame,
  // so a frame sent after them would overwrite them.
  EXPECT_EQ(sim.console.rfind(BOARD_SCREEN[0], 0), 0u) << "the frame goes first";
  EXPECT_EQ(board_state.category, 4);
  EXPECT_EQ(board_state.worked, 2);
  EXPECT_FALSE(board_state.redraw);
  test::AnsiScreen s = screen();
  // Centring 24 characters gives column (78 - 24) / 2 = 27.
  EXPECT_EQ(s.text(2, 27, 24), TITLE);
  EXPECT_TRUE(s.colored(2, 27, 24, GREEN));
  EXPECT_EQ(s.text(4, 17, 12), "20 Meters   ");
  EXPECT_TRUE(s.colored(4, 17, 9, RED));
  EXPECT_EQ(s.text(4, 59, 17), "[7] W1AW         ");
  EXPECT_TRUE(s.colored(4, 59, 8, GREEN));
  EXPECT_EQ(s.text(4, 43, 7), "12     ");
  EXPECT_TRUE(s.colored(4, 43, 2, RED));
  EXPECT_EQ(s.text(6, 20, 8), "01/01/26");
  EXPECT_TRUE(s.colored(6, 20, 8, RED)) << "the configured beginning date shows red";
  EXPECT_EQ(s.text(6, 38, 2), " 2");
  // Only column 39 is checked for colour, as the one-digit count is padded with a blank in column
  // 38.
  EXPECT_TRUE(s.colored(6, 39, 1, YELLOW));
  EXPECT_EQ(s.text(6, 52, 2), "48");
  EXPECT_TRUE(s.colored(6, 52, 2, RED));
  EXPECT_EQ(s.text(6, 72, 3), "  4");
  EXPECT_TRUE(s.colored(6, 74, 1, GREEN));
  // Texas is index 42: row 9 + 42 % 10 = 11, and 42 / 10 = 4 picks the fifth column, 62.
  EXPECT_EQ(s.text(11, 62, 5), "TEXAS");
  EXPECT_TRUE(s.colored(11, 62, 5, GREEN));
  EXPECT_EQ(s.text(9, 3, 7), "ALABAMA");
  EXPECT_TRUE(s.colored(9, 3, 7, GREEN));
  EXPECT_NE(s.text(18, 62, 7), "WYOMING");
  EXPECT_NE(s.text(13, 45, 4), "OHIO");
}

TEST_F(BoardDisplayTest, AllCategoryCountsAnyMarkOnceAndShowsTheLeaderAlone) {
  select(0xFF, 0xFF);
  current_player.band_marks[5] = 0x10;
  current_player.mode_marks[5] = 0x80;  // Colorado twice, counted once
  current_player.mode_marks[6] = 0x01;  // Connecticut in the eighth mode
  set_leader(0, "K1ABC", 33, 3, "02/02/26");

  draw_board();

  EXPECT_EQ(board_state.category, 0);
  EXPECT_EQ(board_state.worked, 2);
  test::AnsiScreen s = screen();
  EXPECT_EQ(s.text(4, 17, 12), "All         ");
  // The count of 33 stays hidden, since category 0 prints the call without brackets.
  EXPECT_EQ(s.text(4, 59, 17), "K1ABC            ");
  EXPECT_EQ(s.text(4, 43, 7), "3      ");
  EXPECT_EQ(s.text(6, 20, 8), "02/02/26");
  EXPECT_TRUE(s.colored(6, 20, 8, YELLOW)) << "a date other than the configured one shows yellow";
  EXPECT_EQ(s.text(14, 3, 8), "COLORADO");
  EXPECT_EQ(s.text(15, 3, 11), "CONNECTICUT");
  EXPECT_EQ(s.text(6, 38, 2), " 2");
}

TEST_F(BoardDisplayTest, CountersAreRightAlignedAtBothEnds) {
  draw_counters(0);
  test::AnsiScreen none = screen();
  EXPECT_EQ(none.text(6, 38, 2) + "|" + none.text(6, 52, 2) + "|" + none.text(6, 72, 3),
            " 0|50|  0");
  // Without this the second screen would be built from both outputs.
  sim.console.clear();
  draw_counters(50);
  test::AnsiScreen all = screen();
  EXPECT_EQ(all.text(6, 38, 2) + "|" + all.text(6, 52, 2) + "|" + all.text(6, 72, 3),
            "50| 0|100");
}

TEST_F(BoardDisplayTest, ShorterValuesLeaveNothingOfLongerOnes) {
  // A ten-character call with a two-digit count is the longest untagged text here: 5 + 10 = 15 of
  // the 17 columns.
  set_leader(4, "WA1ZZZZZZZ", 12, 12345, "01/01/26");
  set_leader(16, "-----", 0, 7, "01/01/26");
  set_leader(0, "N0X", 50, 1, "01/01/26");

  select(0x10, 0x00);
  draw_board();
  EXPECT_EQ(screen().text(4, 59, 17), "[12] WA1ZZZZZZZ  ");

  // The console is deliberately kept between draws, so the longer values are still in the output
  // before the shorter ones.
  select(0x00, 0x01);
  draw_board();
  test::AnsiScreen s = screen();
  EXPECT_EQ(s.text(4, 17, 12), "RTTY        ");
  EXPECT_EQ(s.text(4, 43, 7), "7      ");
  EXPECT_EQ(s.text(4, 59, 17), "[0] -----        ");

  select(0xFF, 0xFF);
  draw_board();
  EXPECT_EQ(screen().text(4, 59, 17), "N0X              ");
}

// A member's caller leads as CALL@TAG in the leader's 17 columns: the call
// whole, the tag cut at the frame.
TEST_F(BoardDisplayTest, MembersCallersLeadWithTheirTagCutAtTheFrame) {
  // The count takes its columns first and the call with its tag gets the rest: "[50] " leaves 12,
  // "[7] " leaves 13, and category 0, without a count, has all 17.
  struct Case {
    BandMask band;
    ModeMask mode;
    Category category;
    const char* call;
    int16_t count;
    const char* shown;
  } cases[] = {
      {0x10, 0x00, 4, "K1ABCDEFGH@ABCDEFGH", 50, "[50] K1ABCDEFGH@A"},
      {0x10, 0x00, 4, "K1ABCDEFGH@ABCDEFGH", 7, "[7] K1ABCDEFGH@AB"},
      {0x00, 0x01, 16, "K1ABCDEFG@W1AW", 12, "[12] K1ABCDEFG@W1"},
      {0x10, 0x00, 4, "K1A@W1AW", 5, "[5] K1A@W1AW     "},
      {0xFF, 0xFF, 0, "K1ABCDEFGH@ABCDEFGH", 33, "K1ABCDEFGH@ABCDEF"},
      {0xFF, 0xFF, 0, "K1A@W1AW", 33, "K1A@W1AW         "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " in " + std::to_string(c.category));
    sim.console.clear();
    set_leader(c.category, c.call, c.count, 2, "01/01/26");
    select(c.band, c.mode);
    draw_board();
    test::AnsiScreen s = screen();
    EXPECT_EQ(s.text(4, 59, 17), c.shown);
    // The trailing blanks must be green as well, which holds only if the colour is set before the
    // field is cleared.
    EXPECT_TRUE(s.colored(4, 59, 17, GREEN));
    EXPECT_EQ(s.text(4, 50, 8), "Leader :");
    EXPECT_EQ(s.text(4, 76, 1), "\xB3") << "the frame's right side";
  }
}

TEST_F(BoardDisplayTest, TitleIsCentredAndWrittenLiterally) {
  struct Case {
    int length;
    int column;
  };
  // Odd lengths round down: (78 - 21) / 2 = 28. At 77 the formula would give column 0, so the
  // title starts at 1 from there on.
  for (Case c : {Case{20, 29}, Case{21, 28}, Case{74, 2}, Case{76, 1}, Case{77, 1},
                 Case{79, 1}}) {
    // The prefix is 11 characters long, hence the subtraction. Its percent signs would be taken as
    // conversions if the title were ever passed as the format itself.
    std::string title = "100% %s %n " + std::string(static_cast<size_t>(c.length) - 11, 'x');
    snprintf(door_config.board_title, sizeof door_config.board_title, "%s", title.c_str());
    sim.console.clear();
    draw_board();
    test::AnsiScreen s = screen();
    EXPECT_EQ(s.text(2, c.column, c.length), title) << "length " << c.length;
  }
}

// The title and the eighth mode's name from QSOTRAK.CFG, the leaders and
// dates from SYSTEM.DAT: a control byte in any of them shows as a blank.
TEST_F(BoardDisplayTest, ControlBytesInStoredTextsShowAsBlanks) {
  snprintf(door_config.board_title, sizeof door_config.board_title, "%s", "Our\x1b[2J\aBBS");
  snprintf(door_config.eighth_mode, sizeof door_config.eighth_mode, "%s", "RT\x1b[1mTY");
  set_leader(16, "XX1\x1b[H", 9, 2, "01/\x1b[5m");
  set_leader(0, "\x1b[31mXX2", 20, 3, "01/01/26");
  select(0x00, 0x01);
  draw_board();
  test::AnsiScreen s = screen();
  // Each control byte becomes one blank, so the length stays 11 and the column is (78 - 11) / 2 =
  // 33.
  EXPECT_EQ(s.text(2, 33, 11), "Our [2J BBS");
  EXPECT_EQ(s.text(4, 17, 12), "RT [1mTY    ");
  EXPECT_EQ(s.text(4, 59, 17), "[9] XX1 [H       ");
  EXPECT_EQ(s.text(6, 20, 8), "01/ [5m ");
  EXPECT_EQ(s.bells, 0);

  select(0xFF, 0xFF);
  draw_board();
  EXPECT_EQ(screen().text(4, 59, 17), " [31mXX2         ");
  // Searches the raw output of both draws, since an escape sequence that got through would be
  // acted on and not appear as text.
  EXPECT_EQ(sim.console.find("\x1b[2J"), std::string::npos);
}

TEST(BoardLabel, NamesEverySelectionAndNoneForOthers) {
  DoorConfig config{};
  snprintf(config.eighth_mode, sizeof config.eighth_mode, "%s", "OLIVIA-8/5");
  struct Case {
    BandMask band;
    ModeMask mode;
    const char* label;
  };
  // The band decides whenever it is not 0, so 0xFF with 0xFF is named by the band and 0 with 0xFF
  // by the mode. The last row holds masks of two bits and the empty selection, which have no
  // label.
  const Case cases[] = {
      {0xFF, 0xFF, "All"},   {0x80, 0, "80 Meters"}, {0x40, 0, "40 Meters"},
      {0x20, 0, "30 Meters"}, {0x10, 0, "20 Meters"}, {0x08, 0, "17 Meters"},
      {0x04, 0, "15 Meters"}, {0x02, 0, "12 Meters"}, {0x01, 0, "10 Meters"},
      {0, 0x80, "CW"},       {0, 0x40, "SSB"},       {0, 0x20, "Digital"},
      {0, 0x10, "SSTV"},     {0, 0x08, "QRP"},       {0, 0x04, "YL"},
      {0, 0x02, "OSCAR"},    {0, 0x01, "OLIVIA-8/5"}, {0, 0xFF, "All"},
      {0x03, 0, nullptr},    {0, 0x81, nullptr},     {0, 0, nullptr},
  };
  for (const Case& c : cases) {
    const char* got = board_label(c.band, c.mode, config);
    if (c.label == nullptr) {
      // The masks are uint8_t and would print as characters without the int conversion.
      EXPECT_EQ(got, nullptr) << int(c.band) << "/" << int(c.mode);
    } else {
      ASSERT_NE(got, nullptr) << int(c.band) << "/" << int(c.mode);
      EXPECT_STREQ(got, c.label);
    }
  }
}

}  // namespace
}  // namespace qsotrak
