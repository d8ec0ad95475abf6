// The DirectDraw renderer's start and end, the display object with its
// start-up report, the clipper, the release and re-acquisition of the object
// around a display change, the multiplication table of the software blends,
// and the renderer's setters and getters.

#include <cstring>

#include "engine/graphics/d3d_services.h"
#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/ddraw/screen_palette.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/surface_table.h"
#include "engine/base/app_log.h"
#include "engine/system/fatal_error.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "platform/display_device.h"
#include "platform/window.h"

DirectDrawState g_directDrawState;  // zero at load

namespace {

// A shorter name for the same object, not a second copy.
DirectDrawState& g_state = g_directDrawState;

constexpr double kBytesPerMegabyte = 1048576.0;

// Overlay formats tried for movies, in order, with their names in the log.
struct OverlayFormat {
  // An empty name marks the end of the table, so each real entry needs one; ProbeOverlayFormat
  // stops at it.
  const char* name;
  uint32_t fourCC;  // 0 for an RGB layout
  platform::SurfaceFormat rgb;
};
// Packs the first character into the lowest byte: 'Y', 'U', 'Y', '2' gives 0x32595559. The casts
// through uint8_t keep a negative char from spreading its sign into the higher bytes.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
// The order is the order of preference, and the index of an entry is what overlayFormat stores.
// New entries must go before the empty one.
const OverlayFormat kOverlayFormatTable[] = {
    {" UYVY", FourCC('U', 'Y', 'V', 'Y'), {}},
    {" YUY2", FourCC('Y', 'U', 'Y', '2'), {}},
    {" 16-bit RGB 5:5:5 ", 0, platform::SurfaceFormat::rgb555()},
    {" 16-bit RGB 5:6:5 ", 0, platform::SurfaceFormat::rgb565()},
    {"", 0, {}},
};
constexpr int kOverlayMinStretchLimit = 1000;
constexpr int kOverlayMaxStretchLimit = 2000;
constexpr int kOverlayProbeSize = 16;

// Leaves the log indented by one step; CreateDirectDrawObject takes that step back after the call.
void WriteVideoCardReport(platform::DisplayDevice& device) {
  WriteAppLog("ビデオカードの情報\n");
  AppLogIndentIn();
  platform::DeviceIdentifier id = device.identifier();
  // Each 32-bit half holds two 16-bit parts of the version: a high half of 0x0004000A prints as
  // 4.10.
  WriteAppLogFormat("ビデオカードドライバ:%s バージョン:%u.%u.%u.%u ", id.driver.c_str(), id.versionHigh >> 16,
                    id.versionHigh & 0xFFFF, id.versionLow >> 16, id.versionLow & 0xFFFF);
  WriteAppLogFormat("ドライバ記述:%s \n", id.description.c_str());
  WriteAppLogFormat("ビデオメモリ総量:%.2fMB ビデオメモリ空き容量:%.2fMB",
                    static_cast<double>(device.totalVideoMemory()) / kBytesPerMegabyte,
                    static_cast<double>(device.freeVideoMemory()) / kBytesPerMegabyte);
}

// Looks for an overlay format the display can place in video memory.
void ProbeOverlayFormat(DirectDrawState& s) {
  DriverCaps caps{};  // the display reports no capabilities: every field 0
  if (caps.minOverlayStretch >= static_cast<uint32_t>(kOverlayMinStretchLimit) &&
      caps.maxOverlayStretch >= static_cast<uint32_t>(kOverlayMaxStretchLimit)) {
    s.overlayFormat = -1;
    WriteAppLog("オーバーレイサーフェスは使用しません\n");
    return;
  }
  s.driverCaps = caps;
  for (int i = 0; kOverlayFormatTable[i].name[0] != '\0'; ++i) {
    platform::Surface* test = nullptr;
    // A small surface is made only to see whether the display accepts the format, and it is
    // released on each path once it exists. The first format that lands in video memory wins.
    if (s.object->createOverlay(kOverlayProbeSize, kOverlayProbeSize, kOverlayFormatTable[i].rgb, &test) !=
        platform::DisplayResult::Ok) {
      continue;
    }
    if (!test->inVideoMemory()) {
      test->release();
      continue;
    }
    s.overlayFormat = i;
    test->release();
    WriteAppLogFormat("オーバーレイサーフェスを使用します　　　%s", kOverlayFormatTable[i].name);
    return;
  }
  // With -1 stored, GetOverlayPixelFormat returns null.
  s.overlayFormat = -1;
  WriteAppLog("オーバーレイサーフェスは使用しません\n");
}

}  // namespace

