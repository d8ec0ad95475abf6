// The game's entry: the engine settings, start-up, the menu and shutdown.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/engine.h"
#include "game/menu_screen.h"

namespace {

// The pictures are read relative to the current folder, so a game started
// from anywhere but its bin folder finds none of them: says which file was
// looked for, and where.
void ReportMissingPicture(const char* fileName) {
  std::string name = fileName;
  std::replace(name.begin(), name.end(), '\\', '/');
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  const std::string where = (folder / name).lexically_normal().string();
  std::fprintf(stderr,
               "cannot load the picture %s relative to the folder %s (looked for %s): "
               "start the game from its bin folder\n",
               name.c_str(), folder.c_str(), where.c_str());
}

}  // namespace

int WinMain(void*, void*, char*, int) {
  SetMainWindowTitle("Kelvaro? ver0.000");
  EnableAppLog(0);
  SetScreenMode(600, 450, 16, -1);
  ChangeWindowMode(1);
  if (EngineStartup() == -1) return -1;
  SetDrawTarget(kBackScreen);

  MenuScreen menu;
  if (menu.backgroundGraph == -1) {
    ReportMissingPicture(kMenuBackgroundFile);
    EngineShutdown();
    return -1;
  }
  menu.RunMenu();

  EngineShutdown();
  return 0;
}
