// Starts the engine on the real host and prints what the input services
// read, one line per change: "key <scan code> down|up", "buttons <mask> at
// <x>,<y>" and "char <bytes>" for every character taken from the ring.
// Escape ends it.
#include <cstdio>

#include "engine/graphics/screen.h"
#include "engine/input/input.h"
#include "engine/base/app_log.h"
#include "engine/base/clock.h"
#include "engine/system/engine_startup.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "platform/process.h"

namespace {

constexpr int kEscape = 0x01;

void PrintKeyChanges(int* wasDown) {
  for (int code = 1; code < 256; ++code) {
    int down = IsKeyDown(code);
    if (down == wasDown[code]) continue;
    wasDown[code] = down;
    std::printf("key %02x %s\n", code, down ? "down" : "up");
  }
}

void PrintTypedCharacters() {
  char ch[2];
  while (int n = PopInputChar(ch, 1)) {
    std::printf("char");
    for (int i = 0; i < n; ++i) std::printf(" %02x", static_cast<unsigned char>(ch[i]));
    std::printf("\n");
  }
}

}  // namespace

int main() {
  SetMainWindowTitle("input probe");
  EnableAppLog(0);
  SetScreenMode(320, 240, 16, -1);
  ChangeWindowMode(1);
  if (EngineStartup() == -1) platform::process::exitProcess(1);
  std::printf("ready\n");
  std::fflush(stdout);

  int wasDown[256] = {};
  int wasButtons = 0;
  while (PumpWindowMessages() == 0 && !wasDown[kEscape]) {
    PrintKeyChanges(wasDown);
    int x = 0;
    int y = 0;
    ReadMousePosition(&x, &y);
    int buttons = ReadMouseButtons();
    if (buttons != wasButtons) {
      wasButtons = buttons;
      std::printf("buttons %d at %d,%d\n", buttons, x, y);
    }
    PrintTypedCharacters();
    std::fflush(stdout);
    SleepWithMessages(5);
  }
  EngineShutdown();
  // Ends the way the game's process does.
  platform::process::exitProcess(0);
}
