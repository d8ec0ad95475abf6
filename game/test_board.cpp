// The test board (see test_board.h).
#include "game/test_board.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "engine/engine.h"

namespace {

// Holds the state and drawing that the tests share. Loading replaces the pictures and sounds and
// resets the counters; PlaceCells then fills two parallel lists, positions and values, up to
// cellCount. Because values are sorted and positions are not, index order is click order, and the
// first foundCount entries are the cells already found.
constexpr int kLastCellColumn = 10;  // codes beyond it draw at kFarColumnX
constexpr int kFarColumnX = 550;
constexpr int kLastCellRow = 7;  // remainders beyond it draw at kFarRowY
constexpr int kFarRowY = 400;
constexpr int kInitialCellCount = 4;
constexpr int kInitialValueMaximum = 9;

const char* const kGridChoicePaths[kChoiceCount] = {"..\\pic\\menu\\m3.bmp", "..\\pic\\menu\\m6.bmp",
                                                    "..\\pic\\menu\\m9.bmp"};
const char* const kGridChoiceLitPaths[kChoiceCount] = {"..\\pic\\menu\\c3.bmp", "..\\pic\\menu\\c6.bmp",
                                                       "..\\pic\\menu\\c9.bmp"};
const char* const kSecondsChoicePaths[kChoiceCount] = {"..\\pic\\menu\\sb1.bmp", "..\\pic\\menu\\sb2.bmp",
                                                       "..\\pic\\menu\\sb3.bmp"};
const char* const kSecondsChoiceLitPaths[kChoiceCount] = {"..\\pic\\menu\\sc1.bmp", "..\\pic\\menu\\sc2.bmp",
                                                          "..\\pic\\menu\\sc3.bmp"};
const char* const kSoundPaths[kBoardSoundCount] = {"../sound/se0.wav", "../sound/se1.wav", "../sound/se2.wav",
                                                   "../sound/se3.wav"};

bool Contains(const int* list, int n, int value) { return std::find(list, list + n, value) != list + n; }

}  // namespace

TestBoard::TestBoard() { LoadTestResources(); }

// The fields keep their old handles after this, so a caller must overwrite them, as
// LoadTestResources does at once.
void TestBoard::ReleaseTestResources() {
  // Handles of 0 (nothing loaded yet) or -1 (a failed load) are refused
  // quietly.
  for (int i = 0; i < kChoiceCount; ++i) {
    DeleteGraphHandle(gridChoiceGraphs[i], 0);
    DeleteGraphHandle(gridChoiceLitGraphs[i], 0);
    DeleteGraphHandle(secondsChoiceGraphs[i], 0);
    DeleteGraphHandle(secondsChoiceLitGraphs[i], 0);
  }
  DeleteGraphHandle(backgroundGraph, 0);
  for (int handle : numberGraphs) DeleteGraphHandle(handle, 0);
  DeleteGraphHandle(frameGraph, 0);
  for (int handle : sounds) DeleteSoundHandle(handle, 0);
}

void TestBoard::LoadTestResources() {
  ReleaseTestResources();
  for (int i = 0; i < kChoiceCount; ++i) gridChoiceGraphs[i] = LoadGraphDefault(kGridChoicePaths[i]);
  for (int i = 0; i < kChoiceCount; ++i) gridChoiceLitGraphs[i] = LoadGraphDefault(kGridChoiceLitPaths[i]);
  for (int i = 0; i < kChoiceCount; ++i) secondsChoiceGraphs[i] = LoadGraphDefault(kSecondsChoicePaths[i]);
  for (int i = 0; i < kChoiceCount; ++i) secondsChoiceLitGraphs[i] = LoadGraphDefault(kSecondsChoiceLitPaths[i]);
  backgroundGraph = LoadGraphDefault("..\\pic\\background.bmp");
  for (int i = 0; i < kNumberGraphCount; ++i) {
    // The longest name, with number 16, takes 16 characters and the terminator, so 32 bytes are
    // enough.
    char path[32];
    std::snprintf(path, sizeof path, "..\\number\\%d.bmp", i);
    numberGraphs[i] = LoadGraphDefault(path);
  }
  frameGraph = LoadGraphDefault("..\\pic\\waku.bmp");
  for (int i = 0; i < kBoardSoundCount; ++i) sounds[i] = LoadSound(kSoundPaths[i]);

  // gridMaximum, seconds, foundCount, trial and previousChoice are not reset here and carry over
  // from the last test on this board.
  score = 0;
  choice = 0;
  valueMaximum = kInitialValueMaximum;
  state = 0;
  startTime = 0;
  misses = 0;
  std::fill(std::begin(trialTimes), std::end(trialTimes), 0);
  cellCount = kInitialCellCount;
}

