// The frame steps and sound playing shared by the game's screens.
#include "game/game_frame.h"

#include "engine/engine.h"
#include "game/game_testing.h"

namespace {

constexpr int kPlayInBackground = 1;
constexpr int kFromTop = 1;

GameSoundObserver g_soundObserver = nullptr;

}  // namespace

bool ContinueGameLoop() { return PumpWindowMessages() == 0 && IsKeyDown(kEscapeScanCode) == 0; }

void BeginGameFrame(int* mouseX, int* mouseY) {
  SleepWithMessages(0);
  ReadMousePosition(mouseX, mouseY);
  ClearDrawTarget();
}

bool LeftButtonHeld() { return (ReadMouseButtons() & kLeftButton) != 0; }

void PlayGameSound(int handle) {
  PlaySoundHandle(handle, kPlayInBackground, kFromTop);
  if (g_soundObserver != nullptr) g_soundObserver(handle);
}

void SetGameSoundObserver(GameSoundObserver observer) { g_soundObserver = observer; }
