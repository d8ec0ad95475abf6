// Engine start-up and shutdown in their fixed orders, the main window that
// lies between the two, and COM start and stop.
#include "engine/system/engine_startup.h"

#include <cstring>
#include <string>

#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_restore.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/input/input.h"
#include "engine/movie/movie.h"
#include "engine/network/network.h"
#include "engine/sound/sound.h"
#include "engine/base/app_log.h"
#include "engine/base/clock.h"
#include "engine/base/file_access.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "engine/base/random_mt.h"
#include "engine/system/screen_log_console.h"
#include "engine/base/stream.h"
#include "engine/system/system_report.h"
#include "engine/system/window_mode.h"
#include "engine/system/window_proc.h"
#include "engine/system/window_shape.h"
#include "engine/system/window_styles.h"
#include "platform/clock.h"
#include "platform/com.h"
#include "platform/host.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

// The module handle of the program: the engine has one image, so any fixed
// non-null value serves.
char g_instanceMarker;

// How long the window creation keeps pumping before it fits the window.
constexpr uint32_t kSettlePumpMs = 200;
// Changes counted per clock in the timer-source test.
constexpr int kTimerTestChanges = 60;

// Ends the process when another copy runs and a second one is not allowed.
void RefuseSecondInstance(bool log) {
  MainWindowState& s = MainWindow();
  if (log) WriteAppLog("ソフトの２重起動検査... ");
  if (platform::findWindowOfClass(kWindowClassName)) {
    if (s.settings.allowSecondInstance == 0) {
      if (log) WriteAppLog("２重起動されています、ソフトを終了します\n");
      // The lock is per user, so a copy on another display counts too.
      platform::process::notice("another copy of this program is already running (its lock: " +
                                platform::instanceLockPath(kWindowClassName) + "); this copy ends");
      platform::process::exitProcess(0);
    }
    if (log) WriteAppLog("２重起動されていますが続行します\n");
  } else if (log) {
    WriteAppLog("２重起動はされていませんでした\n");
  }
}

// Clears the record, keeping its settings, and with it the log's run state
// and the clocks' choices (the timer test runs again with the window).
void ClearMainWindowStateKeepingSettings() {
  MainWindowState& s = MainWindow();
  const MainWindowSettings settings = s.settings;
  // COM is started before the window is made; keep that so shutdown stops it.
  const int comStarted = s.comStarted;
  s = MainWindowState{};
  s.settings = settings;
  s.comStarted = comStarted;
  ClearAppLogRunState();
  Clocks() = ClockSource{};
}

// Chooses between the millisecond clock and the performance counter by
// which one changes more often while the window settles.
void ChooseTimerSource() {
  ClockSource& s = Clocks();
  s.performanceFrequency = static_cast<int64_t>(platform::clock::counterFrequency());
  s.usePerformanceCounter = s.performanceFrequency != 0 ? 1 : 0;
  int period = platform::clock::minimumPeriodMs();
  if (!s.usePerformanceCounter) return;

  WriteAppLog("タイマーの精度を検査します\n");
  uint32_t lastMs = platform::clock::milliseconds();
  uint64_t lastCounter = platform::clock::counter();
  int msChanges = 0;
  int counterChanges = 0;
  while (PumpWindowMessages() == 0 && msChanges < kTimerTestChanges && counterChanges < kTimerTestChanges) {
    uint32_t ms = platform::clock::milliseconds();
    uint64_t counter = platform::clock::counter();
    if (ms != lastMs) ++msChanges;
    if (counter != lastCounter) ++counterChanges;
    lastMs = ms;
    lastCounter = counter;
  }
  WriteAppLogFormat("精度結果 更新回数 マルチメディアタイマー：%d  パフォーマンスカウンター：%d", msChanges,
                    counterChanges);
  if (msChanges > counterChanges) {
    WriteAppLogFormat("マルチメディアタイマーを使用します タイマー分解能 : %d.00 ms ", period);
    s.usePerformanceCounter = 0;
  } else {
    WriteAppLogFormat("パフォーマンスカウンターを使用します タイマー分解能 : %lf KHz ",
                      static_cast<double>(s.performanceFrequency) / 1000.0);
  }
}

}  // namespace

