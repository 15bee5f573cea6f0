/*
 * Checks that a reset clears what a run left in the board's globals.
 */
#include "board/board_globals.h"

#include <gtest/gtest.h>

#include "board/board_display.h"
#include "board/category_win.h"

namespace qsotrak {
namespace {

TEST(BoardGlobals, ResetLeavesNothingOfARun) {
  // Each field differs from its default, so one left out of the reset shows.
  board_state = BoardState{9, 12, true, true};
  winning_category = 4;

  reset_board_globals();

  EXPECT_EQ(board_state.category, 0);
  EXPECT_EQ(board_state.worked, 0);
  EXPECT_FALSE(board_state.redraw);
  EXPECT_FALSE(board_state.done);
  EXPECT_EQ(winning_category, NO_CATEGORY);
}

}  // namespace
}  // namespace qsotrak
