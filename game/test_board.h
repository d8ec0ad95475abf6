// The board both tests run on: the tests' pictures and sounds, the mouse
// mapped to a grid of 50-pixel cells, random distinct cells with random
// distinct values, and the numbered cells drawn on the screen.
//
// A cell position is coded as column x 10 + row; kEmptyCell marks an unused
// entry.
#pragma once

constexpr int kCellSize = 50;
constexpr int kScreenWidth = 600;
constexpr int kScreenHeight = 450;
constexpr int kMaxCells = 15;
constexpr int kEmptyCell = 999;
constexpr int kNumberGraphCount = 17;  // "0" to "16"
constexpr int kChoiceCount = 3;
constexpr int kBoardSoundCount = 4;
constexpr int kTrialCount = 4;

// The board's sounds.
constexpr int kTickSound = 0;     // count-down tick and correct click
constexpr int kWrongSound = 1;    // wrong click
constexpr int kClearedSound = 2;  // every cell found
constexpr int kEndSound = 3;      // end of a test

struct TestBoard {
  // Loads the board's resources.
  TestBoard();

  // Loads every picture and sound of the tests (the previous load's are
  // deleted first) and resets the score, choice, state, clock, misses and
  // trial times, with 4 cells and values up to 9.
  void LoadTestResources();
  // The cell under the mouse; a position off the screen keeps the old cell.
  void UpdateCursorCell();
  // Fills positions and values for the cell count: distinct cells other
  // than the top-left one, and distinct values from 1 to the value maximum
  // sorted ascending, so the cells are clicked in the order of positions.
  void PlaceCells();
  void DrawAllCells() const;
  // The cells found so far.
  void DrawFoundCells() const;
  // Whether a coded position is the cell under the mouse.
  bool IsCursorCell(int position) const;

  // Every field starts at 0 (the handles too) before the first load.
  int mouseX = 0;
  int mouseY = 0;
  int score = 0;
  int backgroundGraph = 0;
  int numberGraphs[kNumberGraphCount] = {};
  int frameGraph = 0;
  int gridChoiceGraphs[kChoiceCount] = {};     // 3 x 3, 6 x 6, 9 x 9
  int gridChoiceLitGraphs[kChoiceCount] = {};  // the same under the mouse
  int secondsChoiceGraphs[kChoiceCount] = {};  // 1, 2, 3 seconds
  int secondsChoiceLitGraphs[kChoiceCount] = {};
  int cursorPixelX = 0;
  int cursorPixelY = 0;
  int cursorColumn = 0;
  int cursorRow = 0;
  int state = 0;
  unsigned startTime = 0;  // millisecond clock at the start of a phase or trial
  int cellCount = 0;
  int positions[kMaxCells] = {};
  int values[kMaxCells] = {};
  int foundCount = 0;
  int gridMaximum = 0;  // largest column and row index in use
  int seconds = 0;      // showing time of the memory test
  int choice = 0;
  int previousChoice = 0;
  int valueMaximum = 0;
  int sounds[kBoardSoundCount] = {};
  int misses = 0;
  int trial = 0;
  int trialTimes[kTrialCount] = {};

 private:
  void DrawCells(int count) const;
  void ReleaseTestResources();
};

// Screen position of a coded cell: 50 x column (550 beyond column 10) and
// 50 x row (400 beyond row 7).
int CellPixelX(int code);
int CellPixelY(int code);
// Ascending bubble sort of the first n values.
void SortCellValues(int* values, int n);
