// Screen modes and the main surfaces: the cooperative level and display mode
// with their fall-backs, the whole screen-mode change that tears down and
// rebuilds the graphics core around a new mode, the primary surface with its
// back buffer and the two work surfaces, and the choice of the faster way of
// copying rectangles between surfaces.
#include <cstring>

#include "engine/font/font.h"
#include "engine/font/font_record.h"
#include "engine/graphics/d3d_services.h"
#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen_color.h"
#include "engine/base/app_log.h"
#include "engine/base/clock.h"
#include "engine/system/fatal_error.h"
#include "engine/system/message_pump.h"
#include "engine/system/screen_log_console.h"
#include "engine/system/window_mode.h"
#include "platform/bitmap.h"
#include "platform/clock.h"
#include "platform/display_device.h"
#include "platform/surface_dc.h"

namespace {

namespace caps = platform::surfacecaps;
using platform::DisplayResult;

constexpr uint64_t kFlipChainMemoryFloor = 8388608;  // below this a flip chain gets one back buffer
// Both methods are timed over the same number of rounds, so their totals can be compared without
// dividing.
constexpr int kCopyTimingRounds = 8;
constexpr int kFullScreenSettleMs = 100;
constexpr int kFallbackWidth = 640;
constexpr int kFallbackHeight = 480;
constexpr int kFallbackBits = 16;

// A mode as it is requested, kept and compared. A refresh of 0 leaves the rate to the display, and
// equality covers all four fields, so a mode that differs only in refresh counts as another mode.
struct ScreenMode {
  int width;
  int height;
  int bits;
  int refresh;
  bool operator==(const ScreenMode&) const = default;
};

ScreenMode CurrentMode() {
  const DirectDrawState& s = DirectDraw();
  return ScreenMode{s.screenWidth, s.screenHeight, s.screenBits, s.refreshRate};
}

// Changes only the kept values; the display itself follows at a later setDisplayMode. The
// fall-backs store a mode first because the window style and ApplyDisplayCooperation work from the
// kept values.
void StoreMode(const ScreenMode& m) {
  DirectDrawState& s = DirectDraw();
  s.screenWidth = m.width;
  s.screenHeight = m.height;
  s.screenBits = m.bits;
  s.refreshRate = m.refresh;
}

// Sets the level and reports the matching flags. The flags are written before the call is tried,
// so they are filled in even when it fails and -1 comes back. The multithreaded choice shows up in
// the flags alone, not in the level passed on.
int SetCooperation(platform::DisplayDevice* object, int windowMode, WindowHandle window, int* outFlags) {
  DirectDrawState& s = DirectDraw();
  int extra = s.multithreaded ? kCoopMultithreaded : 0;
  int flags = (windowMode ? kCoopNormal : kCoopExclusive | kCoopFullScreen) | extra;
  if (outFlags != nullptr) *outFlags = flags;
  platform::Cooperation level = windowMode ? platform::Cooperation::Normal : platform::Cooperation::ExclusiveFullScreen;
  return object->setCooperativeLevel(window, level) == DisplayResult::Ok ? 0 : -1;
}

// Closes the log indentation its callers have open before ending the program.
[[noreturn]] void CooperationFailed() {
  AppLogIndentOut();
  FatalErrorExit("DirectDrawの協調レベルの設定に失敗しました、ソフトを終了します");
}

// Reads the display's mode into the screen format and bits, and logs it.
void ReadDisplayFormat() {
  DirectDrawState& s = DirectDraw();
  platform::SurfaceFormat format = s.object->currentFormat();
  s.displayFormat = format;
  BuildPixelFormatFromMasks(&s.screenFormat, format.bitsPerPixel, format.redMask, format.greenMask, format.blueMask,
                            format.alphaMask);
  WriteAppLog("カラー情報\n");
  AppLogIndentIn();
  WriteAppLogFormat("A:%08x  B:%08x  G:%08x  B:%08x", s.screenFormat.alphaMask, s.screenFormat.redMask,
                    s.screenFormat.greenMask, s.screenFormat.blueMask);
  AppLogIndentOut();
  // The depth is taken from the mode the display reports, not from the request, so what is built
  // next, such as the back buffer count, follows the real mode.
  s.screenBits = s.object->currentMode().bitsPerPixel;
}

// Times eight copies of the screen by each method and keeps the faster.
void MeasureSurfaceCopyMethod() {
  DirectDrawState& s = DirectDraw();
  // Both surfaces must exist, so this runs after CreateMainSurfaces; without them the method
  // chosen earlier stays.
  if (s.primary == nullptr || s.work1 == nullptr) return;
  Rect rect{0, 0, s.screenWidth, s.screenHeight};
  int64_t start = static_cast<int64_t>(ReadMicrosecondClock(0));
  for (int i = 0; i < kCopyTimingRounds; ++i) s.object->bltFast(*s.work1, 0, 0, *s.primary, rect, false);
  int64_t bltFastTime = static_cast<int64_t>(ReadMicrosecondClock(0)) - start;
  start = static_cast<int64_t>(ReadMicrosecondClock(0));
  {
    // The device contexts live in their own block, so getting and releasing them counts in the
    // BitBlt time, as BlitSurfaceRect pays that price on each copy too.
    platform::SurfaceDC work(*s.work1, s.palette);
    platform::SurfaceDC front(*s.primary, s.palette);
    if (work.ok() && front.ok()) {
      for (int i = 0; i < kCopyTimingRounds; ++i) {
        platform::gdi::bitBlt(work.dc(), 0, 0, rect.width(), rect.height(), front.dc(), 0, 0);
      }
    }
  }
  int64_t bitBltTime = static_cast<int64_t>(ReadMicrosecondClock(0)) - start;
  s.surfaceCopyMethod = ChooseSurfaceCopyMethod(bltFastTime, bitBltTime);
  WriteAppLogFormat("サーフェス間転送には %s を使用します",
                    s.surfaceCopyMethod == kCopyByBltFast ? "BltFast" : "BitBlt");
  WriteAppLogFormat("BitBlt:%.0lfμs   BltFast:%.0lfμs", static_cast<double>(bitBltTime),
                    static_cast<double>(bltFastTime));
}

// The later mode changes in full screen: the request, the request at the
// display's own refresh, the previous mode, 640 x 480 x 16.
int SetFullScreenModeWithFallbacks(const ScreenMode& previous) {
  DirectDrawState& s = DirectDraw();
  WriteAppLog("画面解像度を変更します... ");
  // ApplyScreenMode has already stored the request, so the kept mode is the one to try.
  ScreenMode request = CurrentMode();
  int result = 0;
  bool done = false;
  // A 24-bit mode is never tried, here or for the previous mode; such a request goes straight to
  // the next fall-back.
  if (request.bits != 24) {
    done = s.object->setDisplayMode(request.width, request.height, request.bits, request.refresh) == DisplayResult::Ok;
    if (!done) {
      // The kept rate is cleared along with the second try, so the state does not claim a refresh
      // the display refused.
      s.refreshRate = 0;
      done = s.object->setDisplayMode(request.width, request.height, request.bits, 0) == DisplayResult::Ok;
    }
  }
  if (!done && previous.bits != 24) {
    // Result -1 tells the caller that the previous mode was tried in place of the request; -2
    // below stands for 640 x 480 x 16.
    StoreMode(previous);
    result = -1;
    done = s.object->setDisplayMode(previous.width, previous.height, previous.bits, 0) == DisplayResult::Ok;
  }
  if (!done) {
    StoreMode(ScreenMode{kFallbackWidth, kFallbackHeight, kFallbackBits, 0});
    result = -2;
    done = s.object->setDisplayMode(kFallbackWidth, kFallbackHeight, kFallbackBits, 0) == DisplayResult::Ok;
  }
  if (!done) FatalErrorExit("予期せぬ画面モード変更不能現象が起きました2");
  SetDisplayModeChanged(1);
  WriteAppLog("成功しました\n");
  return result;
}

// The first application: the request, the previous mode, 640 x 480 x 16.
int ApplyDisplayCooperationWithFallbacks(const ScreenMode& request, const ScreenMode& previous) {
  int windowMode = IsWindowedMode();
  // In full screen the style is applied again after each change of the kept mode, before that mode
  // is tried.
  if (!windowMode) ApplyWindowStyle();
  if (ApplyDisplayCooperation() != -1) return 0;
  StoreMode(previous);
  if (!windowMode) ApplyWindowStyle();
  // A retry is skipped when it would repeat what just failed. The failed full-screen try already
  // ended with a refresh of 0, so a previous mode of the same size and depth with refresh 0 offers
  // nothing new.
  bool sameAsPrevious = request.width == previous.width && request.height == previous.height &&
                        request.bits == previous.bits && previous.refresh == 0;
  if (!sameAsPrevious && ApplyDisplayCooperation() != -1) return -1;
  StoreMode(ScreenMode{kFallbackWidth, kFallbackHeight, kFallbackBits, 0});
  if (!windowMode) ApplyWindowStyle();
  if (ApplyDisplayCooperation() == -1) FatalErrorExit("予期せぬ画面モード変更不能現象が起きました");
  return -2;
}

// Whether a later change in full screen would set the mode as asked: its
// bits are not 24 and the display offers it at its refresh or at its own.
bool DisplayOffersFullScreenMode(const ScreenMode& m) {
  const platform::DisplayDevice& object = *DirectDraw().object;
  // Asks the same questions as SetFullScreenModeWithFallbacks, without changing the mode: 1024 x
  // 768 x 32 at 75 Hz passes if the display offers it at 75 or at its own rate.
  if (m.bits != 24 && (object.offersDisplayMode(m.width, m.height, m.bits, m.refresh) ||
                       object.offersDisplayMode(m.width, m.height, m.bits, 0))) {
    return true;
  }
  WriteAppLogFormat("画面モード %d x %d  %d bit はフルスクリーンにできません、画面モードはそのままにします", m.width,
                    m.height, m.bits);
  return false;
}

// Returns null on failure and leaves the reaction to the caller. The surface belongs to the state
// field it is put in until ReleaseMainSurfaces.
platform::Surface* CreateScreenSizedSurface(uint32_t surfaceCaps) {
  DirectDrawState& s = DirectDraw();
  platform::SurfaceDesc desc;
  desc.width = s.screenWidth;
  desc.height = s.screenHeight;
  desc.caps = surfaceCaps;
  platform::Surface* surface = nullptr;
  if (s.object->display().createSurface(desc, &surface) != platform::SurfaceResult::Ok) return nullptr;
  return surface;
}

const char* MemoryPlaceName(const platform::Surface* surface) {
  return surface != nullptr && surface->inVideoMemory() ? "VIDEOMEMORY" : "SYSTEMMEMORY";
}

}  // namespace

