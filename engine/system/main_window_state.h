// The one system record of the application frame.  It lives for the whole
// process and is zero at load; `CreateMainWindow` clears it, keeping the
// fields marked "setting".  Other subsystems read it only through the
// accessors of message_pump.h and the setters of the frame's modules.
#pragma once

#include <cstdint>

#include "engine/system/engine_types.h"

namespace platform {
class Region;
}

// How many windows besides the main one the pump serves.
constexpr int kExtraWindowMax = 100;
// How many dropped file names are held.
constexpr int kDroppedFileMax = 1000;
constexpr int kPathMax = 260;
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

struct MainWindowState {
  void* instance;
  WindowHandle mainWindow;
  platform::Region* shapeRegion;  // setting
  int styleIndex;                 // setting
  Rect clientRect;
  int windowMode;                 // setting
  int modeChangeRunning;
  int displayChangeSeen;
  int allowUserToggle;            // setting
  ModeChangeCallback modeChangeCallback;  // setting
  int modeChangeCallbackArg;      // setting
  int quit;
  int closePosted;
  int destroyed;
  int active;
  int surfacesLost;
  int toggleRequested;
  int endState;
  int cursorShown;
  int wheelCount;
  int usePerformanceCounter;
  int64_t performanceFrequency;
  int desktopWidth;
  int desktopHeight;
  int desktopColorBits;
  int comStarted;
  int allowSecondInstance;        // setting

  // Log state (the no-stamp flag is a setting).
  int logOpened;  // 1 once the log file could be opened
  int logIndent;
  int logLineOpen;
  int logNoStamp;                 // setting

  Rect savedDrawArea;
  void* pausePicture;
  int started;
  char logDirectory[kPathMax];    // setting
  char title[kTitleMax];          // setting
  int logOff;                     // setting
  ScreenLogConsole screenLog;
  int keepRunningWhileInactive;   // setting
  int iconResource;               // setting
  void* menu;
  int useMenu;                    // setting
  MenuCallback menuCallback;      // setting
  int menuResource;               // setting
  int visibleStyleApplied;
  int systemKeysDisabled;
  void* keyboardHook;
  void* libraryHook;
  int hookState;
  char hookLibraryPath[kPathMax];
  void* hookLibrary;
  void* hookEntry;
  int directXVersion;             // setting
  int windowsVersion;             // setting
  int mmxFlag;
  int tscFlag;
  int64_t tscTicksPer500ms;
  MessageHook messageHook;        // setting
  uint32_t logStartTime;          // setting
  WindowHandle extraWindows[kExtraWindowMax];
  int extraWindowCount;
  int windowPosX;                 // setting
  int windowPosY;                 // setting
  int useWindowPosition;          // setting
  int skipGraphicsStart;          // setting
  WindowHandle dialogWindow;
  char* droppedFiles[kDroppedFileMax];
  int droppedFileCount;
};

// The record itself; only the application frame's modules use it directly.
MainWindowState& MainWindow();
