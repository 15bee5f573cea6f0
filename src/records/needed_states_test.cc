#include "records/needed_states.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_players.h"

namespace qsotrak {
namespace {

using namespace testing_players;

std::vector<StateIndex> all_but(std::vector<StateIndex> marked) {
  std::vector<StateIndex> rest;
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    if (std::find(marked.begin(), marked.end(), s) == marked.end()) rest.push_back(s);
  }
  return rest;
}

// A player with Alabama and Alaska on 20 m, Texas in CW, Ohio on 10 m and
// in the eighth mode, and every state on 40 m.
TEST(NeededStates, EachCategoryByItsOwnBitAndAllByAnyMark) {
  PlayerRecord r = make_player("JOHN", "SMITH", "W1AW");
  r.band_marks[0] |= 0x10;
  r.band_marks[1] |= 0x10;
  r.mode_marks[42] |= 0x80;
  r.band_marks[34] |= 0x01;
  r.mode_marks[34] |= 0x01;
  PlayerRecord full = r;
  mark(full, STATE_COUNT, 0x40, 0);

  struct Case {
    const char* what;
    const PlayerRecord& record;
    Category category;
    std::vector<StateIndex> needed;
  };
  const Case cases[] = {
      {"20 m: only its own bit counts", r, 4, all_but({0, 1})},
      {"CW", r, 9, all_but({42})},
      {"10 m", r, 8, all_but({34})},
      {"the eighth mode", r, 16, all_but({34})},
      {"80 m: nothing marked", r, 1, all_but({})},
      {"ALL: a mark on any band or in any mode", r, 0, all_but({0, 1, 34, 42})},
      {"40 m complete", full, 2, {}},
      {"ALL complete by 40 m alone", full, 0, {}},
      {"no category", r, NO_CATEGORY, {}},
      {"past the last category", r, CATEGORY_COUNT, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(needed_states(c.record, c.category), c.needed) << c.what;
  }
}

// A mark byte's other bits never stand in for the category's: a record
// with every bit but 20 m's set needs all 50 there.
TEST(NeededStates, EveryOtherBitSetStillNeedsTheCategorysOwn) {
  PlayerRecord r = make_player("MARY", "JONES", "KB9XYZ");
  mark(r, STATE_COUNT, static_cast<uint8_t>(~0x10), 0xFF);
  EXPECT_EQ(needed_states(r, 4).size(), 50u);
  EXPECT_TRUE(needed_states(r, 5).empty());
  EXPECT_TRUE(needed_states(r, 0).empty());
}

}  // namespace
}  // namespace qsotrak