// Gives two back buffers only if video memory reaches both the fixed floor and eight screens'
// worth. 640 x 480 x 16 needs 4,915,200 bytes, so the 8,388,608 floor decides; 1024 x 768 x 32
// needs 25,165,824, so with 16 MB there is one back buffer.
int ChooseBackBufferCount(uint64_t totalVideoMemory, int width, int height, int bits) {
  // The sum is done in 64 bits so that large sizes do not overflow, and a negative side counts as
  // 0 instead of turning into a huge unsigned number.
  uint64_t needed = 8ull * static_cast<uint64_t>(bits / 8) * static_cast<uint64_t>(width > 0 ? width : 0) *
                    static_cast<uint64_t>(height > 0 ? height : 0);
  return totalVideoMemory < kFlipChainMemoryFloor || totalVideoMemory < needed ? 1 : 2;
}

// The smaller time wins and a tie goes to BitBlt: 899 against 900 gives BltFast, 900 against 900
// gives BitBlt.
int ChooseSurfaceCopyMethod(int64_t bltFastMicroseconds, int64_t bitBltMicroseconds) {
  return bltFastMicroseconds < bitBltMicroseconds ? kCopyByBltFast : kCopyByBitBlt;
}

// Applies the level and mode once, with no fall-back but the refresh rate. It returns -1 for a
// 24-bit depth or a refused mode, which the caller may answer with another mode; a failed level or
// a window larger than the desktop ends the program. Each way out closes the log indentation
// opened here.
int SetDisplayCooperation(platform::DisplayDevice* object, int desktopWidth, int desktopHeight, int width, int height,
                          int bits, int* outBits, int* outCooperativeFlags, int windowMode, int* displayModeChanged,
                          WindowHandle window) {
  DirectDrawState& s = DirectDraw();
  WriteAppLogFormat("画面モードの変更処理を開始します %u x %u  %u bit ", static_cast<unsigned>(width),
                    static_cast<unsigned>(height), static_cast<unsigned>(bits));
  AppLogIndentIn();
  if (s.multithreaded) WriteAppLog("協調レベルはマルチスレッド対応にします\n");
  if (windowMode) {
    WriteAppLog("ウインドウモードにします\n");
    if (width > desktopWidth || height > desktopHeight) {
      AppLogIndentOut();
      FatalErrorExit("デスクトップ画面のサイズが足りません、ソフトを終了します");
    }
    // The desktop's mode must be back before its depth is read below, or the depth of the
    // full-screen mode would be taken for the window's.
    if (displayModeChanged != nullptr && *displayModeChanged) {
      WriteAppLog("フルスクリーンモードから抜けます\n");
      object->restoreDisplayMode();
      *displayModeChanged = 0;
    }
    int desktopBits = object->currentMode().bitsPerPixel;
    if (desktopBits == 24) {
      AppLogIndentOut();
      return -1;
    }
    // A window cannot choose its depth, so the requested bits give way to the desktop's: asking
    // for 16 on a 32-bit desktop stores 32.
    if (outBits != nullptr) *outBits = desktopBits;
    if (SetCooperation(object, 1, window, outCooperativeFlags) != 0) CooperationFailed();
  } else {
    if (bits == 24) {
      AppLogIndentOut();
      return -1;
    }
    WriteAppLog("画面解像度を変更します... ");
    // The exclusive level comes first, because DirectDraw lets a program change the display mode
    // freely only while it holds that level.
    if (SetCooperation(object, 0, window, outCooperativeFlags) != 0) CooperationFailed();
    if (object->setDisplayMode(width, height, bits, s.refreshRate) != DisplayResult::Ok) {
      // The kept rate becomes 0 before the second try, so after success the state matches the mode
      // set.
      s.refreshRate = 0;
      if (object->setDisplayMode(width, height, bits, 0) != DisplayResult::Ok) {
        WriteAppLog("画面モードの変更に失敗しました\n");
        AppLogIndentOut();
        return -1;
      }
    }
    // Depth and change flag are reported only after the mode is really set; on failure the
    // caller's values stay as they were.
    if (outBits != nullptr) *outBits = bits;
    if (displayModeChanged != nullptr) *displayModeChanged = 1;
    WriteAppLog("成功しました\n");
  }
  AppLogIndentOut();
  WriteAppLog("画面モードの変更は正常に終了しました \n");
  return 0;
}

