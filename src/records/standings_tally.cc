// Counting the standings record by record. The counting rules: a category's
// count is the number of states marked in it, the overall count the number
// of marks over all 100 mark bytes; a leader is replaced only by a strictly
// greater count, so of equal counts the earlier record leads; a competitor
// has at least one state marked in the category; category 0's competitors
// are all players.
#include "records/standings_tally.h"

#include <bit>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <emmintrin.h>
#endif

namespace qsotrak {

namespace {

constexpr const char* NO_LEADER = "-----";

constexpr size_t FIRST_AT = offsetof(PlayerRecord, display_first);
constexpr size_t LAST_AT = offsetof(PlayerRecord, display_last);
constexpr size_t CALL_AT = offsetof(PlayerRecord, call_sign);
constexpr size_t BANDS_AT = offsetof(PlayerRecord, band_marks);
constexpr size_t MODES_AT = offsetof(PlayerRecord, mode_marks);
constexpr size_t NAME_WIDTH = sizeof(PlayerRecord::display_first);
constexpr size_t CALL_WIDTH = sizeof(PlayerRecord::call_sign);

constexpr uint64_t LOW_BITS = 0x0101010101010101ULL;

// 50 mark bytes as seven words; the last holds bytes 48 and 49 alone.
struct MarkWords {
  uint64_t w[7];
};

// Loaded straight from the record image, without reading past the 50 bytes.
inline MarkWords load_marks(const uint8_t* marks) {
  MarkWords m;
  for (int i = 0; i < 6; ++i) std::memcpy(&m.w[i], marks + 8 * i, 8);
  uint64_t tail;
  std::memcpy(&tail, marks + 42, 8);  // bytes 42..49; 42..47 are in m.w[5]
  if constexpr (std::endian::native == std::endian::little) {
    m.w[6] = tail >> 48;
  } else {
    m.w[6] = tail & 0xFFFF;
  }
  return m;
}

inline int popcount_portable(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((x * LOW_BITS) >> 56);
}

// Number of set bits in the 50 bytes: the marks of all eight categories.
inline int marks_set(const MarkWords& m) {
  int n = 0;
  for (uint64_t word : m.w) n += popcount_portable(word);
  return n;
}

// Number of the 50 bytes with any bit set: no category of the eight can
// count more states than that.
inline int states_marked(const MarkWords& m) {
  int n = 0;
  for (uint64_t word : m.w) {
    uint64_t t = word | (word >> 4);
    t |= t >> 2;
    t |= t >> 1;
    n += popcount_portable(t & LOW_BITS);
  }
  return n;
}

// The bits set in any of the 50 bytes.
inline uint8_t any_marks(const MarkWords& m) {
  uint64_t all = 0;
  for (uint64_t word : m.w) all |= word;
  all |= all >> 32;
  all |= all >> 16;
  all |= all >> 8;
  return static_cast<uint8_t>(all & 0xFF);
}

// counts[k]: how many of the 50 bytes have bit (0x80 >> k) set.
void count_states(const MarkWords& m, int counts[8]) {
  for (int k = 0; k < 8; ++k) {
    uint64_t lanes = 0;  // each byte lane sums at most 7 ones
    for (uint64_t word : m.w) lanes += (word >> (7 - k)) & LOW_BITS;
    counts[k] = static_cast<int>((lanes * LOW_BITS) >> 56);
  }
}

// A text field of a record image as a terminated text, also when the field
// holds no terminator.
void field_text(const uint8_t* field, size_t width, char* out) {
  std::memcpy(out, field, width);
  out[width] = '\0';
}

void store_call(StandingsBlock& block, int category, const uint8_t* record) {
  char call[CALL_WIDTH + 1];
  field_text(record + CALL_AT, CALL_WIDTH, call);
  store_text(block.leader_call[category], call);
}

// Takes the eight categories first..first+7 over from their leaders where
// the counts of this record's 50 bytes at `marks` are strictly greater;
// returns their new floor.
template <typename Scan>
[[gnu::noinline]] int take_leads(StandingsBlock& block, int first, const uint8_t* marks,
                                 const uint8_t* record) {
  int counts[8];
  Scan::count_states(marks, counts);
  int floor = STATE_COUNT;
  for (int k = 0; k < 8; ++k) {
    const int c = first + k;
    if (static_cast<int16_t>(counts[k]) > block.leader_count[c]) {
      block.leader_count[c] = static_cast<int16_t>(counts[k]);
      store_call(block, c, record);
    }
    if (block.leader_count[c] < floor) floor = block.leader_count[c];
  }
  return floor;
}

[[gnu::noinline]] void take_overall_lead(StandingsBlock& block, int total,
                                         const uint8_t* record) {
  block.leader_count[0] = static_cast<int16_t>(total);
  char first[NAME_WIDTH + 1];
  char last[NAME_WIDTH + 1];
  field_text(record + FIRST_AT, NAME_WIDTH, first);
  field_text(record + LAST_AT, NAME_WIDTH, last);
  char name[2 * NAME_WIDTH + 2];
  std::snprintf(name, sizeof name, "%s %s", first, last);
  store_text(block.overall_leader, name);
  store_call(block, 0, record);
}

// The eight bits of `bits` as eight byte lanes of 0 or 1, lane i for the
// bit of value 1 << i, so that the competitors of eight categories are
// summed with one addition per player.
inline uint64_t spread_bits(uint8_t bits) {
  const uint64_t picked = (bits * LOW_BITS) & 0x8040201008040201ULL;
  return ((picked + 0x7F7F7F7F7F7F7F7FULL) & 0x8080808080808080ULL) >> 7;
}

// Adds byte lanes summed by spread_bits to the competitors of the eight
// categories first..first+7 (category first + k has the bit 0x80 >> k).
void add_competitors(int32_t (&competitors)[8], uint64_t lanes) {
  for (int i = 0; i < 8; ++i) {
    competitors[7 - i] += static_cast<int32_t>((lanes >> (8 * i)) & 0xFF);
  }
}

// What the count needs of one record's 100 mark bytes (the band marks, then
// the mode marks).
struct MarkScan {
  uint8_t any_band;  // the bits set in any band byte
  uint8_t any_mode;
  int band_states;   // states with any band mark
  int mode_states;
};

struct PortableScan {
  static MarkScan scan(const uint8_t* marks) {
    const MarkWords bands = load_marks(marks);
    const MarkWords modes = load_marks(marks + STATE_COUNT);
    return {any_marks(bands), any_marks(modes), states_marked(bands), states_marked(modes)};
  }
  static int total(const uint8_t* marks) {
    return marks_set(load_marks(marks)) + marks_set(load_marks(marks + STATE_COUNT));
  }
  static void count_states(const uint8_t* marks, int counts[8]) {
    qsotrak::count_states(load_marks(marks), counts);
  }
};

template <typename Scan>
[[gnu::always_inline]] inline void tally_block(StandingsTally& tally, StandingsBlock& block,
                                               const uint8_t* records, size_t count) {
  constexpr size_t LANE_LIMIT = 255;  // a byte lane holds up to 255 players
  uint64_t band_lanes = 0;
  uint64_t mode_lanes = 0;
  size_t in_lanes = 0;
  for (size_t r = 0; r < count; ++r) {
    const uint8_t* record = records + r * PLAYER_RECORD_SIZE;
    const MarkScan s = Scan::scan(record + BANDS_AT);
    band_lanes += spread_bits(s.any_band);
    mode_lanes += spread_bits(s.any_mode);
    if (++in_lanes == LANE_LIMIT) {
      add_competitors(tally.band_competitors, band_lanes);
      add_competitors(tally.mode_competitors, mode_lanes);
      band_lanes = mode_lanes = 0;
      in_lanes = 0;
    }
    if (s.band_states > tally.band_floor) {
      tally.band_floor = take_leads<Scan>(block, 1, record + BANDS_AT, record);
    }
    if (s.mode_states > tally.mode_floor) {
      tally.mode_floor = take_leads<Scan>(block, 9, record + MODES_AT, record);
    }
    // No state carries more marks than there are bits in any_band (any_mode),
    // so the player's total is at most this; only above the overall
    // leader's count must it be counted exactly.
    const int most = s.band_states * std::popcount(s.any_band) +
                     s.mode_states * std::popcount(s.any_mode);
    if (most > block.leader_count[0]) {
      const int total = Scan::total(record + BANDS_AT);
      if (static_cast<int16_t>(total) > block.leader_count[0]) {
        take_overall_lead(block, total, record);
      }
    }
  }
  add_competitors(tally.band_competitors, band_lanes);
  add_competitors(tally.mode_competitors, mode_lanes);
  block.player_count += static_cast<int32_t>(count);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen bytes at a time, with the processor's bit-count instruction. The
// 100 bytes are read as seven pieces of 16 at 0, 16, .., 80 and 84, so that
// nothing past them is read; the last piece adds bytes 96 to 99 only.
struct VectorScan {
  // counts[k]: how many of the 50 bytes at `marks` have bit 0x80 >> k set,
  // read as pieces of 16 at 0, 16, 32 and 34.
  [[gnu::target("popcnt")]] static void count_states(const uint8_t* marks, int counts[8]) {
    __m128i v[4];
    for (int i = 0; i < 3; ++i) {
      v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + 16 * i));
    }
    v[3] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + 34));
    for (int k = 0; k < 8; ++k) {
      // The top bit of every byte is now the bit 0x80 >> k.
      const uint64_t bits = static_cast<uint64_t>(_mm_movemask_epi8(v[0])) |
                            static_cast<uint64_t>(_mm_movemask_epi8(v[1])) << 16 |
                            static_cast<uint64_t>(_mm_movemask_epi8(v[2])) << 32 |
                            static_cast<uint64_t>(_mm_movemask_epi8(v[3]) >> 14) << 48;
      counts[k] = std::popcount(bits);
      for (__m128i& piece : v) piece = _mm_add_epi8(piece, piece);
    }
  }

  static inline uint8_t fold_or(__m128i v) {
    v = _mm_or_si128(v, _mm_srli_si128(v, 8));
    v = _mm_or_si128(v, _mm_srli_si128(v, 4));
    uint32_t x = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    x |= x >> 16;
    x |= x >> 8;
    return static_cast<uint8_t>(x & 0xFF);
  }

  [[gnu::always_inline]] static inline MarkScan scan(const uint8_t* marks) {
    __m128i v[7];
    for (int i = 0; i < 6; ++i) {
      v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + 16 * i));
    }
    v[6] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + 84));

    // One bit per byte, set when the byte is 0.
    const __m128i zero = _mm_setzero_si128();
    uint64_t zero_bits[7];
    for (int i = 0; i < 7; ++i) {
      zero_bits[i] = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[i], zero)));
    }
    // Bytes 0..63, and 64..99 (bits 0..35).
    const uint64_t marked_low =
        ~(zero_bits[0] | zero_bits[1] << 16 | zero_bits[2] << 32 | zero_bits[3] << 48);
    const uint64_t marked_high =
        ~(zero_bits[4] | zero_bits[5] << 16 | (zero_bits[6] >> 12) << 32) & ((1ULL << 36) - 1);
    constexpr uint64_t BAND_BYTES = (1ULL << 50) - 1;

    const __m128i band_tail = _mm_setr_epi8(-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i last_four = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1);
    const __m128i bands = _mm_or_si128(_mm_or_si128(v[0], v[1]),
                                       _mm_or_si128(v[2], _mm_and_si128(v[3], band_tail)));
    const __m128i modes =
        _mm_or_si128(_mm_or_si128(_mm_andnot_si128(band_tail, v[3]), v[4]),
                     _mm_or_si128(v[5], _mm_and_si128(v[6], last_four)));

    return {fold_or(bands), fold_or(modes), std::popcount(marked_low & BAND_BYTES),
            std::popcount(marked_low >> 50) + std::popcount(marked_high)};
  }

  // Marks over all 100 bytes.
  [[gnu::always_inline]] static inline int total(const uint8_t* marks) {
    int total = 0;
    for (int i = 0; i < 12; ++i) {
      uint64_t word;
      std::memcpy(&word, marks + 8 * i, 8);
      total += std::popcount(word);
    }
    uint32_t last;
    std::memcpy(&last, marks + 96, 4);
    return total + std::popcount(last);
  }
};

[[gnu::target("popcnt")]] void tally_vector(StandingsTally& tally, StandingsBlock& block,
                                           const uint8_t* records, size_t count) {
  tally_block<VectorScan>(tally, block, records, count);
}

bool processor_has_popcnt() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt");
}

const bool HAVE_POPCNT = processor_has_popcnt();
#endif

}  // namespace

void tally_begin(StandingsTally& tally, StandingsBlock& block) {
  std::memset(&tally, 0, sizeof tally);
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
#if defined(__x86_64__) && defined(__GNUC__)
  if (HAVE_POPCNT) {
    tally_vector(tally, block, records, count);
    return;
  }
#endif
  tally_records_portable(tally, block, records, count);
}

void tally_records_portable(StandingsTally& tally, StandingsBlock& block,
                            const uint8_t* records, size_t count) {
  tally_block<PortableScan>(tally, block, records, count);
}

void tally_end(const StandingsTally& tally, StandingsBlock& block) {
  for (int k = 0; k < 8; ++k) {
    block.competitors[1 + k] = tally.band_competitors[k];
    block.competitors[9 + k] = tally.mode_competitors[k];
  }
  block.competitors[0] = block.player_count;
}

}  // namespace qsotrak
