/*
 * Turns a state index into its cell: 42 gives row 11, column 62.
 */
#include "board/board_grid.h"

namespace qsotrak {

GridCell grid_cell(StateIndex state) {
  return {9 + state % 10, GRID_COLUMNS[state / 10]};
}

}  // namespace qsotrak
