// Least form of the screen log console until fonts stand: it opens only on a
// started DirectDraw renderer, which does not exist yet.
#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/system/main_window_state.h"
#include "engine/system/screen_log_console.h"

int OpenScreenLogConsole() {
  MainWindowState& s = MainWindow();
  if (GetDirectDrawObject() == nullptr || s.mainWindow == kNoWindow) return -1;
  if (s.screenLog.started) return 0;
  s.screenLog = ScreenLogConsole{};
  s.screenLog.started = 1;
  s.screenLog.fontSize = 16;
  s.screenLog.fontHandle = -1;
  s.screenLog.fontLost = 1;
  s.screenLog.counterC = 4;
  return 0;
}

int CloseScreenLogConsole() {
  ScreenLogConsole& c = MainWindow().screenLog;
  if (c.started) {
    c.fontLost = 1;
    c.fontHandle = -1;
    c.started = 0;
  }
  return 0;
}

int EnsureScreenLogFont() { return 0; }
int DrawScreenLogConsole() { return 0; }
int IsScreenLogVisible() { return MainWindow().screenLog.visible; }
