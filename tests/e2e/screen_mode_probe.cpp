// Starts the engine on the real host in a 320 x 240 window at 32 bits (or,
// with the first argument "fullscreen", full screen) and then changes the
// screen as its further arguments say, one step each time a file named "go"
// appears in the folder it runs in (it removes the file):
//   full      ChangeWindowMode(0)
//   window    ChangeWindowMode(1)
//   WxHxB     SetScreenMode(W, H, B, -1)
//   toggle    lets the user switch modes (Alt+Enter, maximising) from then on
//   frame     nothing: says that the frame loop still runs
//   end       leaves the frame loop: the engine shuts down and the probe ends
// After each step it prints "<step> -> <result>" and every frame it prints
// the screen when it differs from the last one printed:
// "window|full WxHxB".  Every frame clears the back screen, draws a line of
// text in the step's colour at (10, 10) and presents the frame.  It prints
// "shown" after the first frame and ends when the window is closed or at
// the step "end".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/system/main_window_state.h"
#include "platform/process.h"

namespace {

bool TakeGoFile() { return std::remove("go") == 0; }

std::string ScreenNow() {
  int width = 0, height = 0;
  GetScreenSize(&width, &height);
  return std::string(IsWindowedMode() ? "window " : "full ") + std::to_string(width) + "x" + std::to_string(height) +
         "x" + std::to_string(GetScreenBitDepth());
}

int RunStep(const char* step) {
  if (std::strcmp(step, "full") == 0) return ChangeWindowMode(0);
  if (std::strcmp(step, "window") == 0) return ChangeWindowMode(1);
  if (std::strcmp(step, "toggle") == 0) {
    MainWindow().settings.allowUserToggle = 1;
    return 0;
  }
  if (std::strcmp(step, "frame") == 0) return 0;
  int width = 0, height = 0, bits = 0;
  if (std::sscanf(step, "%dx%dx%d", &width, &height, &bits) == 3) return SetScreenMode(width, height, bits, -1);
  return -100;
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int next = 1;
  const bool fullScreen = argc > 1 && std::strcmp(argv[1], "fullscreen") == 0;
  if (fullScreen) ++next;
  std::remove("go");
  SetMainWindowTitle("screen mode probe");
  SetScreenMode(320, 240, 32, -1);
  ChangeWindowMode(fullScreen ? 0 : 1);
  if (EngineStartup() == -1) platform::process::exitProcess(1);
  static const int kColours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}};
  std::string said;
  bool announced = false;
  int done = 0;
  while (PumpWindowMessages() == 0) {
    SetDrawTarget(kBackScreen);
    ClearDrawTarget();
    const int* c = kColours[done % 5];
    DrawStringDefault(10, 10, "screen mode probe", MakeScreenColor(c[0], c[1], c[2]), 0);
    PresentScreen();
    if (const std::string now = ScreenNow(); now != said) {
      said = now;
      Say(now);
    }
    if (!announced) {
      Say("shown");
      announced = true;
    }
    if (next < argc && TakeGoFile()) {
      const char* step = argv[next++];
      if (std::strcmp(step, "end") == 0) break;
      const int result = RunStep(step);
      ++done;
      Say(std::string(step) + " -> " + std::to_string(result));
    }
  }
  EngineShutdown();
  platform::process::exitProcess(0);
}
