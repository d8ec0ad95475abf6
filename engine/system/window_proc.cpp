// The window procedure of the main window: it keeps the window flags, feeds
// keys and characters to the text input, passes IME, socket, media-graph and
// music messages on, and runs the chains that tear down and rebuild the
// display objects when the window loses the screen or the desktop changes.
#include "engine/system/window_proc.h"

#include <cstdlib>
#include <cstring>

#include "engine/graphics/d3d_services.h"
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
#include "engine/system/main_window_state.h"
#include "engine/system/window_mode.h"
#include "engine/system/window_shape.h"
#include "platform/window.h"

namespace {

namespace msg = platform::msg;

// Keys that reach the character ring as editing codes.
struct EditKey {
  unsigned char virtualKey;
  unsigned char editCode;
};
constexpr EditKey kEditKeyTable[] = {
    {0x2E, 0x10},  // Delete
    {0x25, 0x1D},  // Left
    {0x27, 0x1C},  // Right
    {0x26, 0x1E},  // Up
    {0x28, 0x1F},  // Down
    {0, 0},
};

void PostCloseOnce() {
  MainWindowState& s = MainWindow();
  if (s.closePosted) return;
  s.closePosted = 1;
  platform::postMessage(s.mainWindow, msg::Close, 0, 0);
}

// The second half of both restore chains: the display objects made again,
// a cleared frame shown, and every graph, movie and the mask restored.
void RebuildDisplayObjects() {
  ReacquireDirectDraw();
  CreateMainSurfaces();
  RestoreScreenPalette();
  G_DDraw_SetDrawTarget(GetDrawTarget());
  ReacquireDirect3D();
  ClearDrawTarget();
  PresentScreen();
  FlagAllGraphsLost();
  RestoreMovieSurfaces();
  RestoreMaskSurface();
}

// Rebuilds every display object after the full-screen window came back.
void RunActivationRestoreChain() {
  ReleaseDirect3D();
  ReleaseMaskSurface();
  ReleaseMainSurfaces();
  TermDirectInput();
  ReleaseDirectDraw();
  RebuildDisplayObjects();
}

// Rebuilds every display object after the desktop's display mode changed.
void RunDisplayChangeRestoreChain() {
  ReleaseMovieSurfaces();
  ReleaseDirect3D();
  ReleaseMaskSurface();
  ReleaseMainSurfaces();
  ReleaseDirectDraw();
  TermDirectInput();
  RebuildDisplayObjects();
}

void OnActivate(int becomingActive) {
  MainWindowState& s = MainWindow();
  if (IsCopyPresentMode() == 1) return;
  // Releasing and taking the full screen again may make the desktop report
  // the focus going and coming, and the chain's present dispatches those
  // reports: they neither start a second chain inside this one nor mark the
  // surfaces lost that it is making again.  (A real loss meanwhile holds
  // the chain's present until the focus is back.)
  if (s.restoreChainRunning) return;
  if (becomingActive) {
    if (s.settings.windowMode == 0 && s.surfacesLost == 1 && s.started == 1) {
      s.restoreChainRunning = 1;
      RunActivationRestoreChain();
      s.restoreChainRunning = 0;
      s.surfacesLost = 0;
      RunMediaGraph();
    } else {
      PlayAllGraphMovies();
      RunMediaGraph();
    }
  } else {
    PauseMediaGraph();
    if (s.settings.windowMode == 0 && IsDisplayModeChanged() != 0 && GetDirectDrawObject() != nullptr) {
      if (HasRestoreCallback() == 0) {
        WriteAppLog("復元関数が登録されていないため終了します\n");
        PostCloseOnce();
        return;
      }
      ReleaseMovieSurfaces();
      s.surfacesLost = 1;
    } else {
      PauseAllGraphMovies();
    }
    if (s.pausePicture != nullptr) PaintPausePicture();
  }
  // The system-key hooks apply only when system keys are disabled, which
  // nothing in the program does; the hook library is not loaded here.
  if (s.systemKeysDisabled) s.hookState = 1;
}

// Returns false when the display change closed the program.
bool OnDisplayChange(MessageParam wparam, MessageLong lparam) {
  MainWindowState& s = MainWindow();
  if (s.settings.windowMode != 1 || s.modeChangeRunning) return true;
  int width = 0;
  int height = 0;
  int bits = 0;
  GetScreenSizeAndDepth(&width, &height, &bits);
  int newBits = static_cast<int>(wparam);
  int newWidth = static_cast<int>(static_cast<uint32_t>(lparam) & 0xFFFF);
  int newHeight = static_cast<int>((static_cast<uint32_t>(lparam) >> 16) & 0xFFFF);
  if (newBits == bits && newWidth == width && newHeight == height) return true;
  bool mustClose = HasRestoreCallback() == 0 || newBits == 24 || (newBits != bits && newBits == 8) ||
                   width > newWidth || height > newHeight;
  if (mustClose) {
    WriteAppLog("復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n");
    WriteAppLog("またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n");
    PostCloseOnce();
    return false;
  }
  RunDisplayChangeRestoreChain();
  return true;
}

void HideCursorForFullScreen() {
  if (MainWindow().cursorShown != 0) return;
  platform::setCursorArrow(false);
  while (platform::showCursor(false) >= 0) {
  }
}

void CollectDroppedFiles(MessageParam wparam) {
  auto* list = reinterpret_cast<platform::DroppedFileList*>(wparam);
  if (list == nullptr) return;
  for (const std::string& name : list->names) {
    if (AddDroppedFile(name.c_str()) != 0) break;
  }
  platform::finishDroppedFiles(list);
}

}  // namespace

