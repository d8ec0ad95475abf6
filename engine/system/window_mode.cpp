// Switching the main window between window mode and full screen, giving it
// the style, size and position of the mode, keeping its client rectangle and
// the drawing state's window offset up to date, and its title.
#include "engine/system/window_mode.h"

#include <cstring>

#include "engine/base/shift_jis.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_restore.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/base/app_log.h"
#include "engine/base/clock.h"
#include "engine/graphics/screen.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_shape.h"
#include "engine/system/window_styles.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

// How long a mode change waits for the desktop's display-change message.
constexpr uint32_t kDisplayChangeWaitMs = 2000;

// The client rectangle of the main window in desktop coordinates.
Rect ClientRectOnDesktop(WindowHandle window) {
  // Each corner is converted on its own, so the result keeps the client area's size and leaves out
  // frame, caption and menu.
  Rect client;
  platform::getClientRect(window, client);
  Point topLeft{client.left, client.top};
  Point bottomRight{client.right, client.bottom};
  platform::clientToScreen(window, topLeft);
  platform::clientToScreen(window, bottomRight);
  return Rect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// Sets the styles first, then works out an outer rectangle whose client area has the screen's
// size, centres it, places the window and reads back where the client area really landed.
void ApplyWindowModeStyle(MainWindowState& s, int screenWidth, int screenHeight) {
  WriteAppLog("ウインドウスタイルをウインドウモード用に変更します... ");
  const WindowStyleRow& row = WindowStyleOf(s.settings.styleIndex);
  uint32_t style = row.windowStyle;
  // ChangeWindowMode clears this flag, so the first pass leaves the visible bit out;
  // FitWindowToScreenSize sets the flag and runs the styling again with the bit in.
  if (s.visibleStyleApplied == 1) style |= platform::style::Visible;
  if (s.settings.allowUserToggle == 1) style |= platform::style::MaximizeBox;
  platform::setWindowExStyle(s.mainWindow, row.windowExStyle);
  platform::setWindowStyle(s.mainWindow, style);

  Rect r =
      platform::adjustWindowRect(Rect{0, 0, screenWidth, screenHeight}, style, s.menu != nullptr, row.windowExStyle);
  // Three pixels are added on each side, so the window is asked for 6 pixels wider and taller than
  // computed. FitWindowToScreenSize later measures the real frame and brings the client area to
  // the exact size.
  r.left -= 3;
  r.top -= 3;
  r.right += 3;
  r.bottom += 3;
  // Centres the client area, not the frame: a 640x480 screen on a 1920x1080 desktop gives dx 640
  // and dy 300.
  int dx = (s.desktopWidth - screenWidth) / 2;
  int dy = (s.desktopHeight - screenHeight) / 2;
  r = Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  // The size must be taken before a fixed position replaces left and top, because width() and
  // height() would otherwise mix the new corner with the old one.
  int width = r.width();
  int height = r.height();
  if (s.settings.useWindowPosition == 1) {
    r.left = s.settings.windowPosX;
    r.top = s.settings.windowPosY;
  }
  platform::setWindowPos(s.mainWindow, r.left, r.top, width, height, 0);
  s.clientRect = ClientRectOnDesktop(s.mainWindow);

  // Keep the client area on the desktop: move right and down by the overhang.
  if (s.clientRect.left < 0 || s.clientRect.top < 0) {
    // A client area starting at x = -8 gives moveX 8, and the window's own left edge is shifted by
    // that amount. Only the left and top edges are checked. A position set by the program takes
    // precedence over the shift.
    int moveX = s.clientRect.left < 0 ? -s.clientRect.left : 0;
    int moveY = s.clientRect.top < 0 ? -s.clientRect.top : 0;
    Rect wr;
    platform::getWindowRect(s.mainWindow, wr);
    int left = wr.left + moveX;
    int top = wr.top + moveY;
    if (s.settings.useWindowPosition == 1) {
      left = s.settings.windowPosX;
      top = s.settings.windowPosY;
    }
    platform::setWindowPos(s.mainWindow, left, top, width, height, 0);
    // Read back rather than add: the move and size messages of the call above
    // have already updated the rectangle.
    s.clientRect = ClientRectOnDesktop(s.mainWindow);
  }
  SetCursorShown(1);
}

// The full-screen styles have no frame, so window and client area coincide and the rectangle can
// be set from the screen size without measuring.
void ApplyFullScreenStyle(MainWindowState& s, int screenWidth, int screenHeight) {
  WriteAppLog("ウインドウスタイルをフルスクリーンモード用に変更します... ");
  const WindowStyleRow& row = WindowStyleOf(s.settings.styleIndex);
  platform::setWindowExStyle(s.mainWindow, row.fullScreenExStyle);
  platform::setWindowStyle(s.mainWindow, row.fullScreenStyle);
  s.clientRect = Rect{0, 0, screenWidth, screenHeight};
  platform::setWindowPos(s.mainWindow, 0, 0, screenWidth, screenHeight, platform::swp::NoRedraw);
  SetCursorShown(0);
}

}  // namespace

