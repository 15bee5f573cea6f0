// The caller's terminal on hand-made byte streams, without the door: it must
// read them as ANSI.SYS does, or every end-to-end check reads a wrong screen.
#include "terminal.h"

#include <gtest/gtest.h>

namespace qsotrak::e2e {
namespace {

TEST(TerminalTest, HighBytesAreCodePage437) {
  Terminal t;
  // Box corners and lines, and bytes that a VT100 would take for C1
  // controls (0x9B is its CSI) or strip to 7 bits.
  t.feed("\x1b[3;5H\xDA\xC4\xBF\xB3\xC3\xB4\xCD\xD5\xB8\xD4\xBE\xC0\xD9");
  t.feed("\x1b[4;1H\x9B\x80\x81\xBA\xC9\xDB\xE1\xFF!");
  EXPECT_EQ(t.text_at(3, 5, 13), "┌─┐│├┤═╒╕╘╛└┘");
  EXPECT_EQ(t.text_at(4, 1, 9), "¢Çü║╔█ß\u00A0!");
  EXPECT_EQ(t.cursor_row(), 4);
  EXPECT_EQ(t.cursor_col(), 10);
}

// A terminal set to UTF-8 takes the characters as they come, split across
// reads too, and shows code page 437 bytes as no box.
TEST(TerminalTest, AUtf8TerminalReadsUtf8) {
  Terminal t;
  t.set_utf8(true);
  t.feed("\x1b[3;5H┌─\xe2\x94");
  t.feed("\x90é");
  EXPECT_EQ(t.text_at(3, 5, 4), "┌─┐é");
  t.feed("\x1b[4;1H\xDA\xC4");
  EXPECT_NE(t.text_at(4, 1, 1), "┌");
}

TEST(TerminalTest, EraseDisplayAndFormFeedHomeTheCursor) {
  Terminal t;
  t.feed("\x1b[10;10Hold text\x1b[40m\x1b[2JX");
  EXPECT_EQ(t.text_at(1, 1, 2), "X ");
  EXPECT_EQ(t.text_at(10, 10, 8), "        ");

  t.feed("\x1b[12;30Hmore\x0cY");
  EXPECT_EQ(t.text_at(1, 1, 2), "Y ");
  EXPECT_EQ(t.text_at(12, 30, 4), "    ");
  EXPECT_EQ(t.cursor_row(), 1);
  EXPECT_EQ(t.cursor_col(), 2);
}

// A screen row stored in two lines: the CR LF between them is undone by
// restoring the position, and the colour set in between stays in force.
TEST(TerminalTest, SaveAndRestoreKeepOnlyThePosition) {
  Terminal t;
  t.feed("\x1b[5;3H\x1b[0;1;31mLeft\x1b[s\r\n\x1b[u\x1b[32mRight\r\n");
  EXPECT_EQ(t.text_at(5, 3, 9), "LeftRight");
  EXPECT_EQ(t.text_at(6, 1, 10), std::string(10, ' '));
  EXPECT_EQ(t.fg(5, 3), 31);
  EXPECT_EQ(t.fg(5, 7), 32);
  EXPECT_TRUE(t.bold(5, 7));  // ESC [32m leaves bold as it was

  t.feed("\x1b[8;1Hab\x1b[s\x1b[0;36m\r\n\r\n\x1b[ucd");
  EXPECT_EQ(t.text_at(8, 1, 4), "abcd");
  EXPECT_EQ(t.fg(8, 3), 36);  // not the saved red of before
  EXPECT_FALSE(t.bold(8, 3));
}

TEST(TerminalTest, SequencesSplitAcrossReads) {
  Terminal t;
  const std::string stream = "\x1b[0;1;33m\x1b[7;4Hone\x1b[s\r\n\x1b[u two \xC4\x1b[2J\x1b[2;2Hz";
  for (char c : stream.substr(0, stream.find("\x1b[2J"))) t.feed(std::string(1, c));
  EXPECT_EQ(t.text_at(7, 4, 9), "one two ─");
  EXPECT_EQ(t.fg(7, 4), 33);
  EXPECT_TRUE(t.bold(7, 4));
  for (char c : stream.substr(stream.find("\x1b[2J"))) t.feed(std::string(1, c));
  EXPECT_EQ(t.text_at(7, 4, 9), std::string(9, ' '));
  EXPECT_EQ(t.text_at(2, 2, 1), "z");
}

TEST(TerminalTest, ColoursAndBrightness) {
  Terminal t;
  t.feed("\x1b[0;37;40mw\x1b[1mW\x1b[0mn\x1b[0;1;36mc\x1b[0;34mb\x1b[1;30mg");
  struct Cell {
    int col, fg;
    bool bold;
  };
  for (Cell c : {Cell{1, 37, false}, Cell{2, 37, true}, Cell{3, 37, false}, Cell{4, 36, true},
                 Cell{5, 34, false}, Cell{6, 30, true}}) {
    EXPECT_EQ(t.fg(1, c.col), c.fg) << "column " << c.col;
    EXPECT_EQ(t.bold(1, c.col), c.bold) << "column " << c.col;
  }
  int row = 0, col = 0;
  EXPECT_TRUE(t.find("cbg", &row, &col));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 4);
  EXPECT_FALSE(t.find("nothing"));
  EXPECT_NE(t.dump().find(" 1|wWncbg\n"), std::string::npos);
}

}  // namespace
}  // namespace qsotrak::e2e
