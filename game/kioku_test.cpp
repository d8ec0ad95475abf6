// The memory test (see kioku_test.h).
#include "game/kioku_test.h"

#include "engine/engine.h"
#include "game/game_frame.h"

namespace {

// Selection states.
constexpr int kChoosingGrid = 0;
constexpr int kChoosingSeconds = 1;
// Selection and test states share board.state and overlap in value: this one equals kShowing.
constexpr int kChosen = 2;

// Test states.
constexpr int kStartCountDown = 0;
constexpr int kCountingDown = 1;
constexpr int kShowing = 2;
constexpr int kAnswering = 3;

constexpr int kChoiceX = 100;
constexpr int kChoiceRows[kChoiceCount] = {100, 200, 300};
constexpr int kChoiceHeight = 50;
constexpr int kGridChoiceRight = 300;
constexpr int kSecondsChoiceRight = 250;
constexpr int kGridMaximumChoices[kChoiceCount] = {2, 5, 8};  // 3 x 3, 6 x 6, 9 x 9
constexpr int kChoiceWaitMs = 400;
constexpr int kClickWaitMs = 300;
constexpr int kEndPauseMs = 1000;
constexpr int kMissLimit = 4;
constexpr int kCountDownX = 250;
constexpr int kCountDownY = 200;

// The choice row under the mouse (0 to 2) for choices ending at `right`,
// or -1 (bounds exclusive).
int ChoiceRowAt(int x, int y, int right) {
  // The bounds are exclusive, so with right = 300 the columns 101 to 299 count, and x = 100 or x =
  // 300 gives -1.
  if (!(x > kChoiceX && x < right)) return -1;
  for (int i = 0; i < kChoiceCount; ++i) {
    if (y > kChoiceRows[i] && y < kChoiceRows[i] + kChoiceHeight) return i;
  }
  return -1;
}

// One choice screen: the pictures, the one under the mouse lit; the choice
// it stands for (0 for none), with the tick when the choice changes.
int RunChoiceScreen(TestBoard& board, const int* graphs, const int* litGraphs, int (*rowAt)(int, int),
                    const int* choiceValues) {
  for (int i = 0; i < kChoiceCount; ++i) DrawGraph(kChoiceX, kChoiceRows[i], graphs[i], 0);
  const int row = rowAt(board.mouseX, board.mouseY);
  if (row >= 0) DrawGraph(kChoiceX, kChoiceRows[row], litGraphs[row], 0);
  // 0 is reserved for no row under the mouse, so the values in choiceValues must be nonzero to be
  // selectable.
  board.choice = row >= 0 ? choiceValues[row] : 0;
  if (board.choice != board.previousChoice) {
    if (board.choice != 0) PlayGameSound(board.sounds[kTickSound]);
    board.previousChoice = board.choice;
  }
  return board.choice;
}

// Picks the digit from the time since startTime: 3 in the first second, then 2, then 1. Here
// choice only numbers the second, so that a change of it sounds one tick. At exactly 3000 ms no
// branch applies and the next frame decides.
void RunCountDown(TestBoard& board) {
  const unsigned now = ReadMillisecondClock(0);
  // Unsigned subtraction stays right when the clock wraps: from 4294967290 to 10 is 16 ms.
  const unsigned elapsed = now - board.startTime;
  if (elapsed < 1000) {
    DrawGraph(kCountDownX, kCountDownY, board.numberGraphs[3], 0);
    board.choice = 1;
  } else if (elapsed < 2000) {
    DrawGraph(kCountDownX, kCountDownY, board.numberGraphs[2], 0);
    board.choice = 2;
  } else if (elapsed < 3000) {
    DrawGraph(kCountDownX, kCountDownY, board.numberGraphs[1], 0);
    board.choice = 3;
  } else if (elapsed > 3000) {
    // The showing time is measured from here, so startTime must be renewed before the state
    // changes.
    board.startTime = now;
    board.PlaceCells();
    board.state = kShowing;
  }
  if (board.choice != board.previousChoice) {
    PlayGameSound(board.sounds[kTickSound]);
    board.previousChoice = board.choice;
  }
}

void RunAnswering(TestBoard& board) {
  board.DrawFoundCells();
  if (!LeftButtonHeld()) return;
  // Only the next position in ascending order counts; a click on a cell already found is a miss
  // like one on an empty cell.
  const bool found = board.foundCount >= 0 && board.foundCount < board.cellCount && board.foundCount < kMaxCells &&
                     board.IsCursorCell(board.positions[board.foundCount]);
  if (found) {
    PlayGameSound(board.sounds[kTickSound]);
    ++board.foundCount;
    if (board.foundCount == board.cellCount) {
      PlayGameSound(board.sounds[kClearedSound]);
      ApplyLevelCleared(board);
    }
  } else {
    PlayGameSound(board.sounds[kWrongSound]);
    ApplyMiss(board);
  }
  // The button is read as held, not as newly pressed. Without the wait, the next frame would judge
  // the same press against the following cell and count a miss.
  SleepWithMessages(kClickWaitMs);
}

}  // namespace

int GridChoiceRowAt(int x, int y) { return ChoiceRowAt(x, y, kGridChoiceRight); }

int SecondsChoiceRowAt(int x, int y) { return ChoiceRowAt(x, y, kSecondsChoiceRight); }