int ApplyDisplayCooperation() {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr) return -1;
  // Each unset part is filled in by itself, so a size set without a depth keeps its size and gets
  // 16 bits.
  if (s.screenWidth == 0) s.screenWidth = kFallbackWidth;
  if (s.screenHeight == 0) s.screenHeight = kFallbackHeight;
  if (s.screenBits == 0) s.screenBits = kFallbackBits;
  int desktopWidth = 0;
  int desktopHeight = 0;
  GetDesktopMetrics(&desktopWidth, &desktopHeight, nullptr);
  return SetDisplayCooperation(s.object, desktopWidth, desktopHeight, s.screenWidth, s.screenHeight, s.screenBits,
                               &s.screenBits, &s.cooperativeFlags, IsWindowedMode(), &s.displayModeChanged,
                               QueryMainWindowHandle());
}

// Gives the display back on the way out of full screen. The level and mode are touched only if the
// kept flags show exclusive use, while the change flag is cleared in both cases.
int LeaveExclusiveMode() {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr) return -1;
  if (s.cooperativeFlags & kCoopExclusive) {
    s.object->setCooperativeLevel(QueryMainWindowHandle(), platform::Cooperation::Normal);
    s.object->restoreDisplayMode();
  }
  s.displayModeChanged = 0;
  WriteAppLog("画面モードを元に戻す処理は正常に終了しました\n");
  return 0;
}

