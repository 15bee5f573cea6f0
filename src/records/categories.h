// The competition's vocabulary: the seventeen categories, the band and mode
// bits of a record's marks and selection, and the 50 states.
#pragma once

#include <cstdint>

#include "records/data_files.h"

namespace qsotrak {

using Category = int16_t;    // 0 all, 1..8 bands, 9..16 modes, -1 none
using BandMask = uint8_t;    // 0x80 80 m .. 0x01 10 m, 0xFF every band
using ModeMask = uint8_t;    // 0x80 CW .. 0x01 the eighth mode, 0xFF every mode
using StateIndex = int16_t;  // 0..49, alphabetical by full name

constexpr Category NO_CATEGORY = -1;
constexpr uint8_t ALL_BITS = 0xFF;
// Categories 1..8 are the bands from 80 m down, 9..16 the modes from CW on;
// category FIRST_BAND_CATEGORY + k (or FIRST_MODE_CATEGORY + k) has the mark
// bit 0x80 >> k.
constexpr Category FIRST_BAND_CATEGORY = 1;
constexpr Category FIRST_MODE_CATEGORY = 9;

extern const char* const STATE_CODES[STATE_COUNT];   // "AL", "AK", ...
extern const char* const STATE_NAMES[STATE_COUNT];   // "ALABAMA", ...
extern const char* const CATEGORY_NAMES[CATEGORY_COUNT];  // "ALL", "80 Meter", ...

// The band and mode bits a selection covers, as a record's band_select and
// mode_select hold them.
struct Selection {
  BandMask band;
  ModeMask mode;
};

// The selection the board makes for a category: every band and mode for 0,
// one band bit for 1..8, one mode bit for 9..16; no bits for any other.
Selection category_selection(Category category);

// Whether the category is one band or one mode (1..16), the categories
// that are won and restarted.
constexpr bool is_band_or_mode_category(Category category) {
  return category >= FIRST_BAND_CATEGORY && category < CATEGORY_COUNT;
}

// The category of a selection; a pair that is none of the seventeen gives 0.
Category category_of_selection(BandMask band, ModeMask mode);

// Whether a selection is one of the seventeen the board makes.
bool is_board_selection(BandMask band, ModeMask mode);

// The state an upper-cased entry on the board names: a postal code for two
// characters, the beginning of a name for more; -1 when none.
StateIndex find_state(const char* entry);

// The announcement name: the configured eighth-mode name (QSOTRAK.CFG's)
// for 16, else the CATEGORY_NAMES entry.
const char* category_name(Category category, const char* eighth_mode);

// How many of the 50 states the record has marked in a band or mode
// category (1..16); 0 for any other.
int states_in_category(const PlayerRecord& record, Category category);

}  // namespace qsotrak
