// The one system record of the application frame.  It lives for the whole
// process and is zero at load; `CreateMainWindow` clears it, keeping its
// settings.  The log and the clocks keep records of their own (app_log.h,
// clock.h).  Other subsystems read it only through the
// accessors of message_pump.h and the setters of the frame's modules.
#pragma once

#include <cstdint>

#include "engine/base/engine_types.h"

namespace platform {
class Region;
}

// How many windows besides the main one the pump serves.
constexpr int kExtraWindowMax = 100;
// How many dropped file names are held.
constexpr int kDroppedFileMax = 1000;
constexpr int kTitleMax = 256;
// Lines of the screen log console and their size.
constexpr int kScreenLogLineCount = 80;
constexpr int kScreenLogLineSize = 255;

using ModeChangeCallback = void (*)(int);
using MenuCallback = void (*)(int);
using MessageHook = MessageResult (*)(WindowHandle, uint32_t, MessageParam, MessageLong);

// The overlay of text lines drawn at presentation time.
struct ScreenLogConsole {
  int started;
  int fontHandle;
  int fontLost;
  int counterA;
  int counterB;
  char lines[kScreenLogLineCount][kScreenLogLineSize];
  int visible;
  int fontSize;
  int counterC;
  int counterD;
};

// What the program sets before start-up; the record's clearing keeps it.
struct MainWindowSettings {
  platform::Region* shapeRegion;
  int styleIndex;
  int windowMode;
  int allowUserToggle;
  ModeChangeCallback modeChangeCallback;
  int modeChangeCallbackArg;
  int allowSecondInstance;
  char title[kTitleMax];
  int keepRunningWhileInactive;
  int iconResource;
  int useMenu;
  MenuCallback menuCallback;
  int menuResource;
  int directXVersion;
  int windowsVersion;
  MessageHook messageHook;
  int windowPosX;
  int windowPosY;
  int useWindowPosition;
  int skipGraphicsStart;
};

struct MainWindowState {
  MainWindowSettings settings;
  void* instance;
  WindowHandle mainWindow;
  Rect clientRect;
  int modeChangeRunning;
  int displayChangeSeen;
  int quit;
  int closePosted;
  int destroyed;
  int active;
  int surfacesLost;
  // An activation restore chain is rebuilding the display objects.
  int restoreChainRunning;
  int toggleRequested;
  int endState;
  int cursorShown;
  int wheelCount;
  int desktopWidth;
  int desktopHeight;
  int desktopColorBits;
  int comStarted;
  Rect savedDrawArea;
  void* pausePicture;
  int started;
  ScreenLogConsole screenLog;
  void* menu;
  int visibleStyleApplied;
  int systemKeysDisabled;
  void* keyboardHook;
  void* libraryHook;
  int hookState;
  char hookLibraryPath[kPathMax];
  void* hookLibrary;
  void* hookEntry;
  int mmxFlag;
  WindowHandle extraWindows[kExtraWindowMax];
  int extraWindowCount;
  WindowHandle dialogWindow;
  char* droppedFiles[kDroppedFileMax];
  int droppedFileCount;
};

// The record itself; only the application frame's modules use it directly.
// (Inline: every draw asks whether the window is active.)
extern MainWindowState g_mainWindowState;
inline MainWindowState& MainWindow() { return g_mainWindowState; }