// Fills table[i][j] with i * j / 256 rounded down, by adding i once per column instead of
// multiplying: 128 and 128 give 64, 255 and 255 give 65025 >> 8 = 254. Full intensity on both
// sides therefore ends one below 255.
int FillMultiplyTable(int32_t table[256][256]) {
  for (int i = 0; i < 256; ++i) {
    int32_t sum = 0;
    for (int j = 0; j < 256; ++j) {
      table[i][j] = sum >> 8;
      sum += i;
    }
  }
  return 0;
}

// Brings the renderer up in a fixed order: display object, clipper, screen mode, first clear,
// overlay probe, blend table. A second call while the object exists returns -1 and changes
// nothing. The started flag is set last, after all steps have run.
int InitDirectDraw() {
  DirectDrawState& s = g_state;
  if (s.object != nullptr) return -1;
  WriteAppLog("DirectDraw 関連の初期化を行います\n");
  AppLogIndentIn();
  // Without a display the start-up fails as a whole: the engine shuts down
  // and the program ends with -1.
  if (CreateDirectDrawObject(&s.object) == -1) {
    WriteAppLog("DirectDrawオブジェクトの作成に失敗しました\n");
    AppLogIndentOut();
    return -1;
  }
  if (CreateScreenClipper(s.object, &s.clipper, QueryMainWindowHandle()) == -1) {
    FatalErrorExit("DirectDrawClipperオブジェクトの作成時にエラーが発生しました");
  }
  // Sizes set before the start are kept and only zeros are replaced. This must come before
  // ApplyScreenMode, which is given no size or depth of its own here.
  if (s.screenWidth == 0) s.screenWidth = 640;
  if (s.screenHeight == 0) s.screenHeight = 480;
  if (s.screenBits == 0) s.screenBits = 16;
  InstallDirectDrawSlots();
  ApplyScreenMode(-1, -1, -1, 1, -1);
  // Without a window region the back screen is cleared and copied to the front, so the window
  // starts out blank. The draw target is left on the front screen.
  if (HasWindowRegion() == 0) {
    SetDrawTarget(kBackScreen);
    ClearDrawTarget();
    CopyBackToFront();
    SetDrawTarget(kFrontScreen);
  }
  s.fontCacheDrawing = 1;
  SetEndSceneBeforeSoftwareDraw(1);
  s.mmx = GetMmxFlag();
  ProbeOverlayFormat(s);
  AppLogIndentOut();
  WriteAppLog("DirectDraw 関連の初期化は正常に終了しました\n");
  FillMultiplyTable(s.multiplyTable);
  s.started = 1;
  return 0;
}

// Ends the renderer and may be called again, since it returns 0 once the object is gone. The
// pieces, main surfaces and clipper go while the display object still exists; DeleteAllBmpData
// would refuse to work without it.
int TermDirectDraw() {
  DirectDrawState& s = g_state;
  if (s.object == nullptr) return 0;
  WriteAppLog("DirectDraw 関連の終了処理をおこないます\n");
  AppLogIndentIn();
  ReleaseScreenPalette();
  TermGraphicsManager();
  DeleteAllBmpData();
  TermDirect3D();
  // The table is emptied a second time to take pieces that were still there after Direct3D ended;
  // on an empty table the walk does nothing.
  DeleteAllBmpData();
  ReleaseMainSurfaces();
  if (s.clipper != nullptr) s.clipper->release();
  s.clipper = nullptr;
  LeaveExclusiveMode();
  WriteAppLog("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放します\n");
  delete s.object;
  s.object = nullptr;
  WriteAppLog("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放しました\n");
  AppLogIndentOut();
  WriteAppLog("DirectDraw 関連の終了処理は正常に終了しました\n");
  s.started = 0;
  return 0;
}

// Creates the display, logs the card report and passes ownership to the caller through out. If out
// is null, the device is destroyed again on return and the call only produces the log.
int CreateDirectDrawObject(platform::DisplayDevice** out) {
  WriteAppLog("DirectDraw オブジェクトの取得を行います....  ");
  std::unique_ptr<platform::DisplayDevice> device = platform::DisplayDevice::create();
  if (!device) {
    WriteAppLog("オブジェクトの取得に失敗しました\n");
    return -1;
  }
  WriteAppLog("成功\n");
  WriteAppLog("引き続き初期化処理... ");
  // The display is opened on the default display driver; there is no other.
  WriteAppLog("初期化に成功しました\n");
  WriteVideoCardReport(*device);
  // Closes the indentation that WriteVideoCardReport opened.
  AppLogIndentOut();
  if (out != nullptr) *out = device.release();
  return 0;
}

