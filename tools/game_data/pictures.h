// The game's pictures: the background, the cell frame, the numbered cells,
// the menu buttons, the grid and time choices and the two menu figures.
// Pictures drawn opaque over the background are painted on the piece of
// background they cover, so that their rounded corners blend in.
#pragma once

#include <string>

#include "canvas.h"

namespace gamedata {

Canvas Background();            // 600 x 450
Canvas CellFrame();             // 50 x 50, black inside (the colour key)
Canvas NumberCell(int number);  // 50 x 50

// Where the game draws the menu pictures, and their sizes.
constexpr int kButtonWidth = 200;
constexpr int kButtonHeight = 50;
constexpr int kTimeChoiceWidth = 150;
constexpr int kFigureWidth = 250;
constexpr int kFigureHeight = 150;

enum class MenuButton { Ordering, Memory };
Canvas MenuButtonPicture(const Canvas& background, MenuButton which, bool highlighted);
// The grid choice of n x n cells (3, 6 or 9), drawn at the given row (100,
// 200 or 300).
Canvas GridChoice(const Canvas& background, int n, int top, bool highlighted);
// The showing time of 1, 2 or 3 seconds, drawn at the given row.
Canvas TimeChoice(const Canvas& background, int seconds, int top, bool highlighted);
Canvas Figure(const Canvas& background, MenuButton which);

}  // namespace gamedata
