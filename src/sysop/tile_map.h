// The 50 states as a tile map: each state a square on a grid of 8 rows and
// 11 columns, placed roughly where the state lies (Alaska and Hawaii in the
// west, as maps of the states show them).
#pragma once

#include "records/categories.h"

namespace qsotrak {

constexpr int TILE_ROWS = 8;
constexpr int TILE_COLUMNS = 11;

struct TilePlace {
  int row;     // 1..TILE_ROWS, from the north
  int column;  // 1..TILE_COLUMNS, from the west
};

TilePlace tile_place(StateIndex state);

}  // namespace qsotrak