// On success the caller owns one reference to the clipper and must release it. With a null out the
// clipper is released at once.
int CreateScreenClipper(platform::DisplayDevice* object, platform::Clipper** out, WindowHandle window) {
  if (object == nullptr) return -1;
  platform::Clipper* clipper = platform::Clipper::create();
  if (clipper == nullptr) {
    WriteAppLog("ＤｉｒｅｃｔＤｒａｗＣｌｉｐｐｅｒオブジェクトの作成に失敗しました\n");
    return -1;
  }
  clipper->setWindow(window);
  if (out != nullptr) {
    *out = clipper;
  } else {
    clipper->release();
  }
  return 0;
}

// Lets go of the display while keeping the piece table and the surface records, so handles stay
// valid and ReacquireDirectDraw can build the surfaces again. TermDirectDraw, by contrast, deletes
// the pieces.
int ReleaseDirectDraw() {
  DirectDrawState& s = g_state;
  WriteAppLog("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放します\n");
  if (s.object == nullptr) {
    WriteAppLog("既に解放されています\n");
    return 0;
  }
  BmpDataTable& table = s.bmpData;
  for (int slot = 0; slot < table.highWater; ++slot) {
    // Pieces made from a parent share its surface, so one surface number can come up several times
    // in this walk.
    if (table.slots[slot] != nullptr) ReleaseSurfaceObject(table.slots[slot]->surface);
  }
  // Only a full-screen program that changed the mode has something to restore. It must happen
  // before the object is deleted, and the flag is cleared so that it is not done twice.
  if (IsWindowedMode() == 0 && s.displayModeChanged != 0) {
    s.object->setCooperativeLevel(QueryMainWindowHandle(), platform::Cooperation::Normal);
    s.object->restoreDisplayMode();
    s.displayModeChanged = 0;
  }
  ReleaseScreenPalette();
  if (s.clipper != nullptr) s.clipper->release();
  s.clipper = nullptr;
  delete s.object;
  s.object = nullptr;
  WriteAppLog("ＤｉｒｅｃｔＤｒａｗオブジェクトを解放しました\n");
  return 0;
}

// Counterpart of ReleaseDirectDraw, doing nothing while an object exists. It creates the display,
// sets cooperation and screen format, and then remakes the surface objects of the kept pieces
// under their old numbers.
int ReacquireDirectDraw() {
  DirectDrawState& s = g_state;
  if (s.object != nullptr) return 0;
  if (CreateDirectDrawObject(&s.object) == -1) {
    FatalErrorExit("DirectDraw オブジェクトの作成処理時にエラーが発生しました");
  }
  int desktopWidth = 0;
  int desktopHeight = 0;
  GetDesktopMetrics(&desktopWidth, &desktopHeight, nullptr);
  // The screen size and depth kept in the state are asked for again, not the desktop's; the
  // desktop size is passed beside them.
  SetDisplayCooperation(s.object, desktopWidth, desktopHeight, s.screenWidth, s.screenHeight, s.screenBits, nullptr,
                        &s.cooperativeFlags, IsWindowedMode(), &s.displayModeChanged, QueryMainWindowHandle());
  // The display's format may have changed with it: the screen format follows
  // it before any surface is made again, so surfaces and format stay in
  // step; a depth the renderer cannot draw on closes the program.
  platform::SurfaceFormat format = s.object->currentFormat();
  s.displayFormat = format;
  BuildPixelFormatFromMasks(&s.screenFormat, format.bitsPerPixel, format.redMask, format.greenMask, format.blueMask,
                            format.alphaMask);
  s.screenBits = format.bitsPerPixel;
  // A depth of 24 is refused here too, since only 8, 16 and 32 pass.
  if (format.bitsPerPixel != 8 && format.bitsPerPixel != 16 && format.bitsPerPixel != 32) {
    WriteAppLog("描画できない色ビット数の画面になったため終了します\n");
    MainWindowState& w = MainWindow();
    // The close message is posted once: closePosted keeps a second display change from queuing
    // another. The function goes on after posting, because the program ends only when the message
    // is handled.
    if (w.closePosted == 0) {
      w.closePosted = 1;
      platform::postMessage(w.mainWindow, platform::msg::Close, 0, 0);
    }
  }
  BmpDataTable& table = s.bmpData;
  for (int slot = 0; slot < table.highWater; ++slot) {
    BmpData* piece = table.slots[slot];
    if (piece == nullptr) continue;
    CreateSurfaceObject(piece->surface);
    // The colour key is set again after the surface object has been remade.
    SetSurfaceColorKey(piece->surface);
  }
  // The clipper is made again only in windowed mode; in full screen the pointer stays null, as
  // ReleaseDirectDraw left it.
  if (IsWindowedMode() != 0 && CreateScreenClipper(s.object, &s.clipper, QueryMainWindowHandle()) == -1) {
    FatalErrorExit("クリッパーオブジェクトの作成失敗しました");
  }
  return 0;
}

