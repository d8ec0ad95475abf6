// The game's entry: the engine settings, start-up, the frame loop and
// shutdown.
#include "game/win_main.h"

#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_restore.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/input/input.h"
#include "engine/system/app_log.h"
#include "engine/system/clock.h"
#include "engine/system/engine_startup.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"

namespace {
constexpr int kEscapeScanCode = 1;
}

int WinMain(void*, void*, char*, int) {
  SetMainWindowTitle("Kelvaro? ver0.000");
  EnableAppLog(0);
  SetScreenMode(600, 450, 16, -1);
  ChangeWindowMode(1);
  if (EngineStartup() == -1) return -1;
  SetDrawTarget(kBackScreen);

  int mouseX = 0;
  int mouseY = 0;
  while (PumpWindowMessages() == 0 && IsKeyDown(kEscapeScanCode) == 0) {
    SleepWithMessages(0);
    ReadMousePosition(&mouseX, &mouseY);
    ClearDrawTarget();
    ReadMouseButtons();
    PresentScreen();
  }

  EngineShutdown();
  return 0;
}