int EngineStartup() {
  MainWindowState& s = MainWindow();
  SetFileAccessFuncs(nullptr);
  FileAccessGetDir(AppLog().logDirectory);
  // A second copy must end before it empties the running copy's log.
  RefuseSecondInstance(false);
  ResetAppLogFile();
  Clocks().performanceFrequency = static_cast<int64_t>(platform::clock::counterFrequency());
  Clocks().usePerformanceCounter = Clocks().performanceFrequency != 0 ? 1 : 0;
  ReportSystemInfo();
  InitStreamFunctionSets();
  SetRestoreCallback(nullptr);

  // What the person who started the program is told when a step refuses
  // (the step itself has logged its own reason).
  const char* refusal = nullptr;
  if (StartComLibrary() == -1) {
    refusal = "the component library did not start";
  } else if (CreateMainWindow() == -1) {
    refusal = "the main window could not be made";
  } else if (ResetHttpTable() == -1) {
    refusal = "the transfer table could not be cleared";
  } else if (InitDirectInput() == -1) {
    refusal = "the keyboard and joypads could not be opened";
  } else {
    InitSoundSystem();
    if (s.settings.skipGraphicsStart == 0 && InitDirectDraw() == -1) refusal = "the display could not be opened";
  }
  if (refusal != nullptr) {
    // Whatever the log setting; a reason told already where the step failed
    // (no display, say) stands alone.
    platform::process::tellWhyItEnds(std::string("cannot start the engine: ") + refusal);
    EngineShutdown();
    return -1;
  }
  ResetTextInput();
  s.started = 1;
  Clocks().engineStarted = 1;
  SetVSyncWaitFlag(1);
  if (s.settings.windowMode == 0) ForceForegroundWindow(s.mainWindow, 1);
  OpenScreenLogConsole();
  return 0;
}

namespace {
bool g_shuttingDown = false;
}  // namespace

bool EngineShuttingDown() { return g_shuttingDown; }

int EngineShutdown() {
  // Starting the steps below over from inside one of them (a fatal error
  // raised while ending) would only raise the same error again, without end.
  if (g_shuttingDown) return 0;
  g_shuttingDown = true;
  MainWindowState& s = MainWindow();
  s.endState = 1;
  CloseScreenLogConsole();
  ShutdownHttp();
  ShutdownNetwork();
  EndMediaGraph();
  EndMusic();
  TermDirectDraw();
  TermDirectInput();
  TermSoundSystem();
  DestroyMainWindow();
  StopComLibrary();
  s.started = 0;
  Clocks().engineStarted = 0;
  // Only a window that exists (or existed) has messages left to pump.
  if (s.mainWindow != kNoWindow) {
    while (PumpWindowMessages() == 0 && !s.quit) {
    }
  }
  FileAccessSetDir(AppLog().logDirectory);
  g_shuttingDown = false;
  return 0;
}