// Tears the graphics core down and builds it again around the new mode. It returns 0 when the
// request was taken or nothing had to be done, -1 when the previous mode was used instead and -2
// for 640 x 480 x 16. Before the DirectDraw object exists it only stores the request. Callers lose
// all graph handles.
int ApplyScreenMode(int width, int height, int bits, int force, int refresh) {
  DirectDrawState& s = DirectDraw();
  ScreenMode current = CurrentMode();
  // A value of -1 keeps that part of the present mode, so -1, -1, 32, -1 changes the depth alone.
  ScreenMode request{width == -1 ? current.width : width, height == -1 ? current.height : height,
                     bits == -1 ? current.bits : bits, refresh == -1 ? current.refresh : refresh};
  // A nonzero force rebuilds everything even for the mode already in use.
  if (request == current && force == 0) return 0;

  WriteAppLog("画面モード変更処理を開始します\n");
  AppLogIndentIn();
  int keptTransparentColor = 0;
  // The transparent colour and the standard font's settings are read now because the teardown
  // destroys what holds them; both are put back after the rebuild.
  if (s.started && s.drawScreen != nullptr) keptTransparentColor = s.drawScreen->transparentColor;
  char keptFace[kFontFaceSize] = {};
  int keptSize = 0;
  int keptThickness = 0;
  // The handle is tested before it is queried, and the font is restored only if both steps
  // succeeded. Face, size and thickness are all that is carried over.
  bool fontKept = IsValidFontHandle(GetStandardFontHandle()) != 0 &&
                  QueryFontSettings(keptFace, &keptSize, &keptThickness, GetStandardFontHandle()) == 0;

  ScreenMode previous = current;
  StoreMode(request);
  if (s.object == nullptr) {
    AppLogIndentOut();
    return 0;
  }

  // Users go before what they use: graph handles, then the manager, Direct3D and the palette, then
  // the main surfaces, all while the DirectDraw object still exists.
  DeleteAllGraphHandles(0);
  TermGraphicsManager();
  TermDirect3D();
  ReleaseScreenPalette();
  ReleaseMainSurfaces();

  int result = 0;
  // Once started, the object itself is replaced, so level and mode are set anew on a fresh one.
  // The first application keeps the object it was given.
  if (s.started) {
    WriteAppLog("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放します\n");
    DeleteAllBmpData();
    s.cooperativeFlags = kCoopNormal;
    s.object->setCooperativeLevel(QueryMainWindowHandle(), platform::Cooperation::Normal);
    delete s.object;
    s.object = nullptr;
    WriteAppLog("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放しました\n");
    if (CreateDirectDrawObject(&s.object) == -1) CooperationFailed();
    if (SetCooperation(s.object, IsWindowedMode(), QueryMainWindowHandle(), &s.cooperativeFlags) != 0) {
      CooperationFailed();
    }
    // The new object has not changed the mode yet; SetFullScreenModeWithFallbacks sets the flag
    // again once it has.
    SetDisplayModeChanged(0);
    if (!IsWindowedMode()) {
      result = SetFullScreenModeWithFallbacks(previous);
    } else if (s.object->currentMode().bitsPerPixel == 24) {
      // A window takes the desktop's depth, and a 24-bit desktop has no
      // other mode to fall back to.
      FatalErrorExit("予期せぬ画面モード変更不能現象が起きました2");
    }
  } else {
    result = ApplyDisplayCooperationWithFallbacks(request, previous);
  }

  // The format is read before the surfaces are made, since their number depends on the depth.
  ReadDisplayFormat();
  if (IsWindowedMode()) ApplyWindowStyle();
  CreateMainSurfaces();
  // Direct3D starts only after the main surfaces exist and is left out in software-only mode.
  if (!s.noDirect3D && !s.softwareOnly) InitDirect3D();
  InitGraphicsManager();
  if (fontKept) ResetDefaultFont(keptFace, keptSize, keptThickness);
  OpenScreenLogConsole();
  CreateScreenPalette();
  // With method 0, PresentScreen flips without waiting for the vertical blank itself.
  s.flipMethod = 0;
  // Timed last, as it needs the new surfaces and palette; the old result belonged to another mode.
  MeasureSurfaceCopyMethod();
  if (!IsWindowedMode()) platform::clock::sleepMs(kFullScreenSettleMs);
  if (s.started && s.drawScreen != nullptr) s.drawScreen->transparentColor = keptTransparentColor;
  AppLogIndentOut();
  WriteAppLog("画面モード変更処理は正常に終了しました\n");
  PumpWindowMessages();
  ResetPresentCount();
  return result;
}