void ApplyLevelCleared(TestBoard& board) {
  ++board.cellCount;
  board.state = kStartCountDown;
  if (board.cellCount >= kMaxCells) {
    board.cellCount = kMaxCells;
    board.gridMaximum = 8;
  }
  // PlaceCells never uses the top-left cell, so a 3 x 3 grid holds 8. When cellCount reaches 9, 9
  // >= 3 x 3 raises gridMaximum from 2 to 3; otherwise the search for a free cell would never end.
  if (board.cellCount >= (board.gridMaximum + 1) * (board.gridMaximum + 1)) ++board.gridMaximum;
  // Keeps valueMaximum above cellCount, so distinct values do not run out. From 4 cells and
  // maximum 9, it first grows at 9 cells, to 10, and it stops at 16 with 15 cells, the last number
  // that has a picture.
  if (board.cellCount >= board.valueMaximum) ++board.valueMaximum;
  // Uses the cell count and grid already raised above, in integer division: the first clear on a 3
  // x 3 grid shown for 3 seconds adds 2 x 5 / 3 = 3.
  if (board.seconds > 0) board.score += board.gridMaximum * board.cellCount / board.seconds;
}

void ApplyMiss(TestBoard& board) {
  --board.cellCount;
  // Lowered together with cellCount, so the distance between the two stays the same; the grid is
  // not shrunk.
  --board.valueMaximum;
  ++board.misses;
  board.state = kStartCountDown;
}

const char* GameOverVerdict(int score) {
  if (score < 50) return "頑張りましょう";
  if (score < 100) return "平均的なスコアかと思われます";
  if (score >= 150) return "かなりすごいです";
  return "平均以上のスコアと思われます";
}

void SelectKiokuDifficulty(TestBoard& board) {
  static constexpr int kSecondsChoices[kChoiceCount] = {1, 2, 3};
  board.LoadTestResources();
  SleepWithMessages(1000);
  while (ContinueGameLoop()) {
    BeginGameFrame(&board.mouseX, &board.mouseY);
    DrawGraph(0, 0, board.backgroundGraph, 0);
    DrawLabeledNumber(100, 50, "難易度を選択してください", board.choice, 10, MakeScreenColor(0, 0, 0), 0);
    if (board.state == kChoosingGrid) {
      const int choice = RunChoiceScreen(board, board.gridChoiceGraphs, board.gridChoiceLitGraphs, &GridChoiceRowAt,
                                         kGridMaximumChoices);
      if (LeftButtonHeld() && choice != 0) {
        board.gridMaximum = choice;
        board.state = kChoosingSeconds;
        // The seconds choices lie in the same rows as the grid choices, so a button still held
        // without this pause would pick a time at once.
        SleepWithMessages(kChoiceWaitMs);
      }
    } else if (board.state == kChoosingSeconds) {
      const int choice = RunChoiceScreen(board, board.secondsChoiceGraphs, board.secondsChoiceLitGraphs,
                                         &SecondsChoiceRowAt, kSecondsChoices);
      if (LeftButtonHeld() && choice != 0) {
        board.seconds = choice;
        board.state = kChosen;
        SleepWithMessages(kChoiceWaitMs);
      }
    }
    if (board.state == kChosen) break;
    PresentScreen();
  }
  // Left before both choices (Escape or quit): the grid and time are not
  // set, so there is no test to run.
  const bool chosen = board.state == kChosen;
  // Needed before the test runs: kChosen read as kShowing would skip the count-down and the
  // placing of cells.
  board.state = kStartCountDown;
  if (chosen) RunKiokuTest(board);
}

void RunKiokuTest(TestBoard& board) {
  while (ContinueGameLoop()) {
    BeginGameFrame(&board.mouseX, &board.mouseY);
    DrawGraph(0, 0, board.backgroundGraph, 0);
    board.UpdateCursorCell();
    if (board.state == kStartCountDown) {
      board.startTime = ReadMillisecondClock(0);
      board.state = kCountingDown;
      // With both set to 0, the first second of the count-down counts as a change and ticks.
      board.choice = 0;
      board.previousChoice = 0;
    }
    // These checks are separate ifs in phase order, so a phase that ends hands over to the next
    // within the same frame.
    if (board.state == kCountingDown) RunCountDown(board);
    if (board.state == kShowing) {
      if (ReadMillisecondClock(0) - board.startTime < static_cast<unsigned>(board.seconds) * 1000u) {
        board.DrawAllCells();
      } else {
        board.state = kAnswering;
        // The count of the previous level is still stored here, and RunAnswering uses it as the
        // index of the next cell to click.
        board.foundCount = 0;
      }
    }
    if (board.state == kAnswering) RunAnswering(board);
    DrawGraph(board.cursorPixelX, board.cursorPixelY, board.frameGraph, 1);
    if (board.cellCount <= 0 || board.misses >= kMissLimit) {
      // Gives time to release the button after the last wrong click; the game-over screen closes
      // on a held button.
      SleepWithMessages(kEndPauseMs);
      PlayGameSound(board.sounds[kEndSound]);
      ShowGameOver(board);
      return;
    }
    DrawLabeledNumber(480, 420, "score", board.score, 10, MakeScreenColor(0, 0, 0), 0);
    PresentScreen();
  }
}

void ShowGameOver(TestBoard& board) {
  while (ContinueGameLoop()) {
    BeginGameFrame(&board.mouseX, &board.mouseY);
    const int white = MakeScreenColor(255, 255, 255);
    DrawLabeledNumber(100, 100, "ゲームオーバです。貴方のスコア", board.score, 10, white, 0);
    DrawStringDefault(100, 120, "でした", white, 0);
    DrawStringDefault(100, 140, GameOverVerdict(board.score), white, 0);
    DrawStringDefault(100, 200, "左クリックでメニューに戻ります", white, 0);
    PresentScreen();
    if (LeftButtonHeld()) break;
  }
}
