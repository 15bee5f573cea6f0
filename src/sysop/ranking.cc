// Counting and ordering the players by category.
#include "sysop/ranking.h"

#include <algorithm>
#include <cstring>

#include "platform/bit_count.h"

namespace qsotrak {

namespace {

// What a first look at the 50 mark bytes of the bands (or the modes) tells:
// the bits set in any of them, and how many of them are not zero, so that
// no category of theirs counts more states.
struct Glance {
  uint8_t any;
  int states;
};

void glance_at(const uint8_t* marks, int count, Glance& g) {
  for (int s = 0; s < count; ++s) {
    g.states += marks[s] != 0 ? 1 : 0;
    g.any = static_cast<uint8_t>(g.any | marks[s]);
  }
}

Glance glance(const uint8_t (&marks)[STATE_COUNT]) {
  // The first 48 bytes in whole steps of 16, which the compiler takes 16 at
  // a time in the default build as in the release build, then the last two.
  constexpr int WHOLE_STEPS = STATE_COUNT / 16 * 16;
  Glance g{0, 0};
  glance_at(marks, WHOLE_STEPS, g);
  glance_at(marks + WHOLE_STEPS, STATE_COUNT - WHOLE_STEPS, g);
  return g;
}

}  // namespace

CategoryCounts category_counts(const PlayerRecord& record) {
  int bands[8];
  int modes[8];
  count_states_by_bit(record.band_marks, bands);
  count_states_by_bit(record.mode_marks, modes);
  CategoryCounts counts{};
  for (int k = 0; k < 8; ++k) {
    counts[FIRST_BAND_CATEGORY + k] = bands[k];
    counts[FIRST_MODE_CATEGORY + k] = modes[k];
    counts[0] += bands[k] + modes[k];
  }
  return counts;
}

bool worked_in(const PlayerRecord& record, Category category, StateIndex state) {
  const Selection s = category_selection(category);
  return state_is_worked(record, state, s.band, s.mode);
}

FirstPlaces::FirstPlaces(size_t limit) : limit_(limit) {
  for (std::vector<Placing>& list : lists_) list.reserve(limit + 1);
}

void FirstPlaces::add(std::span<const PlayerRecord> block, size_t first) {
  for (size_t i = 0; i < block.size(); ++i) {
    const PlayerRecord& r = block[i];
    // A first look: no band category counts more states than are marked
    // on any band, no mode category more than in any mode, and the overall
    // count is at most each such state's bits. Most players pass no floor
    // by these, and need not be counted.
    const Glance bands = glance(r.band_marks);
    const Glance modes = glance(r.mode_marks);
    const int most = bands.states * bits_set(bands.any) + modes.states * bits_set(modes.any);
    if (bands.states <= band_floor_ && modes.states <= mode_floor_ && most <= floors_[0]) continue;

    const CategoryCounts counts = category_counts(r);
    for (Category c = 0; c < CATEGORY_COUNT; ++c) {
      if (counts[c] > floors_[c]) offer(c, first + i, counts[c], r);
    }
  }
}

void FirstPlaces::offer(Category category, size_t record, int count, const PlayerRecord& player) {
  std::vector<Placing>& list = lists_[category];
  // After every player who counts as much: they came earlier.
  const auto at = std::find_if(list.begin(), list.end(),
                               [count](const Placing& p) { return p.count < count; });
  list.insert(at, Placing{record, count, player});
  if (list.size() > limit_) list.pop_back();
  floors_[category] = list.size() == limit_ ? list.back().count : 0;
  band_floor_ = *std::min_element(floors_.begin() + FIRST_BAND_CATEGORY,
                                  floors_.begin() + FIRST_MODE_CATEGORY);
  mode_floor_ = *std::min_element(floors_.begin() + FIRST_MODE_CATEGORY, floors_.end());
}

StandingsRecount::StandingsRecount(const StandingsBlock& stored) : block_(stored) {
  tally_begin(tally_, block_);
}

void StandingsRecount::add(std::span<const PlayerRecord> block) {
  // A PlayerRecord is the record's file image, so the records lie back to
  // back as in the player file.
  tally_records(tally_, block_, reinterpret_cast<const uint8_t*>(block.data()), block.size());
}

StandingsBlock StandingsRecount::finish() {
  tally_end(tally_, block_);
  return block_;
}

}  // namespace qsotrak
