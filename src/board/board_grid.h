// Where the board puts the 50 states, and its band and mode menus.
#pragma once

#include "records/categories.h"

namespace qsotrak {

constexpr int GRID_COLUMNS[5] = {3, 17, 29, 45, 62};

// The band and mode menus of the board. The mode menu is a format whose %s
// is the eighth mode's configured name.
constexpr const char* BAND_MENU =
    "[1] 80  [2] 40  [3] 30  [4] 20  [5] 17  [6] 15  [7] 12  [8] 10  [9] ALL";
constexpr const char* MODE_MENU_FORMAT =
    "[1] CW [2] SSB [3] DIGI [4] SSTV [5] QRP [6] YL [7] OSCAR [8] %s";

// A state's place on the board: ten rows of five columns, filled column by
// column.
struct GridCell {
  int row;
  int column;
};
GridCell grid_cell(StateIndex state);

}  // namespace qsotrak
