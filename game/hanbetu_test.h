// The ordering and timing test: the numbers 1 to 15 at random cells of a
// 9 x 9 grid, clicked in ascending order in four timed trials, then the
// times and their average on a result screen.
#pragma once

#include "game/test_board.h"

// Runs the four trials and the result screen on the menu's board.
void RunHanbetuTest(TestBoard& board);

// The mean of the four trial times in milliseconds, truncated toward zero.
int AverageTrialTime(const TestBoard& board);
// The result screen's verdict for an average time, or null for exactly
// 10000 ms.
const char* HanbetuVerdict(int averageMs);
