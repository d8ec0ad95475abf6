// The memory test: a grid and a showing time are chosen, then after a
// count-down numbers are shown in some cells for that time, hidden, and
// clicked in ascending order.  A cleared level adds a cell and raises the
// score; a wrong click removes a cell and counts a miss; four misses or no
// cell left end the test on the game-over screen.
#pragma once

#include "game/test_board.h"

// The two choice screens, then the test on the menu's board.
void SelectKiokuDifficulty(TestBoard& board);
// The count-down, showing and answering rounds until the test ends.
void RunKiokuTest(TestBoard& board);
// The score and its verdict until a left click.
void ShowGameOver(TestBoard& board);

// The row (0 to 2, top to bottom) of the grid choice or of the showing-time
// choice under a mouse position, or -1 (bounds exclusive).
int GridChoiceRowAt(int x, int y);
int SecondsChoiceRowAt(int x, int y);

// The level rules: one cell more after a cleared level (at most 15, which
// forces the 9 x 9 grid), the grid and value range grown to hold it, and the
// score raised by grid maximum x cells / seconds; one cell and one value
// fewer and a miss after a wrong click.  Both start a new count-down.
void ApplyLevelCleared(TestBoard& board);
void ApplyMiss(TestBoard& board);
// The game-over screen's verdict for a score.
const char* GameOverVerdict(int score);