// SetDisplayCooperation ends the program over a window larger than the desktop, so this test lets
// SetScreenMode refuse it beforehand. A window exactly as large as the desktop fits.
bool WindowFitsTheDesktop(int width, int height) {
  int desktopWidth = 0;
  int desktopHeight = 0;
  GetDesktopMetrics(&desktopWidth, &desktopHeight, nullptr);
  if (width <= desktopWidth && height <= desktopHeight) return true;
  WriteAppLogFormat("ウインドウ %d x %d はデスクトップ %d x %d に収まりません、画面モードはそのままにします", width,
                    height, desktopWidth, desktopHeight);
  return false;
}

int SetScreenMode(int width, int height, int bits, int refresh) {
  ScreenMode current = CurrentMode();
  ScreenMode request{width == -1 ? current.width : width, height == -1 ? current.height : height,
                     bits == -1 ? current.bits : bits, refresh == -1 ? current.refresh : refresh};
  // 0 is the unset side: kept as 0 before start-up, where the first
  // application reads it as 640 x 480, and read so at once after it.
  if (DirectDraw().object != nullptr) {
    if (request.width == 0) request.width = kFallbackWidth;
    if (request.height == 0) request.height = kFallbackHeight;
  }
  // A size no screen can have is refused before anything is torn down.
  if (!CheckGraphSize(request.width == 0 ? kFallbackWidth : request.width,
                      request.height == 0 ? kFallbackHeight : request.height, "画面")) {
    return -1;
  }
  // After start-up a window the desktop cannot hold is refused before
  // anything is torn down, the mode in force kept.
  if (DirectDraw().object != nullptr && IsWindowedMode() && !WindowFitsTheDesktop(request.width, request.height)) {
    return -1;
  }
  // Likewise a full-screen mode the display does not offer.
  if (DirectDraw().object != nullptr && !IsWindowedMode() && !DisplayOffersFullScreenMode(request)) return -1;
  // Reached only after every refusal above, so a rejected request leaves the handles alone. They
  // go even if the mode is unchanged, when ApplyScreenMode returns at once.
  DeleteAllGraphHandles(0);
  ScreenMode previous = current;
  ApplyScreenMode(request.width, request.height, request.bits, 0, request.refresh);
  ScreenMode now = CurrentMode();
  // The answer comes from the mode now in force, not from ApplyScreenMode's result. The order
  // matters: if the previous mode was itself 640 x 480 x 16 at refresh 0, falling back to it gives
  // -1, not -2.
  if (now == request) return 0;
  if (now == previous) return -1;
  if (now == ScreenMode{kFallbackWidth, kFallbackHeight, kFallbackBits, 0}) return -2;
  return -1;
}

