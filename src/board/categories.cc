// Placeholder: replaced by the module's implementation.
#include "board/categories.h"
namespace qsotrak {
const char* const STATE_CODES[STATE_COUNT] = {};
const char* const STATE_NAMES[STATE_COUNT] = {};
const char* const CATEGORY_NAMES[CATEGORY_COUNT] = {};
Category category_of_selection(BandMask, ModeMask) { return 0; }
const char* category_name(Category, const DoorConfig&) { return ""; }
bool state_is_worked(const PlayerRecord&, StateIndex, BandMask, ModeMask) { return false; }
int count_worked(const PlayerRecord&, BandMask, ModeMask) { return 0; }
void toggle_state(PlayerRecord&, StateIndex, BandMask, ModeMask) {}
GridCell grid_cell(StateIndex) { return {0, 0}; }
}  // namespace qsotrak
