// The fixed screens: the rules every stored line keeps, and what a caller
// sees where, drawn on a small ANSI terminal.
#include "door/screens.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/ansi_screen.h"

namespace qsotrak {
namespace {

using test::AnsiScreen;

constexpr unsigned char V = 0xB3;  // │

struct ScreenCase {
  // Becomes the last part of the generated test's name, so it must be unique and hold just
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  ScreenTable table;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter by its name
// instead of dumping the bytes of the struct.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// Each row here is run through the table rules in ScreenTableTest, so a new screen gets those
// checks by being added to this list.
const ScreenCase SCREENS[] = {
    {"Title", TITLE_SCREEN},           {"Rules", RULES_SCREEN},
    {"Winner", WINNER_SCREEN},         {"Board", BOARD_SCREEN},
    {"TimeExpired", TIME_EXPIRED_SCREEN}, {"AccessDenied", ACCESS_DENIED_SCREEN},
    {"HonorRoll", HONOR_ROLL_SCREEN},  {"Goodbye", GOODBYE_SCREEN},
};

// Collects lines up to the first empty string, which ends a table. This is why a blank row is
// stored as a single space: an empty string there would cut the screen short.
std::vector<std::string> stored_lines(ScreenTable table) {
  std::vector<std::string> lines;
  for (size_t i = 0; table[i][0] != '\0'; ++i) {
    // Stops the walk with a recorded failure once 401 lines have been taken. The lines collected
    // so far are still returned, so the caller carries on with them.
    if (i > 400) {
      ADD_FAILURE() << "table without its empty end";
      break;
    }
    lines.push_back(table[i]);
  }
  return lines;
}

// What show_screen sends: each line followed by CR LF.
void draw(AnsiScreen& screen, ScreenTable table) {
  // Feeds the screen as it stands, without clearing it first, so a test can prepare the contents
  // and cursor position beforehand.
  for (const std::string& line : stored_lines(table)) screen.feed(line + "\r\n");
}

AnsiScreen drawn(ScreenTable table) {
  AnsiScreen screen;
  draw(screen, table);
  return screen;
}

// The first fault of a stored line: a byte or sequence outside the set the
// screens may use, or blank padding in place of a cursor move.
std::string line_fault(const std::string& line) {
  // Compiled once and kept for later calls. Colours are limited to reset, bold, foregrounds 30 to
  // 37 and background 40. A cursor position needs both row and column, and the one relative move
  // is to the right.
  static const std::regex allowed(
      "\x1b\\[(2J|[0-9]+;[0-9]+H|[0-9]+C|s|u|(0|1|3[0-7]|40)(;(0|1|3[0-7]|40))*m)");
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(line[i]);
    if (b == 0x1b) {
      std::smatch m;
      std::string rest = line.substr(i);
      // The match must begin at the ESC byte itself. Without match_continuous the search could
      // skip a bad sequence and accept a valid one further along the line.
      if (!std::regex_search(rest, m, allowed, std::regex_constants::match_continuous))
        return "sequence not allowed at byte " + std::to_string(i);
      // Leaves i on the last byte of the sequence, since the loop adds one more. For ESC[34C, five
      // bytes long, i moves from 0 to 4 and the next byte examined is 5.
      i += m.length(0) - 1;
    } else if (!(b >= 0x20 && b <= 0x7E) && !(b >= 0xB3 && b <= 0xDA)) {
      return "byte " + std::to_string(b) + " not allowed at " + std::to_string(i);
    }
  }
  // Up to three blanks in a row pass, as between words or letters; four count as padding. The size
  // test below lets the one-space line of a blank row through.
  if (line.find("    ") != std::string::npos) return "a run of blanks";
  if (line.size() > 1 && line[0] == ' ') return "leading blank";
  return "";
}

class ScreenTableTest : public ::testing::TestWithParam<ScreenCase> {};

// Checks the stored bytes first, then what they draw. The byte checks cover the start, the final
// reset, line length, allowed bytes and the pairing of save and restore; the drawing checks use
// two terminals that treat an erase differently.
TEST_P(ScreenTableTest, StoredLinesKeepTheTableRules) {
  const ScreenCase& c = GetParam();
  std::vector<std::string> lines = stored_lines(c.table);
  ASSERT_FALSE(lines.empty());
  const bool board = c.table == BOARD_SCREEN;
  // The board is the one screen that starts with a cursor move to the top left and no erase; the
  // others set the black background and then clear.
  const std::string start = board ? "\x1b[1;1H" : "\x1b[40m\x1b[2J";
  EXPECT_EQ(lines.front().substr(0, start.size()), start);
  const std::string reset = "\x1b[0m";
  // Guards the subtraction in the next check: with a last line shorter than the reset, the
  // unsigned difference would wrap and substr would throw.
  ASSERT_GE(lines.back().size(), reset.size());
  EXPECT_EQ(lines.back().substr(lines.back().size() - reset.size()), reset);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE("line " + std::to_string(i) + ": " + line);
    // Counts stored bytes, escape sequences included, not columns on screen. A row of box bytes
    // and moves can therefore need two pieces although it fits the width.
    EXPECT_LE(line.size(), 80u);
    EXPECT_EQ(line_fault(line), "");
    // Only the very start erases.
    EXPECT_EQ(line.find("\x1b[2J", i == 0 ? start.size() : 0), std::string::npos);
    // A piece that continues ends with a save; the next piece begins with
    // the restore, and neither appears anywhere else.
    size_t save = line.find("\x1b[s");
    bool continues = line.size() >= 3 && line.compare(line.size() - 3, 3, "\x1b[s") == 0;
    EXPECT_TRUE(save == std::string::npos || (continues && save == line.size() - 3));
    size_t restore = line.find("\x1b[u");
    // True when the line before ended in a save. The CR LF sent between the pieces moves the
    // cursor to the next row, and the restore brings it back, so each such save needs a restore at
    // the very start of the next line.
    bool continued = i > 0 && lines[i - 1].size() >= 3 &&
                     lines[i - 1].compare(lines[i - 1].size() - 3, 3, "\x1b[s") == 0;
    EXPECT_EQ(restore == 0, continued);
    EXPECT_TRUE(restore == std::string::npos || restore == 0);
  }
  // The loop checks a save against the line after it, and the last line has none, so a save there
  // has to be ruled out separately.
  EXPECT_EQ(lines.back().find("\x1b[s"), std::string::npos);
  AnsiScreen screen = drawn(c.table);
  // The streamed part is evaluated just when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(screen.faults.empty()) << screen.faults.front();
  EXPECT_LE(screen.lowest_row_written, 23) << "rows 24 and 25 belong to the prompts";