// Each axis is handled by itself: with x off the screen the column stays while the row still
// follows the mouse. Mouse (275, 130) gives column 5, row 2 and pixel (250, 100).
void TestBoard::UpdateCursorCell() {
  if (mouseX >= 0 && mouseX < kScreenWidth) {
    cursorColumn = mouseX / kCellSize;
    cursorPixelX = kCellSize * cursorColumn;
  }
  if (mouseY >= 0 && mouseY < kScreenHeight) {
    cursorRow = mouseY / kCellSize;
    cursorPixelY = kCellSize * cursorRow;
  }
}

// One decimal digit is enough for the row, since the screen height of 450 allows rows 0 to 8; code
// 52 is column 5, row 2.
bool TestBoard::IsCursorCell(int position) const { return position / 10 == cursorColumn && position % 10 == cursorRow; }

// Draws at random and repeats until the result is unused. This ends only if cellCount is at most
// (gridMaximum + 1) squared minus 1 and at most valueMaximum, so the callers must keep both
// limits.
void TestBoard::PlaceCells() {
  std::fill(std::begin(positions), std::end(positions), kEmptyCell);
  std::fill(std::begin(values), std::end(values), kEmptyCell);
  // Both lists start filled with 0, so the top-left cell and the value 0 are
  // never chosen.
  int usedPositions[kMaxCells] = {};
  int usedValues[kMaxCells] = {};
  const int count = std::min(cellCount, kMaxCells);
  for (int i = 0; i < count; ++i) {
    int position = 0;
    do {
      const int column = RandomUpTo(gridMaximum);
      const int row = RandomUpTo(gridMaximum);
      position = column * 10 + row;
    } while (Contains(usedPositions, kMaxCells, position));
    usedPositions[i] = position;
    positions[i] = position;

    int value = 0;
    do {
      value = RandomUpTo(valueMaximum);
    } while (Contains(usedValues, kMaxCells, value));
    usedValues[i] = value;
    values[i] = value;
  }
  // Only values are sorted, which pairs the smallest with the first position drawn: 7, 2, 9, 4
  // become 2, 4, 7, 9. Unused entries hold 999 and stay at the end.
  SortCellValues(values, kMaxCells);
}

void TestBoard::DrawCells(int count) const {
  for (int i = 0; i < std::min(count, kMaxCells); ++i) {
    const int value = values[i];
    // Guards the index into numberGraphs; an entry left at kEmptyCell is skipped here.
    if (value < 0 || value >= kNumberGraphCount) continue;
    DrawGraph(CellPixelX(positions[i]), CellPixelY(positions[i]), numberGraphs[value], 0);
  }
}

void TestBoard::DrawAllCells() const { DrawCells(cellCount); }

void TestBoard::DrawFoundCells() const { DrawCells(foundCount); }

int CellPixelX(int code) {
  const int column = code / 10;
  return column >= 0 && column <= kLastCellColumn ? kCellSize * column : kFarColumnX;
}

int CellPixelY(int code) {
  const int row = code % 10;
  // Row 8 takes the fallback, which equals 50 x 8, so the ninth row of the largest grid is still
  // drawn in its place.
  return row >= 0 && row <= kLastCellRow ? kCellSize * row : kFarRowY;
}

// Each pass runs from the end and carries the smallest remaining value down to index i: 5, 3, 4
// becomes 3, 5, 4 and then 3, 4, 5. With n of 0 or 1 no pass runs.
void SortCellValues(int* values, int n) {
  for (int i = 0; i <= n - 2; ++i) {
    for (int j = n - 1; j >= i + 1; --j) {
      if (values[j] < values[j - 1]) std::swap(values[j - 1], values[j]);
    }
  }
}
