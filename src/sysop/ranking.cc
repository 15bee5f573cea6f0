// Counting and ordering the players by category.
#include "sysop/ranking.h"

#include <algorithm>
#include <bit>

namespace qsotrak {

namespace {

// The number of bits set in each byte value.
constexpr std::array<uint8_t, 256> BITS_IN = [] {
  std::array<uint8_t, 256> bits{};
  for (unsigned b = 0; b < 256; ++b) bits[b] = static_cast<uint8_t>(std::popcount(b));
  return bits;
}();

}  // namespace

CategoryCounts category_counts(const PlayerRecord& record) {
  // bands[k] counts the states whose band mark byte has the bit 0x80 >> k,
  // which is the count of band category FIRST_BAND_CATEGORY + k; modes[k]
  // the same for the modes. One pass over the marks takes all sixteen.
  uint8_t bands[8] = {};
  uint8_t modes[8] = {};
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    for (int k = 0; k < 8; ++k) {
      bands[k] = static_cast<uint8_t>(bands[k] + ((record.band_marks[s] >> (7 - k)) & 1));
      modes[k] = static_cast<uint8_t>(modes[k] + ((record.mode_marks[s] >> (7 - k)) & 1));
    }
  }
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
    int band_states = 0;
    int mode_states = 0;
    uint8_t any_band = 0;
    uint8_t any_mode = 0;
    for (StateIndex s = 0; s < STATE_COUNT; ++s) {
      band_states += r.band_marks[s] != 0 ? 1 : 0;
      mode_states += r.mode_marks[s] != 0 ? 1 : 0;
      any_band = static_cast<uint8_t>(any_band | r.band_marks[s]);
      any_mode = static_cast<uint8_t>(any_mode | r.mode_marks[s]);
    }
    const int most = band_states * BITS_IN[any_band] + mode_states * BITS_IN[any_mode];
    if (band_states <= band_floor_ && mode_states <= mode_floor_ && most <= floors_[0]) continue;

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
