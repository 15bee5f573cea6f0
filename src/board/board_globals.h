// The board layer's state that lives for the whole run: where the board
// stands, and the category won during this run. Each is declared with its
// module; both are defined in board_globals.cc.
#pragma once

namespace qsotrak {

// Puts both back to their state at program start.
void reset_board_globals();

}  // namespace qsotrak
