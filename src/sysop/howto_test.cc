/*
 * Checks the how-to text against the game it describes, so that the two cannot drift apart
 * unnoticed. The first tests call howto_text and howto_ansi directly and compare their words with
 * the program's own category names and state lookup, after small helpers have removed colours or
 * line breaks. The last test runs the command itself and takes the same two functions as its
 * expected output, so it proves the options, the configured name and the output file, but not the
 * wording.
 */
#include "sysop/howto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/categories.h"
#include "support/sysop_fixture.h"

namespace qsotrak {
namespace {

// The text as a caller sees it: escape sequences and line ends taken out.
std::vector<std::string> seen_lines(const std::string& bytes, const std::string& end) {
  std::vector<std::string> lines;
  for (const std::string& line : split_lines(bytes, end)) {
    std::string seen;
    for (size_t i = 0; i < line.size(); ++i) {
      // Skips to the letter that ends the sequence, and the loop's own step then passes that
      // letter: "\x1b[0;1;36m8\x1b[0;36m RTTY" is seen as "8 RTTY".
      if (line[i] == '\x1b') {
        while (i < line.size() && !std::isalpha(static_cast<unsigned char>(line[i]))) ++i;
        continue;
      }
      seen += line[i];
    }
    lines.push_back(seen);
  }
  return lines;
}

// The text as one line: each line end, with the indent after it, one blank.
std::string flat(const std::string& text) {
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      line += text[i];
      continue;
    }
    // The indent after a line end is swallowed with it, so a phrase that wraps is found with a
    // single blank; blanks inside a line stay as they are.
    line += ' ';
    while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  return line;
}

TEST(HowtoTest, BothFormatsAreTheSameLinesThatFitAScreensWidth) {
  // A usual name, none at all (which adds the note), and one of ten letters, which stretches the
  // row of modes to 77 columns.
  for (const std::string mode : {"RTTY", "", "ABCDEFGHIJ"}) {
    SCOPED_TRACE("eighth mode \"" + mode + "\"");
    const std::string text = howto_text(mode);
    const std::string ansi = howto_ansi(mode);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find_first_of("{}"), std::string::npos) << "no markup left";
    EXPECT_EQ(ansi.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u) << "the screen cleared first";
    EXPECT_EQ(ansi.substr(ansi.size() - 4), "\x1b[0m") << "the colour put back at the end";
    const std::vector<std::string> plain = seen_lines(text, "\n");
    // Cuts off the 11 bytes that reset and clear the screen and the 4 of the last reset, 15 in
    // all, leaving only the lines.
    EXPECT_EQ(seen_lines(ansi.substr(11, ansi.size() - 15), "\r\n"), plain);
    for (const std::string& line : plain) {
      EXPECT_LE(line.size(), 79u) << line;
      for (char c : line) EXPECT_TRUE(c >= ' ' && c <= '~') << line;
    }
  }
}

TEST(HowtoTest, TheMenusAreTheBoardsKeys) {
  const std::string text = howto_text("RTTY");
  // Band menu keys 1 to 8 in category order, 9 for All; mode menu keys 1
  // to 8, the eighth by its configured name.
  const char* const bands[] = {"80", "40", "30", "20", "17", "15", "12", "10"};
  const char* const modes[] = {"CW", "SSB", "Digital", "SSTV", "QRP", "YL", "OSCAR", "RTTY"};
  for (int k = 0; k < 8; ++k) {
    // Ties this test's list to the game's order of bands: for k = 0 the category is "80 Meter" and
    // the text must say "1 80 m".
    EXPECT_EQ(std::string(CATEGORY_NAMES[FIRST_BAND_CATEGORY + k]), std::string(bands[k]) + " Meter");
    EXPECT_NE(text.find(std::to_string(k + 1) + " " + bands[k] + " m"), std::string::npos) << bands[k];
    EXPECT_NE(text.find(std::to_string(k + 1) + " " + modes[k]), std::string::npos) << modes[k];
  }
  EXPECT_NE(text.find("9 All"), std::string::npos);
  EXPECT_NE(howto_text("").find("8 SPECIAL"), std::string::npos);
  EXPECT_NE(howto_text("").find("(8 is a mode that the sysop chooses"), std::string::npos);
  EXPECT_EQ(text.find("the sysop chooses"), std::string::npos) << "a named mode needs no note";
  EXPECT_NE(howto_ansi("RTTY").find("\x1b[0;1;36m8\x1b[0;36m RTTY"), std::string::npos)
      << "a key shows brighter than its words";
}

// Every entry that the text gives as an example names the state it says.
TEST(HowtoTest, ItsExamplesAreTheStatesTheBoardFinds) {
  // Some examples wrap, such as "IO" at the end of one line and "is no state" on the next, so the
  // search needs the text as one line.
  const std::string text = flat(howto_text("RTTY"));
  struct Example {
    const char* entry;
    const char* said;   // how the text gives it
    const char* state;  // STATE_NAMES; "" for none
  };
  // Kept by hand: an example added to the text is checked only once it has a row here.
  const Example examples[] = {
      {"TX", "postal code (TX)", "TEXAS"},
      {"TEX", "more (TEX)", "TEXAS"},
      {"MA", "MA is Massachusetts", "MASSACHUSETTS"},
      {"ME", "ME Maine", "MAINE"},
      {"IO", "IO is no state", ""},
      {"IOW", "IOW is Iowa", "IOWA"},
      {"NEW", "NEW is New Hampshire", "NEW HAMPSHIRE"},
      {"NEW Y", "NEW Y New York", "NEW YORK"},
      {"MIS", "MIS Mississippi", "MISSISSIPPI"},
      {"MISSO", "MISSO Missouri", "MISSOURI"},
      {"NORTH", "NORTH North Carolina", "NORTH CAROLINA"},
      {"WEST", "WEST West Virginia", "WEST VIRGINIA"},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.entry);
    EXPECT_NE(text.find(e.said), std::string::npos);
    const StateIndex found = find_state(e.entry);
    if (*e.state) {
      // An ASSERT, because a negative index must not reach STATE_NAMES below.
      ASSERT_GE(found, 0);
      EXPECT_STREQ(STATE_NAMES[found], e.state);
    } else {
      EXPECT_LT(found, 0);
    }
  }
}

class HowtoCommandTest : public SysopTest {};

TEST_F(HowtoCommandTest, PrintsOrWritesTheTextNamingTheConfiguredMode) {
  // Has to come before write_config, while there is no configuration to name the mode.
  Run run = sysop({"howto"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, howto_text("")) << "without QSOTRAK.CFG the eighth mode is unnamed";

  write_config("Test BBS WAS Competition", "RTTY", "01/01/26");
  run = sysop({"howto", "--format", "ansi", "-o", "HOWTO.ANS"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(read_file("HOWTO.ANS"), howto_ansi("RTTY"));
  EXPECT_EQ(sysop({"howto", "--format", "text"}).out, howto_text("RTTY"));

  run = sysop({"howto", "--format", "html"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("html not in"), std::string::npos) << run.err;
  run = sysop({"howto", "-o", "QSOTRAK.CFG"});
  EXPECT_EQ(run.code, 1) << "never over one of the door's files";
  // The refused run would have written the plain text, the default format, so finding anything
  // else shows that the configuration was not replaced by it.
  EXPECT_NE(read_file("QSOTRAK.CFG"), howto_text("RTTY"));
}

}  // namespace
}  // namespace qsotrak
