// Placeholder: replaced by the module's implementation.
#include "board/board_display.h"
namespace qsotrak {
BoardState board_state{};
void draw_board() {}
void draw_counters(int) {}
void draw_worked_state(StateIndex) {}
const char* board_label(BandMask, ModeMask, const DoorConfig&) { return nullptr; }
}  // namespace qsotrak
