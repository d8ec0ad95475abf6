// The memory test's level rules, the verdicts of both result screens and
// the menu's buttons under the mouse.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "game/hanbetu_test.h"
#include "game/kioku_test.h"
#include "game/menu_screen.h"
#include "game_fixture.h"

namespace {

class GameRulesTest : public gametest::StartedEngineTest {
 protected:
  // The memory test as it starts after the choices.
  void StartMemoryTest(TestBoard* board, int gridMaximum, int seconds) {
    board->LoadTestResources();
    board->gridMaximum = gridMaximum;
    board->seconds = seconds;
  }
};

// The board starts with four cells. A grid maximum of 2 means 3 x 3 squares, and the fifth cleared
// level brings nine cells, which would leave no square free, so the grid grows.
TEST_F(GameRulesTest, ThreeByThreeGrowsToFourByFourAfterFiveClearedLevels) {
  TestBoard board;
  StartMemoryTest(&board, 2, 1);
  // The gains are 2 x 5, 2 x 6, 2 x 7, 2 x 8 and 3 x 9: the cell count and the grid are raised
  // before the score is added.
  const int scores[] = {10, 22, 36, 52, 79};  // + grid maximum x cells / seconds
  for (int level = 0; level < 5; ++level) {
    board.state = 3;
    ApplyLevelCleared(board);
    EXPECT_EQ(board.state, 0);
    EXPECT_EQ(board.cellCount, 5 + level);
    EXPECT_EQ(board.score, scores[level]);
    EXPECT_EQ(board.gridMaximum, level < 4 ? 2 : 3);
  }
  // Nine cells need values up to 10, as the maximum has to stay above the cell count.
  EXPECT_EQ(board.valueMaximum, 10);
}

TEST_F(GameRulesTest, ScoreIsTruncatedBySeconds) {
  TestBoard board;
  StartMemoryTest(&board, 5, 3);
  // The fifth cell already counts here: 25 / 3 is 8.33, kept as 8.
  ApplyLevelCleared(board);  // 5 x 5 / 3
  EXPECT_EQ(board.score, 8);
}

TEST_F(GameRulesTest, FifteenCellsForceTheNineByNineGridAndAreNeverExceeded) {
  TestBoard board;
  StartMemoryTest(&board, 3, 2);
  board.cellCount = 14;
  board.valueMaximum = 15;
  ApplyLevelCleared(board);
  EXPECT_EQ(board.cellCount, 15);
  EXPECT_EQ(board.gridMaximum, 8);
  EXPECT_EQ(board.valueMaximum, 16);
  // A second cleared level at the cap must change neither the cells nor the values.
  ApplyLevelCleared(board);
  EXPECT_EQ(board.cellCount, 15);
  EXPECT_EQ(board.valueMaximum, 16);
}

TEST_F(GameRulesTest, AMissTakesOneCellAndOneValue) {
  TestBoard board;
  StartMemoryTest(&board, 2, 1);
  board.state = 3;
  ApplyMiss(board);
  EXPECT_EQ(board.cellCount, 3);
  EXPECT_EQ(board.valueMaximum, 8);
  EXPECT_EQ(board.misses, 1);
  EXPECT_EQ(board.state, 0);
}

// Whatever the order of cleared levels and misses, the board can always
// place its cells (placement would never end otherwise) and a number picture
// exists for every value.
TEST_F(GameRulesTest, LevelRulesKeepEveryBoardPlaceable) {
  // A fixed seed, so that a failing sequence comes again on the next run.
  std::mt19937 random(5);
  TestBoard board;
  for (int gridMaximum : {2, 5, 8}) {
    for (int run = 0; run < 50; ++run) {
      // The one board serves all runs and relies on this call to reset it: left at four misses, it
      // would skip the loop below.
      StartMemoryTest(&board, gridMaximum, 1 + run % 3);
      while (board.cellCount > 0 && board.misses < 4) {
        if (random() % 5 == 0) {
          ApplyMiss(board);
        } else {
          ApplyLevelCleared(board);
        }
        // An emptied board ends the run and has no cells to place, so the limits are not checked
        // on it.
        if (board.cellCount <= 0) break;
        ASSERT_LE(board.cellCount, kMaxCells);
        // At least one value stays unused, and below at least one square stays free: a 3 x 3 grid
        // takes at most 9 - 1 = 8 cells.
        ASSERT_GE(board.valueMaximum - board.cellCount, 1);
        ASSERT_LT(board.valueMaximum, kNumberGraphCount);
        ASSERT_GE((board.gridMaximum + 1) * (board.gridMaximum + 1) - 1, board.cellCount);
        ASSERT_LE(board.gridMaximum, 8);
      }
    }
  }
}

TEST(VerdictTest, GameOverVerdictThresholds) {
  struct Case {
    int score;
    const char* verdict;
  };
  // Scores on both sides of each threshold: 49 and 50, 99 and 100, 149 and 150.
  const Case cases[] = {
      {0, "頑張りましょう"},
      {49, "頑張りましょう"},
      {50, "平均的なスコアかと思われます"},
      {99, "平均的なスコアかと思われます"},
      {100, "平均以上のスコアと思われます"},
      {149, "平均以上のスコアと思われます"},
      {150, "かなりすごいです"},
  };
  for (const Case& c : cases) EXPECT_STREQ(GameOverVerdict(c.score), c.verdict) << c.score;
}

TEST(VerdictTest, OrderingVerdictThresholds) {
  EXPECT_STREQ(HanbetuVerdict(9999), "平均以上早いと思われます");
  // Exactly 10000 has no text, so the pointer itself is compared.
  EXPECT_EQ(HanbetuVerdict(10000), nullptr);
  EXPECT_STREQ(HanbetuVerdict(10001), "頑張りましょう");
}

TEST_F(GameRulesTest, AverageTimeIsTruncated) {
  TestBoard board;
  const int times[] = {2000000000, 2000000000, 2000000000, 3};  // the sum is beyond an int
  std::memcpy(board.trialTimes, times, sizeof times);
  // The sum is 6000000003, and a quarter of it, 1500000000.75, loses its fraction.
  EXPECT_EQ(AverageTrialTime(board), 1500000000);
  // The fourth time is still 3, which makes the sum 6.
  board.trialTimes[0] = board.trialTimes[1] = board.trialTimes[2] = 1;
  EXPECT_EQ(AverageTrialTime(board), 1);  // 6 / 4
}

TEST(MenuHoverTest, ButtonsAreHitInsideTheirBoundsOnly) {
  struct Case {
    int x, y, hover;
  };
  // The edges themselves miss: x = 100 and 300, y = 100, 150 and 350 hit no button, while 101 and
  // 299 do.
  const Case cases[] = {
      {101, 101, kHoverOrdering}, {299, 149, kHoverOrdering}, {200, 325, kHoverMemory}, {100, 125, kHoverNone},
      {300, 125, kHoverNone},     {200, 150, kHoverNone},     {200, 100, kHoverNone},   {200, 350, kHoverNone},
      {200, 200, kHoverNone},     {-1, -1, kHoverNone},
  };
  for (const Case& c : cases) EXPECT_EQ(MenuHoverAt(c.x, c.y), c.hover) << c.x << "," << c.y;
}

TEST(ChoiceScreenTest, ChoicesAreHitInsideTheirBoundsOnly) {
  struct Case {
    int x, y, gridRow, secondsRow;
  };
  // Both screens share their rows, but the seconds buttons are narrower: x = 249 hits both, x =
  // 250 only the grid choice.
  const Case cases[] = {
      {101, 101, 0, 0},   {101, 149, 0, 0},   {101, 201, 1, 1},   {101, 249, 1, 1},   {101, 301, 2, 2},
      {101, 349, 2, 2},   {200, 100, -1, -1}, {200, 150, -1, -1}, {200, 200, -1, -1}, {200, 250, -1, -1},
      {200, 300, -1, -1}, {200, 350, -1, -1}, {100, 125, -1, -1}, {249, 125, 0, 0},   {250, 325, 2, -1},
      {299, 225, 1, -1},  {300, 125, -1, -1}, {-1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GridChoiceRowAt(c.x, c.y), c.gridRow) << c.x << "," << c.y;
    EXPECT_EQ(SecondsChoiceRowAt(c.x, c.y), c.secondsRow) << c.x << "," << c.y;
  }
}

}  // namespace
