#include "board/board_grid.h"

#include <gtest/gtest.h>

namespace qsotrak {
namespace {

TEST(BoardGrid, CellsFillColumnByColumn) {
  struct Case {
    StateIndex state;
    int row, column;
  };
  const Case cases[] = {{0, 9, 3},   {9, 18, 3},   {10, 9, 17}, {19, 18, 17}, {20, 9, 29},
                        {32, 11, 45}, {39, 18, 45}, {40, 9, 62}, {49, 18, 62}};
  for (const Case& c : cases) {
    const GridCell cell = grid_cell(c.state);
    EXPECT_EQ(cell.row, c.row) << c.state;
    EXPECT_EQ(cell.column, c.column) << c.state;
  }
}

}  // namespace
}  // namespace qsotrak
