/*
 * Defines the board state and the won category, and restores both to their starting values.
 */
#include "board/board_globals.h"

#include "board/board_display.h"
#include "board/category_win.h"

namespace qsotrak {

BoardState board_state{};
Category winning_category = NO_CATEGORY;

void reset_board_globals() {
  board_state = BoardState{};
  winning_category = NO_CATEGORY;
}

}  // namespace qsotrak
