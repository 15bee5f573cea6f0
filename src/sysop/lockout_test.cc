#include "sysop/lockout.h"

#include <gtest/gtest.h>

#include <string>

namespace qsotrak {
namespace {

// With "MARY " the first piece of 79 characters ends right before the name.
const std::string LONG_REMARK(74, 'x');

struct ListCase {
  const char* name;
  std::string before;
  std::string after_lock;    // WASNOT.TXT after lock John Smith
  std::string after_unlock;  // and after unlock John Smith
  int removed;
  friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

class LockoutListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(LockoutListTest, LockAndUnlockKeepTheOtherLines) {
  const ListCase& c = GetParam();
  const std::string name = list_name("John", "Smith");
  EXPECT_EQ(list_names(c.before, name), c.removed > 0);
  EXPECT_EQ(list_names(c.before, name) ? c.before : list_with(c.before, name), c.after_lock);
  int removed = -1;
  EXPECT_EQ(list_without(c.before, name, removed), c.after_unlock);
  EXPECT_EQ(removed, c.removed);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, LockoutListTest,
    ::testing::Values(
        ListCase{"Empty", "", "John Smith\r\n", "", 0},
        ListCase{"OthersKeepTheirLineEnds", "MARY JONES\r\nBILL BROWN\n",
                 "MARY JONES\r\nBILL BROWN\nJohn Smith\r\n", "MARY JONES\r\nBILL BROWN\n", 0},
        ListCase{"LastLineWithoutItsEnd", "MARY JONES", "MARY JONES\r\nJohn Smith\r\n",
                 "MARY JONES", 0},
        ListCase{"BeforeTheCtrlZThatEndsIt", "MARY JONES\r\n\x1a", "MARY JONES\r\nJohn Smith\r\n\x1a",
                 "MARY JONES\r\n\x1a", 0},
        // Sign-on matches folding case, and a blank or tab may follow the
        // name with a remark; every such line goes.
        ListCase{"EveryLineNamingHim",
                 "MARY JONES\r\nJOHN SMITH\r\njohn smith\tno call sign\r\nBILL BROWN\r\n",
                 "MARY JONES\r\nJOHN SMITH\r\njohn smith\tno call sign\r\nBILL BROWN\r\n",
                 "MARY JONES\r\nBILL BROWN\r\n", 2},
        ListCase{"ALongerNameIsAnotherPlayer", "JOHN SMITHSON\r\n",
                 "JOHN SMITHSON\r\nJohn Smith\r\n", "JOHN SMITHSON\r\n", 0},
        // Sign-on reads a line in pieces of 79 characters; the second piece
        // of this one names him, so it locks him out.
        ListCase{"SecondPieceOfALongLine", "MARY " + LONG_REMARK + "John Smith\r\n",
                 "MARY " + LONG_REMARK + "John Smith\r\n", "", 1},
        // Nothing after the Ctrl-Z is read by the door.
        ListCase{"LineAfterTheCtrlZ", "MARY JONES\r\n\x1aJOHN SMITH\r\n",
                 "MARY JONES\r\nJohn Smith\r\n\x1aJOHN SMITH\r\n",
                 "MARY JONES\r\n\x1aJOHN SMITH\r\n", 0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace qsotrak
