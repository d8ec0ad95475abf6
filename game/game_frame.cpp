// The frame steps and sound playing shared by the game's screens.
#include "game/game_frame.h"

#include "engine/engine.h"
#include "game/sound_observer.h"

namespace {

constexpr int kPlayInBackground = 1;
constexpr int kFromTop = 1;

}  // namespace

GameSoundObserver g_gameSoundObserver = nullptr;

// The pump runs first, so the key test follows the handled messages; a non-zero pump result ends
// the loop without reading the key.
bool ContinueGameLoop() { return PumpWindowMessages() == 0 && IsKeyDown(kEscapeScanCode) == 0; }

void BeginGameFrame(int* mouseX, int* mouseY) {
  SleepWithMessages(0);
  ReadMousePosition(mouseX, mouseY);
  ClearDrawTarget();
}

bool LeftButtonHeld() { return (ReadMouseButtons() & kLeftButton) != 0; }

void PlayGameSound(int handle) {
  PlaySoundHandle(handle, kPlayInBackground, kFromTop);
  // The observer is optional and is told the handle after the play call, whatever that call
  // returned.
  if (g_gameSoundObserver != nullptr) g_gameSoundObserver(handle);
}