// Records the new mode, restyles the window, switches the screen and then pumps messages until the
// desktop has reported the change. Returns 0 when there is nothing to do, -1 when the mode is
// refused, otherwise the result of ApplyScreenMode.
int ChangeWindowMode(int windowMode) {
  MainWindowState& s = MainWindow();
  WriteAppLog("ChangeWindowMode実行 \n");
  if (windowMode == s.settings.windowMode) return 0;
  // Tested before any state is touched, so a refusal leaves the current mode fully in place.
  if (windowMode != 0 && GetDirectDrawObject() != nullptr) {
    int screenWidth = 0;
    int screenHeight = 0;
    GetScreenSize(&screenWidth, &screenHeight);
    // A full screen larger than the desktop stays full screen.
    if (!WindowFitsTheDesktop(screenWidth, screenHeight)) return -1;
  }
  s.visibleStyleApplied = 0;
  if (SetWindowedFlag(windowMode) == -1) return -1;
  if (s.mainWindow == kNoWindow) return 0;

  // While this is set the window procedure ignores moves and maximise requests, and a display
  // change does not start the restore chain. displayChangeSeen has to be cleared before
  // ApplyScreenMode, or a report arriving during that call would be wiped out.
  s.modeChangeRunning = 1;
  s.displayChangeSeen = 0;
  ApplyWindowStyle();
  int result = ApplyScreenMode(-1, -1, -1, 1, -1);
  uint32_t start = ReadMillisecondClock(0);
  // The pump has to run for the report to reach the window procedure. The wait ends on the report,
  // on a non-zero pump result or after the time limit, and none of these alters the returned
  // result.
  while (PumpWindowMessages() == 0 && s.displayChangeSeen != 1 &&
         ReadMillisecondClock(0) - start < kDisplayChangeWaitMs) {
  }
  s.modeChangeRunning = 0;
  // The moves reported during the change were not followed: a window
  // manager may have put the window back elsewhere than it was asked.
  if (s.settings.windowMode && platform::isWindow(s.mainWindow)) {
    const Rect now = ClientRectOnDesktop(s.mainWindow);
    // Goes through OnWindowMoved rather than assigning the rectangle, so that the drawing state's
    // window offset and the clip rectangle follow too.
    if (now != s.clientRect) OnWindowMoved(platform::packPoint(now.left, now.top));
  }
  return result;
}

// Changes only the flag and the menu's attachment; the frame and position follow in
// ApplyWindowStyle.
int SetWindowedFlag(int windowMode) {
  MainWindowState& s = MainWindow();
  s.settings.windowMode = windowMode;
  if (windowMode != 0) {
    WriteAppLog("ウインドウモードフラグが立てられました\n");
    if (s.settings.useMenu == 1) platform::setWindowMenuAttached(s.mainWindow, true);
  } else {
    WriteAppLog("ウインドウモードフラグが倒されました\n");
    if (s.settings.useMenu == 1) platform::setWindowMenuAttached(s.mainWindow, false);
  }
  return 0;
}

