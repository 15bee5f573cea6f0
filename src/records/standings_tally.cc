// Counting the standings record by record. The counting rules: a category's
// count is the number of states marked in it, the overall count the number
// of marks over all 100 mark bytes (the sum of the sixteen category counts);
// a leader is replaced only by a strictly greater count, so of equal counts
// the earlier record leads; a competitor has at least one state marked in
// the category; category 0's competitors are all players.
//
// Most players cannot lead anything, and that shows from a first look at
// their mark bytes, so only the few who may lead are counted category by
// category.
#include "records/standings_tally.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/bit_count.h"
#include "records/categories.h"
#include "records/leader_calls.h"

namespace qsotrak {

namespace {

constexpr const char* NO_LEADER = "-----";

// The band categories begin at FIRST_BAND and the mode categories at
// FIRST_MODE; category first + k has the bit 0x80 >> k of its mark bytes.
constexpr int FIRST_BAND = FIRST_BAND_CATEGORY;
constexpr int FIRST_MODE = FIRST_MODE_CATEGORY;

constexpr size_t DISPLAY_FIRST_AT = offsetof(PlayerRecord, display_first);
constexpr size_t DISPLAY_LAST_AT = offsetof(PlayerRecord, display_last);
constexpr size_t LAST_AT = offsetof(PlayerRecord, last_name);
constexpr size_t CALL_AT = offsetof(PlayerRecord, call_sign);
constexpr size_t BANDS_AT = offsetof(PlayerRecord, band_marks);
constexpr size_t MODES_AT = offsetof(PlayerRecord, mode_marks);
constexpr size_t NAME_WIDTH = sizeof(PlayerRecord::display_first);
constexpr size_t CALL_WIDTH = sizeof(PlayerRecord::call_sign);

// What a first look at the 50 mark bytes of the bands (or the modes) tells.
struct Glance {
  uint8_t any = 0;     // the bits set in any byte: the categories competed in
  uint8_t states = 0;  // the bytes with any bit set: no category counts more
};

// The 50 mark bytes are taken eight at a time as 64-bit words: six words
// and the last two bytes alone.
constexpr uint64_t LOW_BIT_OF_EACH_BYTE = 0x0101010101010101ULL;
constexpr uint64_t LOW_SEVEN_BITS_OF_EACH_BYTE = 0x7F7F7F7F7F7F7F7FULL;

// 1 in each byte of `word` that is not zero, 0 in each that is: a byte's
// low seven bits, plus 0x7F, carry into its top bit when any is set.
uint64_t nonzero_bytes(uint64_t word) {
  const uint64_t low = (word & LOW_SEVEN_BITS_OF_EACH_BYTE) + LOW_SEVEN_BITS_OF_EACH_BYTE;
  return ((low | word) >> 7) & LOW_BIT_OF_EACH_BYTE;
}

uint64_t load_word(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

Glance glance(const uint8_t* marks) {
  const uint64_t w0 = load_word(marks), w1 = load_word(marks + 8), w2 = load_word(marks + 16),
                 w3 = load_word(marks + 24), w4 = load_word(marks + 32), w5 = load_word(marks + 40);
  const uint64_t w6 = static_cast<uint64_t>(marks[48]) | static_cast<uint64_t>(marks[49]) << 8;
  uint64_t any = w0 | w1 | w2 | w3 | w4 | w5 | w6;
  Glance g;
  // A player with no mark in these bytes, as many who registered and never
  // marked a state, needs no count.
  if (any == 0) return g;
  // Per byte lane: how many of its 7 bytes are not zero.
  const uint64_t nonzero = nonzero_bytes(w0) + nonzero_bytes(w1) + nonzero_bytes(w2) +
                           nonzero_bytes(w3) + nonzero_bytes(w4) + nonzero_bytes(w5) +
                           nonzero_bytes(w6);
  // The bits set in any byte: all eight bytes of `any` folded into one.
  any |= any >> 32;
  any |= any >> 16;
  any |= any >> 8;
  g.any = static_cast<uint8_t>(any);
  // The eight lanes summed into the top byte; at most 50, so no lane carries.
  g.states = static_cast<uint8_t>((nonzero * LOW_BIT_OF_EACH_BYTE) >> 56);
  return g;
}

// For each byte value, a word whose byte k is 1 when the value has the bit
// 0x80 >> k: adding these up over the 50 mark bytes counts the states of
// all eight categories at once, each in its own byte (at most 50).
constexpr std::array<uint64_t, 256> SPREAD = [] {
  std::array<uint64_t, 256> spread{};
  for (unsigned b = 0; b < 256; ++b) {
    for (int k = 0; k < 8; ++k) {
      if ((b & (0x80u >> k)) != 0) spread[b] |= uint64_t{1} << (8 * k);
    }
  }
  return spread;
}();


// A text field of a record image as a terminated text, also when the field
// holds no terminator.
void field_text(const uint8_t* field, size_t width, char* out) {
  std::memcpy(out, field, width);
  out[width] = '\0';
}

// The leader's call sign, and the tag of his BBS when he is a member's
// caller.
void store_call(StandingsBlock& block, int category, const uint8_t* record) {
  char call[CALL_WIDTH + 1];
  char last[NAME_WIDTH + 1];
  field_text(record + CALL_AT, CALL_WIDTH, call);
  field_text(record + LAST_AT, NAME_WIDTH, last);
  store_leader_call(block.leader_call[category], sizeof block.leader_call[category], call,
                    member_tag_of(last));
}

// This record takes the lead of each category first..first+7 in which its
// count is strictly greater than the leader's. Returns the lowest leader
// count of the eight afterwards.
int take_leads(StandingsBlock& block, int first, const int (&counts)[8], const uint8_t* record) {
  int floor = STATE_COUNT;
  for (int k = 0; k < 8; ++k) {
    const int c = first + k;
    if (counts[k] > block.leader_count[c]) {
      block.leader_count[c] = static_cast<int16_t>(counts[k]);
      store_call(block, c, record);
    }
    if (block.leader_count[c] < floor) floor = block.leader_count[c];
  }
  return floor;
}

void take_overall_lead(StandingsBlock& block, int total, const uint8_t* record) {
  block.leader_count[0] = static_cast<int16_t>(total);
  char first[NAME_WIDTH + 1];
  char last[NAME_WIDTH + 1];
  field_text(record + DISPLAY_FIRST_AT, NAME_WIDTH, first);
  field_text(record + DISPLAY_LAST_AT, NAME_WIDTH, last);
  char name[2 * NAME_WIDTH + 2];
  std::snprintf(name, sizeof name, "%s %s", first, last);
  store_text(block.overall_leader, name);  // cut to 60 characters
  store_call(block, 0, record);
}

void tally_record(StandingsTally& tally, StandingsBlock& block, const uint8_t* record) {
  const uint8_t* band_marks = record + BANDS_AT;
  const uint8_t* mode_marks = record + MODES_AT;
  const Glance bands = glance(band_marks);
  const Glance modes = glance(mode_marks);
  tally.players_by_bands[bands.any] += 1;
  tally.players_by_modes[modes.any] += 1;

  // No state has more bits set than `any` holds, so the player's total is
  // at most this; only above the overall leader's count is it counted.
  const int most = bands.states * bits_set(bands.any) + modes.states * bits_set(modes.any);
  const bool may_lead_overall = most > block.leader_count[0];

  int band_counts[8] = {};
  int mode_counts[8] = {};
  if (may_lead_overall || bands.states > tally.band_floor) {
    count_states_by_bit(band_marks, band_counts);
    tally.band_floor = take_leads(block, FIRST_BAND, band_counts, record);
  }
  if (may_lead_overall || modes.states > tally.mode_floor) {
    count_states_by_bit(mode_marks, mode_counts);
    tally.mode_floor = take_leads(block, FIRST_MODE, mode_counts, record);
  }
  if (may_lead_overall) {
    int total = 0;
    for (int k = 0; k < 8; ++k) total += band_counts[k] + mode_counts[k];
    if (total > block.leader_count[0]) take_overall_lead(block, total, record);
  }
}

// Adds to the competitors of the categories first..first+7 the players
// counted by their bits: a player competes in each category whose bit he
// has.
void add_competitors(StandingsBlock& block, int first, const int32_t (&players_by_bits)[256]) {
  for (int bits = 0; bits < 256; ++bits) {
    for (int k = 0; k < 8; ++k) {
      if ((bits & (0x80 >> k)) != 0) block.competitors[first + k] += players_by_bits[bits];
    }
  }
}

}  // namespace

void count_states_by_bit(const uint8_t* marks, int (&counts)[8]) {
  uint64_t sums = 0;
  for (int s = 0; s < STATE_COUNT; ++s) sums += SPREAD[marks[s]];
  for (int k = 0; k < 8; ++k) counts[k] = static_cast<int>((sums >> (8 * k)) & 0xFF);
}

void tally_begin(StandingsTally& tally, StandingsBlock& block) {
  tally = StandingsTally{};
  std::memset(block.overall_leader, 0, sizeof block.overall_leader);
  block.player_count = 0;
  for (int c = 0; c < CATEGORY_COUNT; ++c) {
    store_text(block.leader_call[c], NO_LEADER);
    block.competitors[c] = 0;
    block.leader_count[c] = 0;
  }
}

void tally_records(StandingsTally& tally, StandingsBlock& block, const uint8_t* records,
                   size_t count) {
  for (size_t r = 0; r < count; ++r) tally_record(tally, block, records + r * PLAYER_RECORD_SIZE);
  block.player_count += static_cast<int32_t>(count);
}

void tally_end(const StandingsTally& tally, StandingsBlock& block) {
  add_competitors(block, FIRST_BAND, tally.players_by_bands);
  add_competitors(block, FIRST_MODE, tally.players_by_modes);
  block.competitors[0] = block.player_count;
}

}  // namespace qsotrak
