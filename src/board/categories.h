// The seventeen categories, the band and mode bit masks, the 50 states and
// their places on the board's grid.
#pragma once

#include <cstdint>

#include "door/door_config.h"
#include "records/data_files.h"

namespace qsotrak {

using Category = int16_t;    // 0 all, 1..8 bands, 9..16 modes, -1 none
using BandMask = uint8_t;    // 0x80 80 m .. 0x01 10 m, 0xFF every band
using ModeMask = uint8_t;    // 0x80 CW .. 0x01 the eighth mode, 0xFF every mode
using StateIndex = int16_t;  // 0..49, alphabetical by full name

constexpr Category NO_CATEGORY = -1;
constexpr uint8_t ALL_BITS = 0xFF;

extern const char* const STATE_CODES[STATE_COUNT];   // "AL", "AK", ...
extern const char* const STATE_NAMES[STATE_COUNT];   // "ALABAMA", ...
extern const char* const CATEGORY_NAMES[CATEGORY_COUNT];  // "ALL", "80 Meter", ...
constexpr int GRID_COLUMNS[5] = {3, 17, 29, 45, 62};

// The band and mode menus of the board. The mode menu is a format whose %s
// is the eighth mode's configured name.
constexpr const char* BAND_MENU =
    "[1] 80  [2] 40  [3] 30  [4] 20  [5] 17  [6] 15  [7] 12  [8] 10  [9] ALL";
constexpr const char* MODE_MENU_FORMAT =
    "[1] CW [2] SSB [3] DIGI [4] SSTV [5] QRP [6] YL [7] OSCAR [8] %s";

// The category of a selection; a pair that is none of the seventeen gives 0.
Category category_of_selection(BandMask band, ModeMask mode);

// The announcement name: the configured eighth-mode name for 16, else the
// CATEGORY_NAMES entry.
const char* category_name(Category category, const DoorConfig& config);

// state_is_worked, count_worked and toggle_state, the marks of a record in
// a selection, are the record's own (records/data_files.h).

struct GridCell {
  int row;
  int column;
};
GridCell grid_cell(StateIndex state);

}  // namespace qsotrak