int ApplyWindowStyle() {
  MainWindowState& s = MainWindow();
  if (s.mainWindow == kNoWindow) return 0;
  int screenWidth = 0;
  int screenHeight = 0;
  GetScreenSize(&screenWidth, &screenHeight);
  if (s.settings.windowMode) {
    ApplyWindowModeStyle(s, screenWidth, screenHeight);
  } else {
    ApplyFullScreenStyle(s, screenWidth, screenHeight);
  }
  WriteAppLog("完了\n");
  // Makes the window procedure run its cursor handling now instead of at the next mouse movement.
  platform::postMessage(s.mainWindow, platform::msg::SetCursor, s.mainWindow, 0);
  platform::setActiveWindow(s.mainWindow);
  return 0;
}

// Frame size is window size minus client size: a 656x519 window with a 640x480 client has a frame
// of 16x39, so an 800x600 screen needs a window of 816x639.
int FitWindowToScreenSize() {
  MainWindowState& s = MainWindow();
  int screenWidth = 0;
  int screenHeight = 0;
  GetScreenSize(&screenWidth, &screenHeight);
  Rect window;
  Rect client;
  if (!platform::getWindowRect(s.mainWindow, window) || !platform::getClientRect(s.mainWindow, client)) return 0;
  platform::moveWindow(s.mainWindow, window.left, window.top, window.width() - client.width() + screenWidth,
                       window.height() - client.height() + screenHeight, true);
  if (s.settings.windowMode && s.visibleStyleApplied == 0) {
    // Set before the restyling, whose size messages can lead back here; the flag then stops a
    // second round.
    s.visibleStyleApplied = 1;
    ApplyWindowStyle();
  }
  return 0;
}

// Takes the client area's new top left corner, x in the low word and y in the high word; the size
// is read from the window. The position (100, 50) with a 640x480 client gives {100, 50, 740, 530}.
int OnWindowMoved(MessageLong packedClientPosition) {
  MainWindowState& s = MainWindow();
  Rect client;
  if (!platform::getClientRect(s.mainWindow, client)) return 0;
  int left = platform::lowWord(packedClientPosition);
  int top = platform::highWord(packedClientPosition);
  s.clientRect = Rect{left, top, left + client.width(), top + client.height()};
  if (GetDrawTarget() == kFrontScreen) {
    DrawScreenState* state = GetDrawScreenState();
    int maskWas = state->maskValid;
    // The window offset is changed only with the mask switched off; afterwards the mask flag gets
    // its earlier value back.
    SetMaskValidFlag(0);
    state->windowOffset = s.clientRect;
    SetMaskValidFlag(maskWas);
  }
  const Rect& area = s.savedDrawArea;
  SetDrawClipRect(area.left, area.top, area.right, area.bottom);
  return 0;
}

int SetMainWindowTitle(const char* title) {
  MainWindowState& s = MainWindow();
  if (title == nullptr) title = "";
  // Keep at most 255 bytes, never cutting a double-byte character in two.
  CopyShiftJisBounded(s.settings.title, kTitleMax, title);
  // Without a window the title is only stored in the settings.
  if (s.mainWindow != kNoWindow) platform::setWindowText(s.mainWindow, s.settings.title);
  return 0;
}

void ForceForegroundWindow(WindowHandle window, int topmost) {
  platform::setForegroundWindow(window);
  if (topmost == 1) {
    // NoMove and NoSize make the zero position and size ignored, so only the stacking order
    // changes.
    platform::setWindowPos(
        MainWindow().mainWindow, 0, 0, 0, 0,
        platform::swp::NoMove | platform::swp::NoSize | platform::swp::NoRedraw | platform::swp::Topmost);
  }
}
