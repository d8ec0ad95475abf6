// Starts the engine on the real host in a 600 x 450 window and every frame
// clears the back screen, draws a line of Japanese text in white with the
// default font at (20, 20) and a labelled number at (20, 50), and presents
// the frame.  It prints "shown" after the first frame and ends when the
// window is closed.  With the arguments "headless <file>" it draws one
// frame on the headless host instead and writes it to the file (PPM).
#include <cstdio>
#include <cstring>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/draw_screen_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/screen_color.h"
#include "engine/base/app_log.h"
#include "engine/base/clock.h"
#include "engine/system/engine_startup.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "platform/process.h"
#include "probe_headless.h"

int main(int argc, char** argv) {
  const bool headless = argc > 2 && std::strcmp(argv[1], "headless") == 0;
  platform::HeadlessHost* host = headless ? UseHeadlessHost(1024, 768) : nullptr;
  SetMainWindowTitle("text probe");
  EnableAppLog(0);
  SetScreenMode(600, 450, 16, -1);
  ChangeWindowMode(1);
  if (EngineStartup() == -1) platform::process::exitProcess(1);
  SetDrawTarget(kBackScreen);
  bool first = true;
  while (PumpWindowMessages() == 0) {
    ClearDrawTarget();
    const int white = MakeScreenColor(255, 255, 255);
    DrawStringDefault(20, 20, "左クリックでメニューに戻ります", white, 0);
    DrawLabeledNumber(20, 50, "平均時間", 1234, 10, white, 0);
    PresentScreen();
    if (host != nullptr) {
      const bool written = WriteHeadlessFrame(*host, argv[2]);
      EngineShutdown();
      platform::process::exitProcess(written ? 0 : 1);
    }
    if (first) {
      std::printf("shown\n");
      std::fflush(stdout);
      first = false;
    }
    SleepWithMessages(10);
  }
  EngineShutdown();
  platform::process::exitProcess(0);
}
