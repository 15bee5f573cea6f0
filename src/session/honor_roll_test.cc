// The winner announcement and the honor roll as the caller sees them: the
// door's output in local ANSI mode, drawn on a small ANSI terminal.
#include "session/honor_roll.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door/door_config.h"
#include "door/screens.h"
#include "door/serial_port.h"
#include "records/data_files.h"
#include "records/system_files.h"
#include "support/ansi_screen.h"
#include "support/program_fixture.h"

namespace qsotrak {
namespace {

using test::AnsiScreen;

// The raw bytes as sent: cursor to row 24, column 1, then bright white on black. Tests search the
// console output for this exact string, so a change of colour order or position in the prompt
// shows up here even if it would look the same.
const std::string PROMPT = "\x1b[24;1H\x1b[1;37;40mAny key to continue . . .";

// Half the spare columns, rounded down, with 1 as the floor: 29 in 80 leaves 51 and gives 25; 73
// in 74 leaves 1, whose half is 0, and gives 1. Lines longer than the width must also give 1, and
// SIZE_MAX checks that neither an unsigned subtraction nor a narrowing to int turns a huge length
// into a large column.
TEST(CentredColumn, HalfTheSpareColumnsNeverBelowOne) {
  struct Case {
    size_t length;
    int width;
    int column;
  } cases[] = {{29, 80, 25}, {0, 80, 40},  {78, 80, 1},  {80, 80, 1},        {82, 80, 1},
               {14, 74, 30}, {22, 74, 26}, {70, 74, 2},  {72, 74, 1},        {73, 74, 1},
               {74, 74, 1},  {82, 74, 1},  {21, 80, 29}, {SIZE_MAX, 80, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(centred_column(c.length, c.width), c.column) << c.length << " in " << c.width;
}

// Calls the two screens directly, without the session around them, against a known state: ANSI
// graphics, 900 seconds left, and a placeholder call in each category, so that a test stores just
// the leaders it is about.
class HonorRollTest : public ProgramTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    drop_file.graphics = 1;
    door_state.session_end_time = sim.now_seconds() + 900;
    // The last category takes its name from the configuration; the tests that expect RTTY on the
    // screen rely on this value.
    store_text(door_config.eighth_mode, "RTTY");
    for (int c = 0; c < CATEGORY_COUNT; ++c) store_text(standings.leader_call[c], "-----");
  }

  // Replays everything in sim.console from its start, so a test that shows several screens clears
  // the console between them. The fault text is evaluated only when the check fails, so front() is
  // not called on an empty list.
  AnsiScreen seen() const {
    AnsiScreen s;
    s.feed(sim.console);
    EXPECT_TRUE(s.faults.empty()) << s.faults.front();
    return s;
  }

  // Runs a screen with one key typed; it must take the key and return.
  AnsiScreen shown(void (*screen)()) {
    sim.type_keys("x");
    // -1 stands for a screen that returned by itself; an ended program gives its exit code
    // instead, as the 99 of the time-expired test.
    EXPECT_EQ(exit_code_of(screen), -1);
    EXPECT_EQ(sim.keys_pending(), 0u);
    EXPECT_NE(sim.console.find(PROMPT), std::string::npos);
    return seen();
  }
};

// A row of the screen built from texts at their columns.
std::string row_of(std::initializer_list<std::pair<int, std::string>> texts) {
  std::string row;
  for (const auto& [col, text] : texts) {
    // Pads with blanks up to the column before the text. The texts must come in rising columns
    // without overlap, because resize() would cut a longer row back. No blanks follow the last
    // text, which is the form row_text() is compared in.
    row.resize(col - 1, ' ');
    row += text;
  }
  return row;
}

TEST_F(HonorRollTest, WinnerAnnouncementCentredInItsColours) {
  store_text(winner.winner_name, "Joe Ham 9");
  store_text(winner.winner_call, "XX9TEST");
  store_text(winner.win_date, "12/22/26");
  // Category 16 is the one named by the configured eighth mode, hence "The RTTY competition" in
  // the third line.
  winner.win_category = 16;
  AnsiScreen s = shown(show_winner);

  EXPECT_FALSE(s.row_text(4).empty()) << "the heading of WINNER_SCREEN";
  // 19 characters before the name, 9 of name and the exclamation mark make 29, so the line starts
  // at (80 - 29) / 2 = 25.
  EXPECT_EQ(s.row_text(10), row_of({{25, "Congratulations to Joe Ham 9!"}}));
  const std::string second = "XX9TEST is the latest to achieve WAS in our competition.";
  EXPECT_EQ(s.row_text(12), row_of({{centred_column(second.size(), 80), second}}));
  const std::string third = "The RTTY competition has been reset and future contacts must";
  EXPECT_EQ(s.row_text(14), row_of({{centred_column(third.size(), 80), third}}));
  EXPECT_EQ(s.row_text(15), row_of({{25, "be dated ON or AFTER 12/22/26"}}));
  EXPECT_EQ(sim.console.find("SPECIAL"), std::string::npos);
  EXPECT_EQ(s.at(10, 25).fg, 37);
  EXPECT_TRUE(s.at(10, 25).bold);
  // The third line is 60 characters long and so starts at column 10; this looks at its first
  // letter, bright cyan where the first line is bright white.
  EXPECT_EQ(s.at(14, 10).fg, 36);
  EXPECT_TRUE(s.at(14, 10).bold);
  EXPECT_EQ(s.row_text(24), "") << "the prompt is erased after the key";
}

// With 19 characters before the name and one after it, a name of 60 fills all 80 columns from
// column 1, 8 give column 26 and 2 give column 29. The percent sign in the second name must come
// out as it is, which fails if stored text is ever used as a format string.
TEST_F(HonorRollTest, WinnerLinesOfEveryLength) {
  struct Case {
    const char* name;
    int16_t category;
    int first_column;
    const char* third_line;
  } cases[] = {
      {"A sixty character name that fills the whole first row: 60 ch", 4, 1,
       "The 20 Meter competition has been reset and future contacts must"},
      {"100% Ham", 0, 26, "The ALL competition has been reset and future contacts must"},
      {"Hy", 9, 29, "The CW competition has been reset and future contacts must"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.console.clear();
    store_text(winner.winner_name, c.name);
    winner.win_category = c.category;
    AnsiScreen s = shown(show_winner);
    std::string first = std::string("Congratulations to ") + c.name + "!";
    EXPECT_EQ(s.row_text(10), row_of({{c.first_column, first}}));
    std::string third = c.third_line;
    EXPECT_EQ(s.row_text(14), row_of({{centred_column(third.size(), 80), third}}));
  }
}

// Categories 1 to 8 stand at column 4 and 9 to 16 at column 49, both in rows 12 to 19, so category
// 8 is the last on the left and 9 the first on the right. Category 0 has no label of its own: its
// call follows the overall leader's name in row 10.
TEST_F(HonorRollTest, LeadersBesideTheirLabels) {
  store_text(standings.overall_leader, "Pat Q Operator");
  store_text(standings.leader_call[0], "XX1AAA");
  store_text(standings.leader_call[1], "XX1ABCDEFGHI");  // 12 characters: 10 shown
  standings.leader_count[1] = 12;
  store_text(standings.leader_call[9], "XX2CW");
  standings.leader_count[9] = 7;
  store_text(standings.leader_call[8], "XX8TEN");
  standings.leader_count[8] = 50;
  AnsiScreen s = shown(show_honor_roll);

  EXPECT_EQ(s.row_text(9), row_of({{30, "Overall Leader"}}));
  // 14 + 2 + 6 = 22 characters, centred in 74 columns and not in 80: (74 - 22) / 2 = 26.
  EXPECT_EQ(s.row_text(10), row_of({{26, "Pat Q Operator, XX1AAA"}}));
  EXPECT_EQ(s.row_text(12), row_of({{4, "80 Meters : XX1ABCDEFG [12]"},
                                    {49, "CW        : XX2CW      [7]"}}));
  EXPECT_EQ(s.row_text(13), row_of({{4, "40 Meters : -----      [0]"},
                                    {49, "SSB       : -----      [0]"}}));
  EXPECT_EQ(s.row_text(19), row_of({{4, "10 Meters : XX8TEN     [50]"},
                                    {49, "RTTY      : -----      [0]"}}));
  for (int r = 10; r <= 19; ++r) {
    if (r == 11) continue;
    // Calls start 12 columns after their label, at 16 on the left and 61 on the right; row 10 is
    // checked where its centred text begins.
    int col = r == 10 ? 26 : 16;
    EXPECT_EQ(s.at(r, col).fg, 36) << "row " << r;
    EXPECT_TRUE(s.at(r, col).bold) << "row " << r;
    if (r >= 12) {
      EXPECT_EQ(s.at(r, 61).fg, 36) << "row " << r;
    }
  }
  EXPECT_EQ(s.at(19, 49).fg, 37);
  EXPECT_TRUE(s.at(19, 49).bold);
}

// A member's caller leads as CALL@TAG: whole beside the band labels, and
// beside the mode labels up to column 80, the tag cut there. The counts of
// the others stay where they were.
TEST_F(HonorRollTest, MembersCallersLeadWithTheirTag) {
  // 19 characters. On the left they fit whole, ending with the count at column 39. On the right
  // columns 61 to 80 hold 20: " [50]" takes 5 and leaves 15 of the call, while " [7]" takes 4 and
  // leaves 16.
  store_text(standings.leader_call[1], "K1ABCDEFGH@ABCDEFGH");
  standings.leader_count[1] = 50;
  store_text(standings.leader_call[9], "K1ABCDEFGH@ABCDEFGH");
  standings.leader_count[9] = 50;
  store_text(standings.leader_call[2], "K1A@W1AW");
  standings.leader_count[2] = 5;
  store_text(standings.leader_call[10], "K1A@W1AW");
  standings.leader_count[10] = 5;
  store_text(standings.leader_call[11], "K1ABCDEFGH@ABCDEFGH");
  standings.leader_count[11] = 7;
  store_text(standings.leader_call[12], "K1ABCDEFG@W1AW");
  standings.leader_count[12] = 12;
  store_text(standings.leader_call[3], "K1\x1b[2J@W1AW");  // scrubbed as ever
  standings.leader_count[3] = 1;
  // Beside his name, which shows his tag, the overall leader's call alone.
  store_text(standings.overall_leader, "John Smith@W1AW");
  store_text(standings.leader_call[0], "K1A@W1AW");
  AnsiScreen s = shown(show_honor_roll);

  const std::string row_ten = s.row_text(10);
  EXPECT_EQ(row_ten.substr(row_ten.find_first_not_of(' ')), "John Smith@W1AW, K1A");
  EXPECT_EQ(s.row_text(12), row_of({{4, "80 Meters : K1ABCDEFGH@ABCDEFGH [50]"},
                                    {49, "CW        : K1ABCDEFGH@ABCD [50]"}}));
  EXPECT_EQ(s.row_text(13), row_of({{4, "40 Meters : K1A@W1AW   [5]"},
                                    {49, "SSB       : K1A@W1AW   [5]"}}));
  EXPECT_EQ(s.row_text(14), row_of({{4, "30 Meters : K1 [2J@W1AW [1]"},
                                    {49, "DIGITAL   : K1ABCDEFGH@ABCDE [7]"}}));
  EXPECT_EQ(s.row_text(15), row_of({{4, "20 Meters : -----      [0]"},
                                    {49, "SSTV      : K1ABCDEFG@W1AW [12]"}}));
  EXPECT_EQ(s.at(12, 80).ch, ']');
  // Both searches must land on the same clear-screen sequence, the screen's own; one let through
  // from the stored call would come later and part them.
  EXPECT_EQ(sim.console.find("\x1b[2J", 1), sim.console.rfind("\x1b[2J"));
}

// The label is a field of 10 characters before the colon: shorter names are padded, longer ones
// cut, and an empty name leaves 10 blanks rather than moving the colon.
TEST_F(HonorRollTest, EighthModeNameReplacesSpecial) {
  struct Case {
    const char* configured;
    const char* shown;
  } cases[] = {{"FT8", "FT8       :"}, {"PSK31-LONGER", "PSK31-LONG:"}, {"", "          :"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured);
    sim.console.clear();
    store_text(door_config.eighth_mode, c.configured);
    AnsiScreen s = shown(show_honor_roll);
    EXPECT_EQ(s.text(19, 49, 11), c.shown);
  }
}

TEST_F(HonorRollTest, NoOverallLeaderLeavesRowTenBlank) {
  // A call in category 0 without a leader's name must not bring up the line by itself.
  store_text(standings.leader_call[0], "XX1AAA");
  store_text(standings.leader_call[16], "XX6RTTY");
  standings.leader_count[16] = 3;
  AnsiScreen s = shown(show_honor_roll);
  EXPECT_EQ(s.row_text(10), "");
  EXPECT_EQ(s.text(19, 61, 14), "XX6RTTY    [3]");
  EXPECT_EQ(s.text(12, 16, 14), "-----      [0]");
}

TEST_F(HonorRollTest, LongestOverallLeaderLineFromColumnOne) {
  store_text(standings.overall_leader, std::string(60, 'N').c_str());
  store_text(standings.leader_call[0], "XX1ABCDEFGH");  // 60 + 2 + 11 = 73
  AnsiScreen s = shown(show_honor_roll);
  // The 73 characters leave one spare column of 74, whose half is 0, so the line starts at column
  // 1. The 11-character call is whole here, unlike those beside the labels, which are cut to 10
  // when they have no tag.
  EXPECT_EQ(s.row_text(10), std::string(60, 'N') + ", XX1ABCDEFGH");
}

// Names, call signs and the eighth mode's name come from files that a
// caller's typing or an old door may have filled; a control byte in them
// shows as a blank and reaches nobody's terminal.
TEST_F(HonorRollTest, ControlBytesInStoredTextsShowAsBlanks) {
  store_text(winner.winner_name, "Joe\x1b[2JHam");
  store_text(winner.winner_call, "XX9\x1b[5m");
  store_text(winner.win_date, "12/22/26\a");
  winner.win_category = 16;
  store_text(door_config.eighth_mode, "RT\x1b[HTY");
  AnsiScreen s = shown(show_winner);
  // One blank replaces the escape byte alone; the printable rest of the sequence stays as text, so
  // the length and the centring count it.
  EXPECT_EQ(s.row_text(10), row_of({{25, "Congratulations to Joe [2JHam!"}}));
  const std::string second = "XX9 [5m is the latest to achieve WAS in our competition.";
  EXPECT_EQ(s.row_text(12), row_of({{centred_column(second.size(), 80), second}}));
  const std::string third = "The RT [HTY competition has been reset and future contacts must";
  EXPECT_EQ(s.row_text(14), row_of({{centred_column(third.size(), 80), third}}));
  EXPECT_EQ(s.row_text(15), row_of({{25, "be dated ON or AFTER 12/22/26"}}));
  EXPECT_EQ(s.bells, 0);

  // Drops the winner screen's output, so that its own clearing is not counted in the last check.
  sim.console.clear();
  store_text(standings.overall_leader, "Evil\x1b[2J Op");
  store_text(standings.leader_call[0], "XX1\r\n");
  store_text(standings.leader_call[1], "XX2\x1b[1A");
  standings.leader_count[1] = 3;
  // DEL and 0xFF are blanked as well as the bytes below space; each keeps its place, so the call
  // appears one column further right.
  store_text(standings.leader_call[16], "\x7fXX3\xff");
  standings.leader_count[16] = 4;
  s = shown(show_honor_roll);
  const std::string leader = "Evil [2J Op, XX1  ";  // CR and LF as blanks
  // Read with text() over the exact 18 columns, because the two blanks at the end are part of what
  // is checked.
  EXPECT_EQ(s.text(10, centred_column(leader.size(), 74), 18), leader);
  EXPECT_EQ(s.text(12, 4, 26), "80 Meters : XX2 [1A    [3]");
  EXPECT_EQ(s.text(19, 49, 26), "RT [HTY   :  XX3       [4]");
  EXPECT_EQ(sim.console.find("\x1b[2J"), sim.console.rfind("\x1b[2J"))
      << "the honor roll's own clearing only";
}

TEST_F(HonorRollTest, TimeRunningOutAtEitherPromptEndsTheVisit) {
  save_system_files();  // the time-expired exit recomputes the standings
  for (void (*screen)() : {show_winner, show_honor_roll}) {
    sim.console.clear();
    // Set anew for each screen, since waiting out the first prompt moves the simulated clock on.
    door_state.session_end_time = sim.now_seconds() + 900;
    EXPECT_EQ(exit_code_of(screen), 99) << sim.errors;  // no key: the inactivity limit
    size_t prompt = sim.console.find(PROMPT);
    ASSERT_NE(prompt, std::string::npos);
    // Searched from the prompt onwards, so the time-expired screen must come after it.
    EXPECT_NE(sim.console.find(TIME_EXPIRED_SCREEN[0], prompt), std::string::npos);
  }
}

}  // namespace
}  // namespace qsotrak
