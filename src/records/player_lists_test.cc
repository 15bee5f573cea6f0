/*
 * Checks, from tables of cases, the three text helpers of the player lists that need no file.
 */
#include "records/player_lists.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qsotrak {
namespace {

// The cases include a digit late in the text, an empty text and a byte beyond ASCII, which stays
// as it is while the letters after it are lowered.
TEST(NormalizeName, UpperCasesAndLowersTheRestUnlessADigit) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"JOHN", "John"},     {"mary ann", "Mary ann"}, {"o'brien", "O'brien"},
      {"w1aw", "W1AW"},     {"KB9XYZ", "KB9XYZ"},     {"", ""},
      {"SMITH3RD", "SMITH3RD"}, {"j", "J"},           {"\xe9LAN", "\xe9lan"},
  };
  for (const Case& c : cases) {
    char text[41];
    std::strcpy(text, c.in);
    // Compares pointers: the function must return the very buffer it changed.
    EXPECT_EQ(normalize_name(text), text);
    EXPECT_STREQ(text, c.out) << "from " << c.in;
  }
}

// "AB1" and "ABC1" mark the boundary between the third and fourth character.
TEST(IsCallSign, ADigitAmongTheFirstThreeCharacters) {
  struct Case {
    const char* last;
    bool call;
  } cases[] = {
      {"W1AW", true}, {"KB9XYZ", true}, {"SMITH3RD", false}, {"SMITH", false},
      {"AB1", true},  {"ABC1", false},  {"7", true},         {"AB", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_call_sign(c.last), c.call) << c.last;
}

// Blanks count exactly: one before the name or a second one inside it prevents the match, while
// those after it do not.
TEST(ListLineMatches, TheWholeNameFollowedByTheEndABlankOrATab) {
  struct Case {
    const char* line;
    bool match;
  } cases[] = {
      {"JOHN SMITH\n", true},
      {"john smith\n", true},
      {"JOHN SMITH", true},  // a last line without its end, or a piece cut there
      {"JOHN SMITH\r", true},
      {"JOHN SMITH  remark\n", true},
      {"JOHN SMITH\tremark\n", true},
      {"JOHN SMITHSON\n", false},
      {"JOHN SMITH-JONES\n", false},
      {"JOHN SMIT\n", false},
      {" JOHN SMITH\n", false},
      {"JOHN  SMITH\n", false},
      {"\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_line_matches(c.line, "John Smith"), c.match) << c.line;
  }
}

}  // namespace
}  // namespace qsotrak