  // Each screen places itself after its erase, so that a terminal whose
  // erase leaves the cursor where it was (here on the prompt row) shows it
  // the same.
  AnsiScreen vt;
  vt.erase_homes = false;
  vt.fill('#');
  vt.feed("\x1b[24;1H");
  draw(vt, c.table);
  // The board does not erase, so the '#' filler would stay between its texts and differ from the
  // fresh screen by design. The cell comparison is left out for it.
  if (!board) {
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col) {
        ASSERT_EQ(vt.at(r, col).ch, screen.at(r, col).ch) << "row " << r << " col " << col;
        ASSERT_EQ(vt.at(r, col).fg, screen.at(r, col).fg) << "row " << r << " col " << col;
        ASSERT_EQ(vt.at(r, col).bold, screen.at(r, col).bold) << "row " << r << " col " << col;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenTableTest, ::testing::ValuesIn(SCREENS),
                         [](const ::testing::TestParamInfo<ScreenCase>& p) {
                           return std::string(p.param.name);
                         });

// Big lettering: the column ranges of the letters drawn on rows top..bottom
// between two columns (letters are apart by at least one blank column).
std::vector<std::pair<int, int>> letters(const AnsiScreen& s, int top, int bottom, int from = 1,
                                         int to = 80) {
  // A column counts as inked if any of the rows has a character there, so a gap in one row does
  // not split a letter. On the title's rows 4 to 8, Q ends at column 34 on top but its tail
  // reaches 35, giving the spans 27-35, 37-43 and 45-53.
  std::vector<std::pair<int, int>> spans;
  bool in = false;
  for (int c = from; c <= to; ++c) {
    bool ink = false;
    for (int r = top; r <= bottom; ++r) ink = ink || s.at(r, c).ch != ' ';
    if (ink && !in) spans.push_back({c, c});
    if (ink) spans.back().second = c;
    in = ink;
  }
  return spans;
}

// Which letters (by their place in the word) reach up to row `top`.
std::vector<int> tall_letters(const AnsiScreen& s, const std::vector<std::pair<int, int>>& spans,
                              int top, int bottom) {
  // The spans come from letters() over the full height of the word, while top and bottom here
  // cover just its upper rows. The result holds zero-based places in the word.
  std::vector<int> tall;
  for (size_t k = 0; k < spans.size(); ++k) {
    bool ink = false;
    for (int r = top; r <= bottom; ++r)
      for (int c = spans[k].first; c <= spans[k].second; ++c) ink = ink || s.at(r, c).ch != ' ';
    if (ink) tall.push_back(static_cast<int>(k));
  }
  return tall;
}

// Every written cell of rows top..bottom has this colour.
void expect_colour(const AnsiScreen& s, int top, int bottom, int fg, bool bold) {
  // Blank cells are skipped because their foreground does not show. The ASSERTs return from this
  // helper at the first wrong cell, while the calling test goes on.
  for (int r = top; r <= bottom; ++r)
    for (int c = 1; c <= 80; ++c)
      if (s.at(r, c).ch != ' ') {
        ASSERT_EQ(s.at(r, c).fg, fg) << "row " << r << " col " << c;
        ASSERT_EQ(s.at(r, c).bold, bold) << "row " << r << " col " << c;
      }
}

// Expects a row without trailing blanks, so that its size is the last written column. "Brought to
// you by" has 31 blanks before it and ends at column 48, leaving 32 after it; a difference of one
// is allowed because odd lengths cannot be split evenly. An empty row returns false, so a missing
// text fails.
bool centred(const std::string& row) {
  size_t left = row.find_first_not_of(' ');
  if (left == std::string::npos) return false;
  long right = 80 - static_cast<long>(row.size());
  return std::labs(static_cast<long>(left) - right) <= 1;
}

TEST(TitleScreen, NameSubtitleAndCreditsInBoldCyan) {
  AnsiScreen s = drawn(TITLE_SCREEN);
  EXPECT_EQ(s.row_text(3), std::string(34, ' ') + "Welcome to");
  auto qso = letters(s, 4, 8);
  ASSERT_EQ(qso.size(), 3u);  // Q S O
  EXPECT_EQ(qso.front().first, 27);
  EXPECT_EQ(qso.back().second, 53);
  auto trak = letters(s, 9, 11);
  ASSERT_EQ(trak.size(), 4u);  // T R A K
  EXPECT_GE(trak.front().first, 28);
  // Holds the lettering clear of column 53, where the version text starts on row 11.
  EXPECT_LE(trak.back().second, 52);
  // Index 24 in the zero-based string means the text begins at column 25. A blank stretch gives
  // npos and fails too.
  EXPECT_EQ(s.text(13, 1, 25).find_first_not_of(' '), 24u);
  EXPECT_EQ(s.row_text(14), std::string(34, ' ') + "Competition!");
  for (int r = 16; r <= 20; ++r) EXPECT_TRUE(centred(s.row_text(r))) << "row " << r;
  for (int r : {1, 2, 12, 15, 21, 22, 23}) EXPECT_EQ(s.row_text(r), "") << "row " << r;
  expect_colour(s, 1, 23, 36, true);
}

TEST(RulesScreen, RowsExactlyAsWritten) {
  // Needs one entry for each of the 25 rows, because the loop below indexes it by r - 1. The third
  // entry also proves that the two stored pieces join: "other u" and "sers" must read "other
  // users".
  const std::vector<std::string> rows = {
      std::string(28, ' ') + "Please READ!!",
      "",
      "   Welcome to QSOtrak. This door allows you to compete against other users",
      "   in an effort to earn the Worked All States award issued by the American",
      "   Radio Relay League.",
      "",
      "   You may compete on all bands from 80 through 10 meters and any of the",
      "   following modes:",
      "",
      "            CW   SSB   DIGITAL   SSTV   QRP   YL   OSCAR   SPECIAL",
      "",
      "   When WAS has been acheived by ANY of  the users on a particular band or",
      "   mode,  that band / mode is reset and the user declared the winner.  The",
      "   competition for that band / mode begins again at that time.  All others",
      "   remain in competition until WAS has been acheived.",
      "",
      "   Your SysOp on this BBS has established rules  regarding the use of this",
      "   door and the necessity for and method of verification. Only those valid",
      "   contacts ON or AFTER the beginning date will count in this competition.",
      "", "", "", "", "", ""};
  AnsiScreen s = drawn(RULES_SCREEN);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.row_text(r), rows[r - 1]) << "row " << r;
  EXPECT_EQ(s.at(1, 29).fg, 36);
  // The body's opening sequence resets and sets bold without naming a colour, so 37 here is the
  // terminal's default foreground.
  expect_colour(s, 3, 19, 37, true);
}

TEST(WinnerScreen, HeadingAloneInBoldCyan) {
  AnsiScreen s = drawn(WINNER_SCREEN);
  auto spans = letters(s, 4, 6);
  ASSERT_EQ(spans.size(), 13u);  // WE HAVE A WINNER
  EXPECT_EQ(spans.front().first, 4);
  EXPECT_EQ(spans.back().second, 74);
  int word_gaps = 0;
  // Neighbouring letters with one blank column between them differ by 2, so a larger difference
  // marks a new word. WE ends at column 12 and HAVE begins at 16, a difference of 4.
  for (size_t k = 1; k < spans.size(); ++k) word_gaps += spans[k].first - spans[k - 1].second > 2;
  EXPECT_EQ(word_gaps, 3);
  for (int r : {1, 2, 3, 7, 8, 12, 20, 23, 24, 25}) EXPECT_EQ(s.row_text(r), "") << "row " << r;
  expect_colour(s, 4, 6, 36, true);
}

TEST(TimeExpiredScreen, TimeLimitRuleAndExpired) {
  AnsiScreen s = drawn(TIME_EXPIRED_SCREEN);
  for (int r : {1, 2, 3, 4, 10, 12, 18, 19}) EXPECT_EQ(s.row_text(r), "") << "row " << r;
  auto time_limit = letters(s, 5, 9);
  ASSERT_EQ(time_limit.size(), 9u);  // T I M E  L I M I T
  EXPECT_EQ(time_limit.front().first, 1);
  // Places 0 and 4 are the T of TIME and the L of LIMIT, drawn as tall capitals; the other letters
  // start at row 7.
  EXPECT_EQ(tall_letters(s, time_limit, 5, 6), (std::vector<int>{0, 4}));
  expect_colour(s, 5, 9, 31, false);
  EXPECT_EQ(s.row_text(11), std::string(6, ' ') + std::string(41, '\xC4'));
  expect_colour(s, 11, 11, 37, true);
  auto expired = letters(s, 13, 17);
  ASSERT_EQ(expired.size(), 7u);
  EXPECT_EQ(expired.front().first, 22);
  EXPECT_EQ(tall_letters(s, expired, 13, 14), (std::vector<int>{0}));
  expect_colour(s, 13, 17, 34, false);
}

TEST(AccessDeniedScreen, PleaseContactSysOpForAccess) {
  AnsiScreen s = drawn(ACCESS_DENIED_SCREEN);
  EXPECT_EQ(s.row_text(7), std::string(37, ' ') + "Please");
  expect_colour(s, 7, 7, 37, true);
  auto spans = letters(s, 9, 13);
  ASSERT_EQ(spans.size(), 12u);  // C O N T A C T  S Y S O P
  EXPECT_EQ(spans.front().first, 4);
  EXPECT_EQ(spans.back().second, 77);
  // The tall letters are the C of CONTACT and the S and O of SYSOP, at places 0, 7 and 10.
  EXPECT_EQ(tall_letters(s, spans, 9, 10), (std::vector<int>{0, 7, 10}));
  expect_colour(s, 9, 13, 36, true);
  EXPECT_EQ(s.row_text(16), std::string(26, ' ') + "for access to this competition");
  expect_colour(s, 16, 16, 37, true);
}

TEST(HonorRollScreen, HeadingLabelsAndEmptyValueFields) {
  AnsiScreen s = drawn(HONOR_ROLL_SCREEN);
  auto was = letters(s, 1, 5);
  ASSERT_EQ(was.size(), 3u);
  EXPECT_EQ(was.front().first, 26);
  EXPECT_EQ(was.back().second, 48);
  auto honor = letters(s, 6, 8);
  ASSERT_EQ(honor.size(), 9u);  // HONOR ROLL
  EXPECT_GE(honor.front().first, 15);
  EXPECT_LE(honor.back().second, 61);
  expect_colour(s, 1, 8, 36, true);
  EXPECT_EQ(s.row_text(9), std::string(29, ' ') + "Overall Leader");
  EXPECT_EQ(s.row_text(10), "");
  EXPECT_EQ(s.row_text(11), "");
  const char* bands[] = {"80", "40", "30", "20", "17", "15", "12", "10"};
  const char* modes[] = {"CW", "SSB", "DIGITAL", "SSTV", "QRP", "YL", "OSCAR", "SPECIAL"};
  for (int k = 0; k < 8; ++k) {
    std::string mode = modes[k];
    // The padding puts every mode's colon in column 59, with the label starting at 49: CW gets 8
    // blanks and DIGITAL 3. A label longer than 10 characters would make the unsigned subtraction
    // wrap.
    std::string expected = "   " + std::string(bands[k]) + " Meters :" + std::string(34, ' ') +
                           mode + std::string(10 - mode.size(), ' ') + ":";
    EXPECT_EQ(s.row_text(12 + k), expected);
  }
  // Bold is set once in the table's first line and carries on, since the later lines change the
  // foreground alone. A reset in between would break this check and the one for row 22.
  expect_colour(s, 9, 19, 37, true);
  EXPECT_EQ(s.row_text(20), "");
  EXPECT_EQ(s.text(22, 1, 12).find_first_not_of(' '), 11u);
  EXPECT_NE(s.row_text(22).find("QSOTRAK"), std::string::npos);
  expect_colour(s, 22, 22, 30, true);
}

TEST(GoodbyeScreen, WasAwardChampionshipInBoldCyan) {
  AnsiScreen s = drawn(GOODBYE_SCREEN);
  EXPECT_EQ(s.row_text(5), std::string(31, ' ') + "73 & Good Luck in");
  EXPECT_EQ(s.row_text(6), std::string(28, ' ') + "pursuit of the coveted");
  EXPECT_EQ(s.row_text(8), std::string(37, ' ') + "ARRL");
  auto was = letters(s, 9, 13);
  ASSERT_EQ(was.size(), 3u);
  EXPECT_EQ(was.front().first, 27);
  EXPECT_EQ(was.back().second, 53);
  EXPECT_EQ(s.row_text(14), std::string(37, ' ') + "AWARD");
  // Looks at columns 1 to 25 alone, so it fixes where the line starts, at column 25, and leaves
  // its wording unchecked.
  EXPECT_EQ(s.text(16, 1, 25).find_first_not_of(' '), 24u);
  EXPECT_EQ(s.row_text(17), std::string(34, ' ') + "CHAMPIONSHIP!");
  for (int r : {1, 2, 3, 4, 7, 15, 18}) EXPECT_EQ(s.row_text(r), "") << "row " << r;
  expect_colour(s, 1, 23, 36, true);
}

}  // namespace
}  // namespace qsotrak