// Rebuilds the palette object on an 8-bit screen without losing its colours. The entries are saved
// before CreateScreenPalette and put back before ApplyScreenPalette, so whatever creation writes
// into them does not reach the screen. Other depths return at once.
int RestoreScreenPalette() {
  DirectDrawState& s = g_state;
  if (GetScreenBitDepth() != 8) return 0;
  platform::PaletteEntry kept[256];
  std::memcpy(kept, s.paletteEntries, sizeof kept);
  CreateScreenPalette();
  std::memcpy(s.paletteEntries, kept, sizeof kept);
  ApplyScreenPalette();
  return 0;
}

// --- the screen palette as the renderer keeps it --------------------------------

platform::PaletteEntry* GetScreenPaletteEntries() { return g_state.paletteEntries; }
// Null while no palette object is set.
platform::Palette* GetScreenPaletteObject() { return g_state.palette; }

// Only stores the pointer; releasing the palette that was there before is left to the caller.
int SetScreenPaletteObject(platform::Palette* palette) {
  g_state.palette = palette;
  return 0;
}

// Surfaces that do not exist yet are skipped, so this can be called before the screen is set up,
// but it must then be repeated once they are there.
int AttachScreenPalette(platform::Palette* palette) {
  DirectDrawState& s = g_state;
  if (s.primary != nullptr) s.primary->setPalette(palette);
  if (s.backBuffer != nullptr) s.backBuffer->setPalette(palette);
  return 0;
}

// --- setters and getters --------------------------------------------------------

platform::Display* GetDirectDrawObject() { return g_state.object != nullptr ? &g_state.object->display() : nullptr; }
// Null before InitDirectDraw and between ReleaseDirectDraw and ReacquireDirectDraw, so callers
// must check it.
platform::DisplayDevice* GetDisplayDevice() { return g_state.object; }

int SetEndSceneBeforeSoftwareDraw(int flag) {
  g_state.endSceneBeforeSoftwareDraw = flag;
  return 0;
}
int SetVSyncWaitFlag(int flag) {
  g_state.vsyncWait = flag;
  return 0;
}
int SetNoDirect3DFlag(int flag) {
  g_state.noDirect3D = flag;
  return 0;
}
int SetFastBlendFlag(int flag) {
  g_state.fastBlend = flag;
  return 0;
}
// ReleaseDirectDraw reads this flag to decide whether the display mode has to be restored. It
// returns 1, unlike the setters above.
int SetDisplayModeChanged(int flag) {
  g_state.displayModeChanged = flag;
  return 1;
}

// Either pointer may be null. Before a size has been set it reports 640 by 480, the same defaults
// InitDirectDraw fills in.
int GetScreenSize(int* width, int* height) {
  if (width != nullptr) *width = g_state.screenWidth != 0 ? g_state.screenWidth : 640;
  if (height != nullptr) *height = g_state.screenHeight != 0 ? g_state.screenHeight : 480;
  return 0;
}

// Falls back to 16 like InitDirectDraw, so an unset depth is never taken for the 8-bit palette
// case.
int GetScreenBitDepth() { return g_state.screenBits != 0 ? g_state.screenBits : 16; }
platform::Surface* GetDrawTargetSurface() { return g_state.drawTargetSurface; }
platform::Surface* GetPrimarySurface() { return g_state.primary; }
platform::Surface* GetBackSurface() { return g_state.backBuffer; }
platform::Surface* GetWorkSurface() { return g_state.work1; }

// Gives 1 only in windowed mode with the primary surface as target. The null check matters because
// an unset target and an unset primary would otherwise compare equal.
int IsDrawingOnWindowFront() {
  return IsWindowedMode() != 0 && g_state.drawTargetSurface != nullptr && g_state.drawTargetSurface == g_state.primary
             ? 1
             : 0;
}

int IsDisplayModeChanged() { return g_state.displayModeChanged; }
int IsSoftwareOnlyMode() { return g_state.softwareOnly; }
int IsCopyPresentMode() { return g_state.presentByCopy; }
const PixelFormat* GetScreenPixelFormat() { return &g_state.screenFormat; }

// Points into the constant table, so the caller must not free it. Null means no overlay was found
// or the screen is below 640 by 400; a 640 by 399 screen gets none.
const void* GetOverlayPixelFormat() {
  const DirectDrawState& s = g_state;
  if (s.overlayFormat < 0 || s.screenWidth < 640 || s.screenHeight < 400) return nullptr;
  return &kOverlayFormatTable[s.overlayFormat].rgb;
}

// Copies the stored capabilities out and returns the same pointer; a null destination copies
// nothing and comes back as null.
DriverCaps* GetDriverCaps(DriverCaps* destination) {
  if (destination != nullptr) *destination = g_state.driverCaps;
  return destination;
}