int CreateMainWindow() {
  ClearMainWindowStateKeepingSettings();
  MainWindowState& s = MainWindow();
  s.instance = &g_instanceMarker;

  RefuseSecondInstance(true);

  platform::system::MemoryInfo memory = platform::system::memoryInfo();
  WriteAppLogFormat("メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", static_cast<double>(memory.totalBytes) / 1048576.0,
                    static_cast<double>(memory.availableBytes) / 1048576.0);

  // The program carries no menu resources, so a menu can never be loaded.
  s.menu = nullptr;
  if (s.settings.useMenu) {
    s.settings.menuResource = 0;
    s.settings.useMenu = 0;
  }

  platform::DesktopInfo desktop = platform::host().desktop();
  s.desktopWidth = desktop.width;
  s.desktopHeight = desktop.height;
  s.desktopColorBits = desktop.bitsPerPixel;
  WriteAppLog("ソフトの実行優先レベルを上げました\n");

  int screenWidth = 0;
  int screenHeight = 0;
  GetScreenSize(&screenWidth, &screenHeight);

  WriteAppLog("ウインドウクラスを登録します... ");
  platform::unregisterWindowClass(kWindowClassName);
  if (!platform::registerWindowClass(kWindowClassName, MainWindowProc)) {
    WriteAppLog("ウインドウクラスの登録に失敗しました\n");
    return -1;
  }
  WriteAppLog("登録に成功しました\n");

  if (s.settings.title[0] == '\0') std::strcpy(s.settings.title, kWindowClassName);

  const WindowStyleRow& row = WindowStyleOf(s.settings.styleIndex);
  platform::WindowCreateParams params;
  params.className = kWindowClassName;
  params.title = s.settings.title;
  if (s.settings.windowMode) {
    WriteAppLog("ウインドウモード起動用のウインドウを作成します\n");
    s.cursorShown = 1;
    uint32_t style = row.windowStyle;
    if (s.settings.allowUserToggle == 1) style |= platform::style::MaximizeBox;
    Rect r =
        platform::adjustWindowRect(Rect{0, 0, screenWidth, screenHeight}, style, s.menu != nullptr, row.windowExStyle);
    r = Rect{r.left - 3, r.top - 3, r.right + 3, r.bottom + 3};
    int dx = (s.desktopWidth - screenWidth) / 2;
    int dy = (s.desktopHeight - screenHeight) / 2;
    params.x = r.left + dx;
    params.y = r.top + dy;
    if (s.settings.useWindowPosition == 1) {
      params.x = s.settings.windowPosX;
      params.y = s.settings.windowPosY;
    }
    params.width = r.width();
    params.height = r.height();
    params.style = style;
    params.exStyle = row.windowExStyle;
    params.hasMenu = s.menu != nullptr;
  } else {
    WriteAppLog("フルスクリーンモード用のウインドウを作成します\n");
    s.cursorShown = 0;
    params.style = row.fullScreenStyle;
    params.exStyle = row.fullScreenExStyle;
    params.width = screenWidth;
    params.height = screenHeight;
  }
  s.mainWindow = platform::createWindow(params);
  if (s.mainWindow == kNoWindow) {
    WriteAppLog("ウインドウの作成に失敗しました\n");
    return -1;
  }

  s.closePosted = 0;
  s.destroyed = 0;
  s.active = 1;
  if (s.settings.windowMode == 0) {
    WriteAppLog("カーソルを不可視にしました\n");
    platform::setCursorArrow(false);
  }
  WriteAppLog("ＩＭＥを無効にしました\n");
  platform::setImeEnabled(s.mainWindow, false);
  if (s.settings.windowMode) {
    Rect client;
    platform::getClientRect(s.mainWindow, client);
    Point topLeft{client.left, client.top};
    Point bottomRight{client.right, client.bottom};
    platform::clientToScreen(s.mainWindow, topLeft);
    platform::clientToScreen(s.mainWindow, bottomRight);
    s.clientRect = Rect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  }
  SetCursorShown(s.cursorShown);
  s.endState = 0;

  ChooseTimerSource();
  SeedRandomMT(ReadMillisecondClock(0));

  uint32_t start = ReadMillisecondClock(0);
  while (ReadMillisecondClock(0) - start < kSettlePumpMs) PumpWindowMessages();

  FitWindowToScreenSize();
  return 0;
}

int DestroyMainWindow() {
  MainWindowState& s = MainWindow();
  if (s.destroyed == 1) return 0;
  // No system-key hooks are installed on this platform.
  s.keyboardHook = nullptr;
  s.libraryHook = nullptr;
  SetWindowShapeFromFile(nullptr);
  if (s.menu != nullptr) {
    platform::setWindowMenuAttached(s.mainWindow, false);
    s.menu = nullptr;
  }
  if (s.mainWindow != kNoWindow && platform::isWindow(s.mainWindow)) {
    if (!s.closePosted) {
      s.closePosted = 1;
      platform::postMessage(s.mainWindow, platform::msg::Close, 0, 0);
    }
    while (PumpWindowMessages() == 0) {
    }
  }
  DeleteAllLineEdits();
  s.pausePicture = nullptr;
  platform::unregisterWindowClass(kWindowClassName);
  ReleaseDroppedFiles();
  return 0;
}

int StartComLibrary() {
  MainWindowState& s = MainWindow();
  if (s.comStarted) return -1;
  WriteAppLog("ＣＯＭの初期化... ");
  if (platform::com::initialize() != 0) {
    WriteAppLog("ＣＯＭの初期化に失敗しました\n");
    return -1;
  }
  WriteAppLog("成功しました\n");
  s.comStarted = 1;
  return 0;
}

int StopComLibrary() {
  MainWindowState& s = MainWindow();
  if (s.comStarted == 0) return -1;
  platform::com::uninitialize();
  WriteAppLog("ＣＯＭを終了... 完了\n");
  s.comStarted = 0;
  return 0;
}
