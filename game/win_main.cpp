// The game's entry: the engine settings, start-up, the menu and shutdown.
#include "game/win_main.h"

#include "engine/base/app_log.h"
#include "engine/graphics/draw_screen_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/screen.h"
#include "engine/system/engine_startup.h"
#include "engine/system/window_mode.h"
#include "game/menu_screen.h"

int WinMain(void*, void*, char*, int) {
  SetMainWindowTitle("Kelvaro? ver0.000");
  EnableAppLog(0);
  SetScreenMode(600, 450, 16, -1);
  ChangeWindowMode(1);
  if (EngineStartup() == -1) return -1;
  SetDrawTarget(kBackScreen);

  MenuScreen menu;
  menu.RunMenu();

  EngineShutdown();
  return 0;
}
