// The ordering and timing test (see hanbetu_test.h).
#include "game/hanbetu_test.h"

#include <cstdint>

#include "engine/engine.h"
#include "game/game_frame.h"

namespace {

// Times four rounds of clicking fifteen numbered cells in ascending order on the shared board,
// then shows the four times with their average. Each round lays out new cells, raises foundCount
// whenever the held button meets the next position, and stores its duration in trialTimes, which
// the result screen reads.
constexpr int kOrderingCells = 15;
constexpr int kOrderingGridMaximum = 8;  // columns and rows 0 to 8
constexpr int kUnusedSeconds = 60;
constexpr int kVerdictThresholdMs = 10000;
constexpr int kEndPauseMs = 1000;

const char* const kTrialLabels[kTrialCount] = {"1回目のタイム", "2回目のタイム", "3回目のタイム", "4回目のタイム"};

void DrawTrialTimes(const TestBoard& board, int color) {
  for (int i = 0; i < kTrialCount; ++i)
    DrawLabeledNumber(400, 350 + 25 * i, kTrialLabels[i], board.trialTimes[i], 10, color, 0);
}

// One trial: until every cell was clicked in order, or the loop ends.
void RunTrial(TestBoard& board) {
  board.PlaceCells();
  board.foundCount = 0;
  board.startTime = ReadMillisecondClock(0);
  while (ContinueGameLoop()) {
    BeginGameFrame(&board.mouseX, &board.mouseY);
    DrawGraph(0, 0, board.backgroundGraph, 0);
    board.DrawAllCells();
    // The cursor cell is still the previous frame's here: it moves below.
    if (LeftButtonHeld() && board.IsCursorCell(board.positions[board.foundCount])) {
      ++board.foundCount;
      PlayGameSound(board.sounds[kTickSound]);
    }
    board.UpdateCursorCell();
    for (int i = 0; i < board.foundCount; ++i) {
      DrawGraph(CellPixelX(board.positions[i]), CellPixelY(board.positions[i]), board.frameGraph, 1);
    }
    DrawTrialTimes(board, MakeScreenColor(0, 0, 0));
    // Leaving here keeps foundCount below cellCount for the next frame's lookup; after the
    // fifteenth hit the index would be 15, one past the end of positions.
    if (board.foundCount >= board.cellCount) break;
    PresentScreen();
  }
  board.trialTimes[board.trial] = static_cast<int>(ReadMillisecondClock(0) - board.startTime);
  // A round cut short by the end of the loop is counted too, so the caller's loop still finishes
  // after four rounds.
  ++board.trial;
}

void ShowHanbetuResult(TestBoard& board) {
  const int average = AverageTrialTime(board);
  while (ContinueGameLoop()) {
    BeginGameFrame(&board.mouseX, &board.mouseY);
    const int white = MakeScreenColor(255, 255, 255);
    DrawLabeledNumber(100, 100, "貴方の平均タイムは", average, 10, white, 0);
    DrawStringDefault(100, 120, "でした(ミリ秒)", white, 0);
    if (const char* verdict = HanbetuVerdict(average)) DrawStringDefault(100, 140, verdict, white, 0);
    DrawTrialTimes(board, white);
    DrawStringDefault(100, 200, "左クリックでメニューに戻ります", white, 0);
    PresentScreen();
    if (LeftButtonHeld()) break;
  }
}

}  // namespace

int AverageTrialTime(const TestBoard& board) {
  int64_t sum = 0;
  for (int time : board.trialTimes) sum += time;
  // Integer division drops the fraction: 9000 + 10000 + 11000 + 10001 = 40001 gives 10000, for
  // which HanbetuVerdict returns null and no verdict line is drawn.
  return static_cast<int>(sum / kTrialCount);
}

const char* HanbetuVerdict(int averageMs) {
  if (averageMs > kVerdictThresholdMs) return "頑張りましょう";
  if (averageMs < kVerdictThresholdMs) return "平均以上早いと思われます";
  return nullptr;
}

void RunHanbetuTest(TestBoard& board) {
  // Must come before the settings below, since the load puts cellCount back to 4 and valueMaximum
  // to 9.
  board.LoadTestResources();
  board.cellCount = kOrderingCells;
  board.gridMaximum = kOrderingGridMaximum;
  board.seconds = kUnusedSeconds;
  board.valueMaximum = kOrderingCells;
  // The load leaves trial alone, so on a second run it would still be 4 and no round would start.
  board.trial = 0;
  while (board.trial < kTrialCount) RunTrial(board);

  SleepWithMessages(kEndPauseMs);
  PlayGameSound(board.sounds[kEndSound]);
  ShowHanbetuResult(board);
}