MessageResult MainWindowProc(WindowHandle window, uint32_t message, MessageParam wparam, MessageLong lparam) {
  MainWindowState& s = MainWindow();
  if (s.settings.messageHook != nullptr) s.settings.messageHook(window, message, wparam, lparam);

  switch (message) {
    case msg::Create:
      if (s.settings.shapeRegion != nullptr) platform::setWindowRegion(window, s.settings.shapeRegion, false);
      break;
    case msg::Destroy:
      WriteAppLog("ウインドウが破棄されようとしています\n");
      s.destroyed = 1;
      WriteAppLog("ソフトを終了する準備が整いました\n");
      platform::postQuitMessage(0);
      s.quit = 1;
      break;
    case msg::Move:
      if (s.settings.windowMode && !s.modeChangeRunning) OnWindowMoved(lparam);
      break;
    case msg::Size:
      if (wparam == platform::sizekind::Maximized) {
        if (s.settings.allowUserToggle == 1 && !s.modeChangeRunning && s.settings.windowMode == 1)
          s.toggleRequested = 1;
      } else {
        FitWindowToScreenSize();
      }
      break;
    case msg::Activate:
      s.active = static_cast<int>(wparam & 0xFFFF);
      OnActivate(s.active != 0);
      break;
    case msg::Paint:
      if (!s.active && s.pausePicture != nullptr && s.settings.keepRunningWhileInactive == 0) PaintPausePicture();
      break;
    case msg::Close:
      WriteAppLog("ウインドウを閉じようとしています\n");
      platform::destroyWindow(s.mainWindow);
      if (s.endState == 0) s.endState = 4;
      break;
    case msg::SetCursor:
    case msg::MouseMove:
    case msg::LButtonDown:
    case msg::LButtonUp:
    case msg::RButtonDown:
    case msg::RButtonUp:
    case msg::MButtonDown:
    case msg::MButtonUp:
      HideCursorForFullScreen();
      break;
    case msg::DisplayChange:
      if (!OnDisplayChange(wparam, lparam)) break;
      s.displayChangeSeen = 1;
      break;
    case msg::KeyDown:
      if (!IsInputCharRingFull()) {
        for (const EditKey* k = kEditKeyTable; k->virtualKey != 0; ++k) {
          if (k->virtualKey == wparam) {
            PushInputChar(k->editCode);
            break;
          }
        }
      }
      break;
    case msg::Char:
      PushInputChar(static_cast<int>(wparam & 0xFF));
      break;
    case msg::SysChar:
      if ((wparam & 0xFF) == 13 && s.settings.allowUserToggle != 0) {
        s.toggleRequested = 1;
        return 0;
      }
      break;
    case msg::ImeStartComposition:
    case msg::ImeEndComposition:
    case msg::ImeComposition:
    case msg::ImeSetContext:
    case msg::ImeNotify:
      OnImeMessage(window, message, wparam, lparam);
      return 0;
    case msg::Command:
      if (s.settings.useMenu == 1) {
        if (s.settings.menuCallback != nullptr) s.settings.menuCallback(static_cast<int>(wparam));
        s.settings.menuResource = 0;
      }
      break;
    case msg::SysCommand:
      if (wparam == platform::syscmd::ScreenSave) return 1;
      if (wparam == platform::syscmd::Close && s.systemKeysDisabled) return 0;
      break;
    case msg::MouseWheel:
      s.wheelCount += platform::highWord(static_cast<MessageLong>(wparam)) > 0 ? 1 : -1;
      break;
    case msg::Moving:
      if (s.settings.windowMode == 0 && lparam != 0) platform::getWindowRect(window, *reinterpret_cast<Rect*>(lparam));
      break;
    case msg::DropFiles:
      CollectDroppedFiles(wparam);
      break;
    case msg::MciNotify:
      OnMusicNotify();
      break;
    case kMsgInputFlagA:
      wparam == 1 ? SetInputMessageFlagA() : ClearInputMessageFlagA();
      break;
    case kMsgInputFlagB:
      wparam == 1 ? SetInputMessageFlagB() : ClearInputMessageFlagB();
      break;
    case kMsgSocketEvent:
      return OnSocketEvent(window, message, wparam, lparam);
    case kMsgMediaGraphEvent:
      HandleMediaGraphEvent();
      break;
    default:
      break;
  }
  return platform::defaultWindowProc(window, message, wparam, lparam);
}

int PaintPausePicture() {
  // The pause picture is drawn by the host's presentation when one is set;
  // nothing in the program sets one.
  return 0;
}