// Refuses to run while a primary exists, so ReleaseMainSurfaces must come first; otherwise the old
// surfaces would be lost without release. A surface that cannot be made ends the program.
int CreateMainSurfaces() {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr || s.primary != nullptr) return -1;
  WriteAppLog("DirectDraw メインサーフェスの作成を行います\n");
  AppLogIndentIn();
  uint32_t renderCaps = s.softwareOnly ? 0u : caps::RenderTarget;
  // A window or software-only drawing cannot flip, so the primary gets no back buffers and a
  // separate surface takes that role, shown by copying.
  if (IsWindowedMode() || s.softwareOnly) {
    if (s.object->createPrimary(0, renderCaps, &s.primary) != DisplayResult::Ok) {
      FatalErrorExit("プライマリサーフェスの作成に失敗しました");
    }
    uint32_t backCaps = s.softwareOnly ? caps::OffscreenPlain | caps::SystemMemory : caps::OffscreenPlain | renderCaps;
    s.backBuffer = CreateScreenSizedSurface(backCaps);
    if (s.backBuffer == nullptr) FatalErrorExit("バックサーフェスの作成に失敗しました");
    s.object->fill(*s.backBuffer, nullptr, 0);
    // In a window the primary is the whole desktop and must not be blacked out.
    if (!IsWindowedMode()) s.object->fill(*s.primary, nullptr, 0);
  } else {
    int count = ChooseBackBufferCount(s.object->totalVideoMemory(), s.screenWidth, s.screenHeight, s.screenBits);
    if (s.object->createPrimary(count, renderCaps, &s.primary) != DisplayResult::Ok) {
      FatalErrorExit("プライマリサーフェスの作成に失敗しました");
    }
    s.backBuffer = s.object->attachedBackBuffer();
    if (s.backBuffer == nullptr) FatalErrorExit("バックバッファのポインタ取得に失敗しました");
    // Three rounds cover the longest chain, a front and two back buffers, so no old picture shows
    // up at a later flip; with one back buffer the third round just repeats.
    for (int i = 0; i < 3; ++i) {
      s.object->fill(*s.backBuffer, nullptr, 0);
      s.object->flip();
    }
  }
  // The work surfaces live in system memory in both modes and use 0 as their colour key.
  s.work1 = CreateScreenSizedSurface(caps::OffscreenPlain | caps::SystemMemory);
  if (s.work1 == nullptr) FatalErrorExit("作業用サーフェスの作成に失敗しました");
  s.work1->setColorKey(0);
  s.work2 = CreateScreenSizedSurface(caps::OffscreenPlain | caps::SystemMemory);
  if (s.work2 == nullptr) FatalErrorExit("作業用サーフェス２の作成に失敗しました");
  s.work2->setColorKey(0);
  std::memset(s.screenLocks, 0, sizeof s.screenLocks);
  s.screenLockCount = 0;
  WriteAppLog("各スクリーンメモリの配置位置\n");
  AppLogIndentIn();
  WriteAppLogFormat("PrimaryBuffer : %s  ", MemoryPlaceName(s.primary));
  WriteAppLogFormat("BaskBuffer : %s  ", MemoryPlaceName(s.backBuffer));
  AppLogIndentOut();
  AppLogIndentOut();
  WriteAppLog("DirectDraw メインサーフェスの作成は正常に終了しました\n");
  return 0;
}

