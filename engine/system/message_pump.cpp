// The per-frame message pump: a bounded number of waiting messages, the
// user's window-mode toggle, holding the program while the window is
// inactive, and every per-frame service of the engine in its tail.
#include "engine/system/message_pump.h"

#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_restore.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/input/input.h"
#include "engine/network/network.h"
#include "engine/sound/sound.h"
#include "engine/base/clock.h"
#include "engine/base/file_layer.h"
#include "engine/system/main_window_state.h"
#include "engine/system/window_mode.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

// Messages one call dispatches before it stops taking more in a pass.
constexpr int kDispatchBound = 5;

// 1 only while the pump runs the line-edit step.
int g_pumpGuard = 0;

void DispatchExtraWindows() {
  MainWindowState& s = MainWindow();
  for (int i = 0; i < s.extraWindowCount && i < kExtraWindowMax; ++i) {
    platform::Message m;
    if (platform::peekMessage(m, platform::PeekFilter::Window, s.extraWindows[i], true)) {
      platform::dispatchMessage(m);
    }
  }
}

// Takes the next message the pump serves: a screen-saver request first,
// then a thread message, then one of the main window.
bool TakeNextMessage(platform::Message& m) {
  MainWindowState& s = MainWindow();
  if (platform::peekMessage(m, platform::PeekFilter::Any, kNoWindow, false) && m.id == platform::msg::SysCommand &&
      m.wparam == platform::syscmd::ScreenSave) {
    return platform::peekMessage(m, platform::PeekFilter::Any, kNoWindow, true);
  }
  if (platform::peekMessage(m, platform::PeekFilter::ThreadMessages, kNoWindow, true)) return true;
  return s.mainWindow != kNoWindow && platform::peekMessage(m, platform::PeekFilter::Window, s.mainWindow, true);
}

}  // namespace

int PumpWindowMessages() {
  MainWindowState& s = MainWindow();
  if (g_pumpGuard == 1) return 0;

  if (s.toggleRequested == 1 && s.settings.allowUserToggle == 1) {
    s.toggleRequested = 0;
    ChangeWindowMode(s.settings.windowMode != 1 ? 1 : 0);
    if (s.settings.modeChangeCallback != nullptr) s.settings.modeChangeCallback(s.settings.modeChangeCallbackArg);
  }

  // Without a window there is no activation to wait for.
  bool windowExists = s.mainWindow != kNoWindow && platform::isWindow(s.mainWindow);
  int dispatched = 0;
  int nothingLastPass = 0;
  for (;;) {
    if ((s.closePosted || s.active || s.settings.keepRunningWhileInactive || !windowExists) &&
        (nothingLastPass || s.quit)) {
      break;
    }
    int nothingThisPass = 1;
    if (!s.active && !s.settings.keepRunningWhileInactive) platform::clock::sleepMs(1);

    bool droppedAfterQuit = false;
    for (;;) {
      platform::Message m;
      if (!TakeNextMessage(m)) {
        DispatchExtraWindows();
        break;
      }
      if (m.id == platform::msg::ActivateApp) s.active = static_cast<int>(m.wparam & 0xFFFF);
      if (s.quit) {
        droppedAfterQuit = true;
        break;
      }
      if (m.id == platform::msg::Quit) s.quit = 1;
      platform::dispatchMessage(m);
      ++dispatched;
      if (dispatched >= kDispatchBound) break;
      nothingThisPass = 0;
      DispatchExtraWindows();
    }
    if (droppedAfterQuit) break;

    if (!s.active) {
      PumpNetMessages(1);
      StepAllHttpTransfers();
      ProcessAllStreamSounds();
      platform::clock::sleepMs(1);
    }
    if (s.quit) break;
    nothingLastPass = nothingThisPass;
  }

  ServiceOpenFiles();
  ProcessAllStreamSounds();
  PumpNetMessages(1);
  StepAllHttpTransfers();
  g_pumpGuard = 1;
  ProcessLineEditInput();
  g_pumpGuard = 0;
  return s.quit == 1 ? -1 : 0;
}

void WaitWhileInactive() {
  MainWindowState& s = MainWindow();
  if (s.active || s.mainWindow == kNoWindow || !platform::isWindow(s.mainWindow)) return;
  bool wait = s.settings.keepRunningWhileInactive == 0 || (s.settings.windowMode == 0 && IsCopyPresentMode() == 0);
  if (!wait) return;
  while (PumpWindowMessages() == 0 && !s.active) {
  }
  RestoreAllGraphs();
}

int GetClientScreenRect(Rect* out) {
  if (out != nullptr) *out = MainWindow().clientRect;
  return 0;
}

WindowHandle QueryMainWindowHandle() { return MainWindow().mainWindow; }

int IsWindowedMode() { return MainWindow().settings.windowMode; }

int GetDesktopMetrics(int* width, int* height, int* colourBits) {
  const MainWindowState& s = MainWindow();
  if (width != nullptr) *width = s.desktopWidth;
  if (height != nullptr) *height = s.desktopHeight;
  if (colourBits != nullptr) *colourBits = s.desktopColorBits;
  return 0;
}

int GetPlatformVersions(int* engineVersion, int* directXVersion, int* windowsCode) {
  const MainWindowState& s = MainWindow();
  if (engineVersion != nullptr) *engineVersion = kEngineVersion;
  if (directXVersion != nullptr) *directXVersion = s.settings.directXVersion;
  if (windowsCode != nullptr) *windowsCode = s.settings.windowsVersion;
  return 0;
}

int GetMmxFlag() { return MainWindow().mmxFlag; }

int IsCloseRequested() { return MainWindow().closePosted; }

int HasWindowRegion() { return MainWindow().settings.shapeRegion != nullptr ? 1 : 0; }

int SleepWithMessages(int milliseconds) {
  const uint32_t wait = milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0u;
  const uint32_t start = ReadMillisecondClock(0);
  while (PumpWindowMessages() == 0) {
    if (ReadMillisecondClock(0) - start >= wait) break;
    // Between two looks at the messages the thread sleeps for a millisecond:
    // the window stays responsive and the wait costs next to no CPU time.
    platform::clock::sleepMs(1);
  }
  return 0;
}
