// Counting and ordering the players by category.
#include "sysop/ranking.h"

#include <algorithm>

#include "records/standings_tally.h"

namespace qsotrak {

CategoryCounts category_counts(const PlayerRecord& record) {
  CategoryCounts counts{};
  for (Category c = 1; c < CATEGORY_COUNT; ++c) {
    counts[c] = states_in_category(record, c);
    counts[0] += counts[c];
  }
  return counts;
}

bool worked_in(const PlayerRecord& record, Category category, StateIndex state) {
  const Selection s = category_selection(category);
  return state_is_worked(record, state, s.band, s.mode);
}

std::vector<Placing> standings_order(const std::vector<PlayerRecord>& players,
                                     Category category, size_t limit) {
  std::vector<Placing> order;
  for (size_t i = 0; i < players.size(); ++i) {
    const int count = category_counts(players[i])[category];
    if (count > 0) order.push_back({i, count});
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const Placing& a, const Placing& b) { return a.count > b.count; });
  if (order.size() > limit) order.resize(limit);
  return order;
}

StandingsBlock recompute_standings(const std::vector<PlayerRecord>& players,
                                   const StandingsBlock& stored) {
  StandingsBlock block = stored;
  StandingsTally tally;
  tally_begin(tally, block);
  // A PlayerRecord is the record's file image, so the records lie back to
  // back as in the player file.
  tally_records(tally, block, reinterpret_cast<const uint8_t*>(players.data()), players.size());
  tally_end(tally, block);
  return block;
}

}  // namespace qsotrak
