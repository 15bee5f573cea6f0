// The players of each category in the door's standings order, counted by
// the door's own rules, and the standings recomputed from the records.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "records/categories.h"
#include "records/data_files.h"

namespace qsotrak {

using CategoryCounts = std::array<int, CATEGORY_COUNT>;

// A player's count in every category: the states worked on each band and in
// each mode, and for category 0 his marks over all sixteen together, the
// count by which the door finds the overall leader.
CategoryCounts category_counts(const PlayerRecord& record);

// Whether the state counts as worked in the category: for category 0, on
// any band or in any mode.
bool worked_in(const PlayerRecord& record, Category category, StateIndex state);

struct Placing {
  size_t record;  // index in the player file
  int count;
};

// The players with at least one state in the category, in the door's
// standings order: the greater count first, and of equal counts the earlier
// record, which is the one the door makes leader. At most `limit` of them.
std::vector<Placing> standings_order(const std::vector<PlayerRecord>& players,
                                     Category category, size_t limit);

// The standings that the door's recompute makes of these records;
// begin_date and the pad come from `stored`, as a recompute keeps them.
StandingsBlock recompute_standings(const std::vector<PlayerRecord>& players,
                                   const StandingsBlock& stored);

}  // namespace qsotrak
