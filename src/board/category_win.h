// Completing a category: the 50th-state confirmation, the end of the board,
// and recording the win.
#pragma once

#include "board/categories.h"

namespace qsotrak {

// The category won during this run; NO_CATEGORY while none.
extern Category winning_category;

// Asks the player to confirm the 50th state just marked: N unmarks it and
// asks for a redraw; anything else wins board_state.category.
void confirm_fiftieth(StateIndex state);

// Writes the winner and the day of the win, restarts the category in every
// record and saves the system files.
void record_win();

}  // namespace qsotrak
