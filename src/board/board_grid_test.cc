// The board's grid: each state's cell, and the board's frame as a caller
// sees it with every state at its cell, drawn on a small ANSI terminal,
// alone and over a board that is already drawn.
#include "board/board_grid.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "door/screens.h"
#include "support/ansi_screen.h"

namespace qsotrak {
namespace {

using test::AnsiScreen;

// The place in each state's name (from 1) of the second letter of its
// postal code, by StateIndex; the first is always the name's first letter.
constexpr int SECOND_BRIGHT[STATE_COUNT] = {
    2, 5, 4, 2, 2, 2, 11, 2, 2, 7,  6, 2, 2, 2, 4, 6, 8, 9, 5, 8,  2, 2, 3, 3, 5,
    4, 2, 3, 5, 5, 5, 5,  7, 7, 2, 2, 2, 12, 7, 7, 7, 3, 3, 2, 7, 8, 2, 6, 2, 2};

// A fixed text of the frame, with the row and column of its first character, both counted from 1.
struct Label {
  int row, col;
  const char* text;
};
const Label LABELS[] = {{4, 3, "Band / Mode :"}, {4, 29, "Competitors :"},
                        {4, 50, "Leader :"},     {6, 3, "Beginning Date :"},
                        {6, 29, "Worked :"},     {6, 45, "Need :"},
                        {6, 62, "Percent :"}};

// Worked out here and not through grid_cell, so the frame tests do not depend on that function.
int state_row(int i) { return 9 + i % 10; }
int state_col(int i) { return GRID_COLUMNS[i / 10]; }

// Gives a name the form it has in the frame: a letter stays capital only at the start or after a
// blank, so "NEW HAMPSHIRE" becomes "New Hampshire".
std::string mixed_case(const char* name) {
  std::string out = name;
  for (size_t k = 1; k < out.size(); ++k)
    if (out[k - 1] != ' ') out[k] = static_cast<char>(std::tolower(out[k]));
  return out;
}

void draw(AnsiScreen& screen) {
  // The table ends at its first empty string. The carriage return and line feed start each entry
  // at the left edge of the next row.
  for (ScreenTable t = BOARD_SCREEN; **t; ++t) screen.feed(std::string(*t) + "\r\n");
}

void expect_state_in_frame_form(const AnsiScreen& s, int i) {
  std::string name = mixed_case(STATE_NAMES[i]);
  SCOPED_TRACE(name);
  // A failed ASSERT leaves this helper only, so the caller's loop still goes on to the other
  // states.
  ASSERT_EQ(s.text(state_row(i), state_col(i), static_cast<int>(name.size())), name);
  for (int k = 1; k <= static_cast<int>(name.size()); ++k) {
    const auto& cell = s.at(state_row(i), state_col(i) + k - 1);
    EXPECT_EQ(cell.fg, 37) << "letter " << k;
    // The two letters of the postal code are bold and the others plain white. For Alaska, AK,
    // these are letters 1 and 5.
    EXPECT_EQ(cell.bold, k == 1 || k == SECOND_BRIGHT[i]) << "letter " << k;
  }
}

TEST(BoardGrid, CellsFillColumnByColumn) {
  struct Case {
    StateIndex state;
    int row, column;
  };
  // The cases sit on both sides of the column changes: 9 is the last row of the first column, 10
  // the top of the second. 32 gives row 9 + 2 and the fourth column, 45.
  const Case cases[] = {{0, 9, 3},   {9, 18, 3},   {10, 9, 17}, {19, 18, 17}, {20, 9, 29},
                        {32, 11, 45}, {39, 18, 45}, {40, 9, 62}, {49, 18, 62}};
  for (const Case& c : cases) {
    const GridCell cell = grid_cell(c.state);
    EXPECT_EQ(cell.row, c.row) << c.state;
    EXPECT_EQ(cell.column, c.column) << c.state;
  }
}

TEST(BoardScreen, ThreeBoxesInTheirColours) {
  AnsiScreen s;
  draw(s);
  struct Edge {
    int row;
    unsigned char left, fill, right;
    int fg;
  };
  const Edge edges[] = {{1, 0xDA, 0xC4, 0xBF, 31},  {3, 0xC3, 0xC4, 0xB4, 31},
                        {5, 0xC3, 0xC4, 0xB4, 31},  {7, 0xD4, 0xCD, 0xBE, 31},
                        {8, 0xD5, 0xCD, 0xB8, 32},  {19, 0xD4, 0xCD, 0xBE, 32},
                        {20, 0xD5, 0xCD, 0xB8, 33}, {22, 0xC0, 0xC4, 0xD9, 33}};
  for (const Edge& e : edges) {
    SCOPED_TRACE("row " + std::to_string(e.row));
    // A box is 76 columns wide: one corner or joint, 74 fill characters and the closing one.
    std::string expected = std::string(1, static_cast<char>(e.left)) +
                           std::string(74, static_cast<char>(e.fill)) +
                           std::string(1, static_cast<char>(e.right));
    EXPECT_EQ(s.row_text(e.row), expected);
    for (int c = 1; c <= 76; ++c) {
      ASSERT_EQ(s.at(e.row, c).fg, e.fg) << "col " << c;
      ASSERT_TRUE(s.at(e.row, c).bold) << "col " << c;
    }
  }
  // The rows between the edges, where only the side lines belong to the box; the colour changes
  // with the box, at rows 8 and 20.
  for (int r : {2, 4, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21}) {
    int fg = r < 8 ? 31 : r < 20 ? 32 : 33;
    for (int c : {1, 76}) {
      EXPECT_EQ(s.at(r, c).ch, 0xB3) << "row " << r << " col " << c;
      EXPECT_EQ(s.at(r, c).fg, fg) << "row " << r << " col " << c;
      EXPECT_TRUE(s.at(r, c).bold) << "row " << r << " col " << c;
    }
  }
  // Nothing may spill into the last four columns of the 80.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.text(r, 77, 4), "    ") << "row " << r;
}

TEST(BoardScreen, LabelsInBoldWhiteAndFooterInDarkGrey) {
  AnsiScreen s;
  draw(s);
  for (const Label& l : LABELS) {
    std::string text = l.text;
    EXPECT_EQ(s.text(l.row, l.col, static_cast<int>(text.size())), text);
    // The blank before a label shows that it starts exactly at its column and is not the tail of a
    // longer text.
    EXPECT_EQ(s.at(l.row, l.col - 1).ch, ' ') << text;
    for (size_t k = 0; k < text.size(); ++k) {
      EXPECT_EQ(s.at(l.row, l.col + static_cast<int>(k)).fg, 37) << text;
      EXPECT_TRUE(s.at(l.row, l.col + static_cast<int>(k)).bold) << text;
    }
  }
  std::string footer = s.row_text(23);
  // Offset 10 in the string is column 11 on the screen, the cell whose colour is checked below.
  EXPECT_EQ(footer.find_first_not_of(' '), 10u);
  EXPECT_NE(footer.find("QSOTRAK"), std::string::npos);
  EXPECT_NE(footer.find("2026"), std::string::npos);
  EXPECT_EQ(s.at(23, 11).fg, 30);
  EXPECT_TRUE(s.at(23, 11).bold);
}

TEST(BoardScreen, EveryStateAtItsCellWithItsPostalLettersBright) {
  AnsiScreen s;
  draw(s);
  for (int i = 0; i < STATE_COUNT; ++i) expect_state_in_frame_form(s, i);
}

// Drawn over a board, the frame writes its boxes, labels and names and
// nothing else: the title row, the value fields after the labels, the
// command row and everything outside keep what they showed.
TEST(BoardScreen, RedrawWritesOnlyBoxesLabelsAndNames) {
  // Drawn only to measure the footer: the length of its row text is the column of its last
  // character.
  AnsiScreen blank;
  draw(blank);
  const int footer_end = static_cast<int>(blank.row_text(23).size());

  // Marks the cells the frame may write. One extra row and column let it be indexed from 1 like
  // the screen.
  bool frame[26][81] = {};
  for (int r : {1, 3, 5, 7, 8, 19, 20, 22})
    for (int c = 1; c <= 76; ++c) frame[r][c] = true;
  for (int r = 1; r <= 22; ++r) frame[r][1] = frame[r][76] = true;
  for (const Label& l : LABELS)
    for (int k = 0; l.text[k]; ++k) frame[l.row][l.col + k] = true;
  // The blank inside a two-word name is marked too, because the frame writes it as part of the
  // name.
  for (int i = 0; i < STATE_COUNT; ++i)
    for (int k = 0; STATE_NAMES[i][k]; ++k) frame[state_row(i)][state_col(i) + k] = true;
  for (int c = 11; c <= footer_end; ++c) frame[23][c] = true;

  AnsiScreen s;
  // The filler stands for an older board. A blank written by the frame replaces it as well, so
  // stray blanks are caught along with stray characters.
  s.fill('#');
  draw(s);
  // The comparison works both ways: a marked cell must have lost the filler, and an unmarked one
  // must have kept it.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      EXPECT_EQ(s.at(r, c).ch == '#', !frame[r][c]) << "row " << r << " col " << c;
  // These ranges are given as plain numbers, so they hold even if the map above marks too much:
  // title row, command row, label, leader and percent fields.
  EXPECT_EQ(s.text(2, 2, 74), std::string(74, '#'));
  EXPECT_EQ(s.text(21, 2, 74), std::string(74, '#'));
  EXPECT_EQ(s.text(4, 17, 12), std::string(12, '#'));
  EXPECT_EQ(s.text(4, 59, 17), std::string(17, '#'));
  EXPECT_EQ(s.text(6, 72, 3), std::string(3, '#'));
}

TEST(BoardScreen, RedrawTurnsWorkedStatesBackToTheirFrameForm) {
  AnsiScreen s;
  draw(s);
  // Writes the names in bold green capitals, the way a worked state is shown; two of the three
  // contain a blank.
  for (int i : {28, 42, 47}) {  // NEW HAMPSHIRE, TEXAS, WEST VIRGINIA
    s.feed("\x1b[0;1;32m\x1b[" + std::to_string(state_row(i)) + ";" +
           std::to_string(state_col(i)) + "H" + STATE_NAMES[i]);
    // Makes sure the capitals are really on the screen first; otherwise the check after the redraw
    // would prove nothing.
    ASSERT_EQ(s.text(state_row(i), state_col(i), 5), std::string(STATE_NAMES[i], 5));
  }
  draw(s);
  for (int i : {28, 42, 47}) expect_state_in_frame_form(s, i);
  EXPECT_TRUE(s.faults.empty());
}

}  // namespace
}  // namespace qsotrak
