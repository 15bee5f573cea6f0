// Where each state's tile stands.
#include "sysop/tile_map.h"

#include <cstring>

namespace qsotrak {

namespace {

struct Tile {
  const char* code;
  int row;
  int column;
};

// By rows from the north, each row from the west.
constexpr Tile TILES[STATE_COUNT] = {
    {"AK", 1, 1},  {"ME", 1, 11},
    {"WI", 2, 6},  {"VT", 2, 10}, {"NH", 2, 11},
    {"WA", 3, 1},  {"ID", 3, 2},  {"MT", 3, 3},  {"ND", 3, 4},  {"MN", 3, 5},
    {"IL", 3, 6},  {"MI", 3, 7},  {"NY", 3, 9},  {"MA", 3, 10},
    {"OR", 4, 1},  {"NV", 4, 2},  {"WY", 4, 3},  {"SD", 4, 4},  {"IA", 4, 5},
    {"IN", 4, 6},  {"OH", 4, 7},  {"PA", 4, 8},  {"NJ", 4, 9},  {"CT", 4, 10},
    {"RI", 4, 11},
    {"CA", 5, 1},  {"UT", 5, 2},  {"CO", 5, 3},  {"NE", 5, 4},  {"MO", 5, 5},
    {"KY", 5, 6},  {"WV", 5, 7},  {"VA", 5, 8},  {"MD", 5, 9},  {"DE", 5, 10},
    {"AZ", 6, 2},  {"NM", 6, 3},  {"KS", 6, 4},  {"AR", 6, 5},  {"TN", 6, 6},
    {"NC", 6, 7},  {"SC", 6, 8},
    {"OK", 7, 4},  {"LA", 7, 5},  {"MS", 7, 6},  {"AL", 7, 7},  {"GA", 7, 8},
    {"HI", 8, 1},  {"TX", 8, 4},  {"FL", 8, 9},
};

}  // namespace

TilePlace tile_place(StateIndex state) {
  for (const Tile& t : TILES) {
    if (std::strcmp(t.code, STATE_CODES[state]) == 0) return {t.row, t.column};
  }
  return {1, 1};  // every state has its tile; the tests hold the table to that
}

}  // namespace qsotrak
