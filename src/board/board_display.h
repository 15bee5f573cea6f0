// Drawing the board: the frame, the title, the worked states and the status
// fields of the selected category.
#pragma once

#include "door/door_config.h"
#include "records/categories.h"

namespace qsotrak {

struct BoardState {
  Category category = 0;  // on show; set by every full redraw
  int worked = 0;         // states worked in it
  bool redraw = false;    // a full redraw is due at the next pass
  bool done = false;      // the command loop ends after this pass
};

extern BoardState board_state;

// Full redraw from current_player, standings and door_config; sets
// category and worked and clears redraw.
void draw_board();
// The worked, need and percent fields for `worked` states.
void draw_counters(int worked);
// One worked state's full name in capitals over its grid cell, in green.
void draw_worked_state(StateIndex state);
// The "Band / Mode :" text of a selection; null when it is none of the
// seventeen.
const char* board_label(BandMask band, ModeMask mode, const DoorConfig& config);

}  // namespace qsotrak