int ReleaseMainSurfaces() {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr) return -1;
  // Compared while the pointers are still set, so the draw target does not go on pointing at a
  // released surface. A target of another kind is kept.
  if (s.drawTargetSurface != nullptr && (s.drawTargetSurface == s.primary || s.drawTargetSurface == s.backBuffer)) {
    s.drawTargetSurface = nullptr;
  }
  if (s.primary != nullptr) {
    WriteAppLog("メインサーフェスを破棄をします... 完了しました\n");
    s.object->setClipper(s.primary, nullptr);
    // The back buffer goes before the primary it may be attached to, and the object forgets the
    // primary last. Null pointers afterwards let CreateMainSurfaces run again.
    if (s.backBuffer != nullptr) s.backBuffer->release();
    s.backBuffer = nullptr;
    s.primary->release();
    s.primary = nullptr;
    s.object->forgetPrimary();
  }
  if (s.work1 != nullptr) s.work1->release();
  s.work1 = nullptr;
  if (s.work2 != nullptr) s.work2->release();
  s.work2 = nullptr;
  return 0;
}

// Restores the two surfaces only if they are lost, and does nothing while graphics are stopped.
// The work surfaces are not looked at here.
int RestoreMainSurfaces() {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr) return -1;
  if (IsGraphicsStopped()) return 0;
  if (s.primary != nullptr && s.primary->isLost()) s.primary->restore();
  if (s.backBuffer != nullptr && s.backBuffer->isLost()) s.backBuffer->restore();
  return 0;
}
