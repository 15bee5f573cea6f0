// The states a player has still to mark in a category: what the board
// shows him unmarked there.
#pragma once

#include <string>
#include <vector>

#include "records/categories.h"
#include "records/data_files.h"

namespace qsotrak {

// The states, in StateIndex order (alphabetical by name), that `record`
// has not marked in `category`: for a band or mode (1..16), those without
// its mark bit; for 0 (every band and mode, which is never won), those
// with no mark at all, as the board counts a state there. None for a
// number that is no category.
std::vector<StateIndex> needed_states(const PlayerRecord& record, Category category);

// The postal codes of `states`, parted by blanks: "OH TX".
std::string state_codes(const std::vector<StateIndex>& states);

}  // namespace qsotrak
