// The screen log console: up to 80 lines of text drawn over the screen with
// a 16-pixel edged font when presentation finds it visible.  Its font is
// made when needed and again after a device loss re-created the fonts.
#include "engine/system/screen_log_console.h"

#include <algorithm>

#include "engine/font/font.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/screen_color.h"
#include "engine/system/main_window_state.h"

namespace {

constexpr int kConsoleFontSize = 16;
constexpr int kConsoleFontThickness = 4;
constexpr int kConsoleFontType = 1;  // edged
constexpr int kConsoleCharsetIndex = 1;
constexpr int kConsoleThirdCounterStart = 4;

}  // namespace

// Returns -1 while there is no DirectDraw object or main window. On a console already open it
// returns 0 and leaves lines and counters as they are.
int OpenScreenLogConsole() {
  MainWindowState& s = MainWindow();
  if (GetDirectDrawObject() == nullptr || s.mainWindow == kNoWindow) return -1;
  ScreenLogConsole& c = s.screenLog;
  if (c.started) return 0;
  // Set before EnsureScreenLogFont runs, which would otherwise find the console closed and call
  // back into this function without end.
  c.started = 1;
  c.fontSize = kConsoleFontSize;
  c.fontHandle = -1;
  c.fontLost = 1;
  EnsureScreenLogFont();
  c.counterA = 0;
  c.counterB = 0;
  c.counterC = kConsoleThirdCounterStart;
  c.counterD = 0;
  c.visible = 0;
  for (auto& line : c.lines) line[0] = '\0';
  return 0;
}

int CloseScreenLogConsole() {
  ScreenLogConsole& c = MainWindow().screenLog;
  if (c.started) {
    // Once fontLost is 1 the handle no longer counts as a live font, so it is dropped without a
    // delete.
    if (c.fontLost == 0) DeleteFontHandle(c.fontHandle);
    c.fontLost = 1;
    c.fontHandle = -1;
    c.started = 0;
  }
  return 0;
}

int EnsureScreenLogFont() {
  ScreenLogConsole& c = MainWindow().screenLog;
  if (c.started == 0 && OpenScreenLogConsole() != 0) return 0;
  if (c.fontLost == 1) {
    c.fontHandle = CreateFontToHandle(nullptr, kConsoleFontSize, kConsoleFontThickness, kConsoleFontType,
                                      kConsoleCharsetIndex, -1, -1);
    c.fontLost = 0;
    // The flag is passed by address, so it must outlive the font; it lies in the global record,
    // which lasts for the whole process.
    SetFontDeleteNotify(c.fontHandle, &c.fontLost);
  }
  return 0;
}

// Does not test `visible` itself; that is left to the caller.
int DrawScreenLogConsole() {
  ScreenLogConsole& c = MainWindow().screenLog;
  if (c.started == 0 && OpenScreenLogConsole() != 0) return 0;
  EnsureScreenLogFont();
  int width = 0;
  int height = 0;
  GetScreenSize(&width, &height);
  // A height of 480 gives 480 / 16 = 30 rows; 1440 would give 90 and is cut to the 80 lines held.
  // The max keeps a zero font size from dividing.
  const int lines = std::clamp(height / std::max(c.fontSize, 1), 0, kScreenLogLineCount);
  const int white = MakeScreenColor(255, 255, 255);
  const int black = MakeScreenColor(0, 0, 0);
  for (int i = 0; i < lines; ++i) {
    DrawStringWithFont(0, i * kConsoleFontSize, c.lines[i], white, c.fontHandle, black, 0);
  }
  return 0;
}

int IsScreenLogVisible() { return MainWindow().screenLog.visible; }
