// The players of each category in the door's standings order, counted by
// the door's own rules, and the standings recounted from the records, both
// taken as the records stream by, in memory that does not grow with the
// player file.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "records/categories.h"
#include "records/data_files.h"
#include "records/standings_tally.h"

namespace qsotrak {

using CategoryCounts = std::array<int, CATEGORY_COUNT>;

// A player's count in every category: the states worked on each band and in
// each mode, as states_in_category counts them, and for category 0 his
// marks over all sixteen together, the count by which the door finds the
// overall leader. All sixteen are taken in one look at his marks.
CategoryCounts category_counts(const PlayerRecord& record);

// Whether the state counts as worked in the category: for category 0, on
// any band or in any mode.
bool worked_in(const PlayerRecord& record, Category category, StateIndex state);

struct Placing {
  size_t record;  // index in the player file
  int count;
  PlayerRecord player;
};

// The first players of every category, in the door's standings order: the
// greater count first, and of equal counts the earlier record, which is the
// one the door makes leader; only players with at least one state in the
// category. The records are given in file order; at most `limit` (one or
// more) are kept in each of the seventeen lists.
class FirstPlaces {
 public:
  explicit FirstPlaces(size_t limit);

  // The records `block`, of which the first is record `first` of the file.
  void add(std::span<const PlayerRecord> block, size_t first);
  const std::vector<Placing>& of(Category category) const { return lists_[category]; }

 private:
  void offer(Category category, size_t record, int count, const PlayerRecord& player);

  size_t limit_;
  std::array<std::vector<Placing>, CATEGORY_COUNT> lists_;
  // The count that a later record must pass to enter each list: the last
  // one's once it is full, else 0 (no state, no place).
  CategoryCounts floors_{};
  // The lowest floor of the band categories 1..8 (of the mode categories
  // 9..16): a record with no more states marked on any band (in any mode)
  // cannot enter any of them.
  int band_floor_ = 0;
  int mode_floor_ = 0;
};

// The standings that the door's recompute makes of the records given, in
// file order, counted by the door's own tally; begin_date and the pad come
// from `stored`, as a recompute keeps them.
class StandingsRecount {
 public:
  explicit StandingsRecount(const StandingsBlock& stored);

  void add(std::span<const PlayerRecord> block);
  // The standings of every record added. Called once, at the end.
  StandingsBlock finish();

 private:
  StandingsBlock block_;
  StandingsTally tally_;
};

}  // namespace qsotrak
