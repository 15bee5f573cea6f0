/*
 * Checks the tile table through tile_place: first that the 50 states get distinct squares inside
 * the grid, then that chosen neighbours keep their west-east and north-south order.
 */
#include "sysop/tile_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

namespace qsotrak {
namespace {

TilePlace place_of(const char* code) {
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    if (std::strcmp(STATE_CODES[s], code) == 0) return tile_place(s);
  }
  // ADD_FAILURE does not stop the test, so a place off the grid is still returned.
  ADD_FAILURE() << "no state " << code;
  return {0, 0};
}

TEST(TileMapTest, EveryStateHasASquareOfItsOwnOnTheGrid) {
  std::set<std::pair<int, int>> taken;
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    const TilePlace at = tile_place(s);
    EXPECT_GE(at.row, 1) << STATE_CODES[s];
    EXPECT_LE(at.row, TILE_ROWS) << STATE_CODES[s];
    EXPECT_GE(at.column, 1) << STATE_CODES[s];
    EXPECT_LE(at.column, TILE_COLUMNS) << STATE_CODES[s];
    // A state missing from the table falls back to {1, 1}, Alaska's square, so it shows up here,
    // not in the range checks.
    EXPECT_TRUE(taken.insert({at.row, at.column}).second) << STATE_CODES[s] << " shares a square";
  }
}

TEST(TileMapTest, StatesLieRoughlyWhereTheyAre) {
  struct Pair {
    const char* west;
    const char* east;
  };
  for (const Pair& p : {Pair{"CA", "NV"}, Pair{"WA", "MT"}, Pair{"TX", "LA"}, Pair{"OH", "PA"},
                        Pair{"NY", "MA"}, Pair{"GA", "FL"}, Pair{"KS", "MO"}}) {
    // Only columns count: TX at row 8, column 4 passes against LA at row 7, column 5.
    EXPECT_LT(place_of(p.west).column, place_of(p.east).column) << p.west << " west of " << p.east;
  }
  struct Stack {
    const char* north;
    const char* south;
  };
  for (const Stack& s : {Stack{"ND", "SD"}, Stack{"SD", "NE"}, Stack{"NE", "KS"},
                         Stack{"KS", "OK"}, Stack{"OK", "TX"}, Stack{"WI", "IL"},
                         Stack{"VT", "MA"}, Stack{"GA", "FL"}, Stack{"OR", "CA"}}) {
    EXPECT_LT(place_of(s.north).row, place_of(s.south).row) << s.north << " north of " << s.south;
  }
}

}  // namespace
}  // namespace qsotrak
