// Completing a category: the 50th-state confirmation, the end of the board,
// and recording the win.
#pragma once

#include "records/categories.h"

namespace qsotrak {

// The category won during this run; NO_CATEGORY while none.
extern Category winning_category;

// Asks the player to confirm the 50th state just marked: N unmarks it and
// asks for a redraw; anything else wins board_state.category.
void confirm_fiftieth(StateIndex state);

// Records the win of winning_category on today's date, as the files are
// now: the winner and the category's new beginning date written, the
// category restarted in every record. No win is recorded when the caller's
// record, as another node may have left it, no longer holds all 50 states.
// Whether the win was recorded.
bool record_win();

}  // namespace qsotrak
