// The board's cell placement, cursor cell and cell positions on the screen.
#include "game/test_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/base/random_mt.h"
#include "game_fixture.h"

namespace {

// The board on a running engine without the game's files: every handle is
// -1 and only the board's logic is at work.
class TestBoardTest : public gametest::StartedEngineTest {};

// A cell code is ten times the column plus the row, so code 0 is the top-left cell and must stay
// unused. Grid 2 spans columns and rows 0 to 2, nine cells less that one, so its 8 cells leave
// none free; grid 3 with 15 cells is just as full.
TEST_F(TestBoardTest, PlacesDistinctCellsAwayFromTheTopLeftWithSortedDistinctValues) {
  struct Case {
    int gridMaximum;
    int cellCount;
    int valueMaximum;
  };
  // The fullest boards the level rules allow on each grid, and the 15 cells
  // of the ordering test.
  const Case cases[] = {{2, 8, 9}, {3, 15, 16}, {5, 4, 9}, {8, 15, 15}, {8, 1, 2}};
  // One board serves all the cases, so 4 cells placed after 15 also show that PlaceCells empties
  // the slots left over.
  TestBoard board;
  for (const Case& c : cases) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      SCOPED_TRACE(testing::Message() << "grid " << c.gridMaximum << " cells " << c.cellCount << " seed " << seed);
      SeedRandomMT(seed);
      board.gridMaximum = c.gridMaximum;
      board.cellCount = c.cellCount;
      board.valueMaximum = c.valueMaximum;
      board.PlaceCells();

      std::set<int> cells(board.positions, board.positions + c.cellCount);
      ASSERT_EQ(cells.size(), static_cast<size_t>(c.cellCount));
      for (int p : cells) {
        ASSERT_NE(p, 0);
        ASSERT_LE(p / 10, c.gridMaximum);
        ASSERT_LE(p % 10, c.gridMaximum);
      }
      // The whole array must be sorted, so kEmptyCell in the unused slots may not be smaller than
      // a placed value. Equal values are neighbours in sorted order, which lets adjacent_find
      // catch any duplicate; it stops at cellCount because the empty slots do repeat.
      ASSERT_TRUE(std::is_sorted(board.values, board.values + kMaxCells));
      ASSERT_TRUE(std::adjacent_find(board.values, board.values + c.cellCount) == board.values + c.cellCount);
      ASSERT_GE(board.values[0], 1);
      ASSERT_LE(board.values[c.cellCount - 1], c.valueMaximum);
      for (int i = c.cellCount; i < kMaxCells; ++i) {
        ASSERT_EQ(board.positions[i], kEmptyCell);
        ASSERT_EQ(board.values[i], kEmptyCell);
      }
      if (c.cellCount == 15 && c.valueMaximum == 15) {
        for (int i = 0; i < 15; ++i) ASSERT_EQ(board.values[i], i + 1);
      }
    }
  }
}

TEST_F(TestBoardTest, TheSameSeedPlacesTheSameCells) {
  TestBoard a;
  TestBoard b;
  for (TestBoard* board : {&a, &b}) {
    // Both boards draw from one shared generator; without a new seed the second would go on where
    // the first stopped.
    SeedRandomMT(77);
    board->gridMaximum = 8;
    board->cellCount = 15;
    board->valueMaximum = 15;
    board->PlaceCells();
  }
  EXPECT_TRUE(std::equal(a.positions, a.positions + kMaxCells, b.positions));
}

TEST_F(TestBoardTest, CursorCellFollowsTheMouseOnlyOnTheScreen) {
  struct Case {
    int x, y;
    int column, row;  // expected, from a cell of (5, 5)
  };
  // Each axis is judged by itself: x 600 is past the right edge and keeps column 5, while y 200
  // still gives row 200 / 50 = 4.
  const Case cases[] = {
      {0, 0, 0, 0},   {49, 50, 0, 1},   {599, 449, 11, 8}, {600, 200, 5, 4},
      {-1, -1, 5, 5}, {300, 450, 6, 5}, {-5, 120, 5, 2},
  };
  TestBoard board;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    board.cursorColumn = board.cursorRow = 5;
    board.cursorPixelX = board.cursorPixelY = 250;
    board.mouseX = c.x;
    board.mouseY = c.y;
    board.UpdateCursorCell();
    EXPECT_EQ(board.cursorColumn, c.column);
    EXPECT_EQ(board.cursorRow, c.row);
    EXPECT_EQ(board.cursorPixelX, 50 * c.column);
    EXPECT_EQ(board.cursorPixelY, 50 * c.row);
    EXPECT_TRUE(board.IsCursorCell(c.column * 10 + c.row));
  }
}

// Tens give the column and units the row, 50 pixels each, so 87 is at (400, 350). Larger codes
// stop at column 11 (550) and row 8 (400).
TEST(CellPixelTest, CodesBeyondTheScreenDrawAtItsLastCells) {
  EXPECT_EQ(CellPixelX(0), 0);
  EXPECT_EQ(CellPixelX(87), 400);
  EXPECT_EQ(CellPixelX(107), 500);
  EXPECT_EQ(CellPixelX(kEmptyCell), 550);
  EXPECT_EQ(CellPixelY(87), 350);
  EXPECT_EQ(CellPixelY(88), 400);
  EXPECT_EQ(CellPixelY(kEmptyCell), 400);
}

// The fields are first set to values that a fresh test does not have, so a reset that misses one
// of them shows.
TEST_F(TestBoardTest, EachLoadStartsAFreshTest) {
  TestBoard board;
  board.score = 40;
  board.misses = 3;
  board.cellCount = 9;
  board.valueMaximum = 12;
  board.state = 3;
  board.trialTimes[2] = 500;
  board.LoadTestResources();
  EXPECT_EQ(board.score, 0);
  EXPECT_EQ(board.misses, 0);
  EXPECT_EQ(board.cellCount, 4);
  EXPECT_EQ(board.valueMaximum, 9);
  EXPECT_EQ(board.state, 0);
  EXPECT_EQ(board.trialTimes[2], 0);
  EXPECT_EQ(board.backgroundGraph, -1);
}

}  // namespace
