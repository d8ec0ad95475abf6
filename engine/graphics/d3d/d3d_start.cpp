// The Direct3D renderer's start and end: its one global record, the choice
// of the device, the depth format and the texture formats with the start-up
// report, the end, the release and re-acquisition around a display loss,
// and the texture-format accessors of the surface table and the fonts.
#include <cstring>
#include <type_traits>

#include "engine/base/app_log.h"
#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/pixel_format.h"
#include "engine/graphics/screen.h"
#include "platform/display_device.h"

// Brings the Direct3D renderer up and down around one global record. InitDirect3D clears the
// record, opens the object, then lets three enumeration callbacks choose device, depth format and
// texture formats; each reports success through a `found` flag, and a step without success undoes
// the start. Two fields carry the life cycle: `object` is null while Direct3D is not held, and
// `initialised` stays set across a display loss. ReleaseDirect3D and ReacquireDirect3D work
// between a successful start and TermDirect3D. The accessors at the end read the format table that
// the start filled.
Direct3DState g_direct3DState;  // zero at load

namespace {

Direct3DState& g_state = g_direct3DState;

// The callbacks answer with these, and the lambdas in InitDirect3D turn them into the bool that
// keeps an enumeration going.
constexpr int kEnumGoOn = 1;
constexpr int kEnumStop = 0;

// The pointer must become null here: InitDirect3D refuses to start while it is set, and the
// drawing functions test it before they work.
void ReleaseObject() {
  delete g_state.object;
  g_state.object = nullptr;
}

// Zero bits marks an unused kind, which holds because the table is zeroed before the formats are
// enumerated.
bool Empty(int kind) { return g_state.texFormats[kind].pixelFormat.bitsPerPixel == 0; }

// Both halves are written together so that the description always matches the surface layout. An
// earlier entry is overwritten.
void Store(int kind, const platform::SurfaceFormat& format, const PixelFormat& described) {
  g_state.texFormats[kind].surfaceFormat = format;
  g_state.texFormats[kind].pixelFormat = described;
}

// A device kind is taken when it renders at the screen's depth; the
// transforming kind ends the search, a rasterising one may be replaced by a
// later qualifying kind.
int EnumD3DDeviceCallback(const platform::Device3DDescription* description, int* found) {
  // At a screen depth other than 16 or 32 no device qualifies, and the start fails.
  const int bits = GetScreenBitDepth();
  const bool renders = (bits == 16 && (description->renderDepths & platform::kRenders16Bits) != 0) ||
                       (bits == 32 && (description->renderDepths & platform::kRenders32Bits) != 0);
  if (!renders) return kEnumGoOn;
  *found = 1;
  g_state.deviceDescription = *description;
  return description->kind == platform::Device3DKind::Transforming ? kEnumStop : kEnumGoOn;
}

// The first pure 16-bit depth format wins.
int EnumZBufferFormatCallback(const platform::DepthFormat3D* format, int* found) {
  if (format == nullptr) return kEnumStop;
  // A format with stencil bits or another depth, such as 24 bits, is passed over and the search
  // goes on.
  if (format->stencilBits != 0 || format->depthBits != 16) return kEnumGoOn;
  g_state.zBufferFormat = format->surfaceFormat;
  *found = 1;
  return kEnumStop;
}

// Files a texture format under the kinds it serves.
int EnumTexFormatCallback(const platform::SurfaceFormat* format, int* found) {
  // Formats without colour masks, such as alpha-only ones, cannot hold a picture and are skipped,
  // like palettised ones.
  const bool colour = (format->redMask | format->greenMask | format->blueMask) != 0;
  if (format->palettised || !colour) return kEnumGoOn;
  PixelFormat p;
  BuildPixelFormatFromMasks(&p, format->bitsPerPixel, format->redMask, format->greenMask, format->blueMask,
                            format->alphaMask);
  if (p.alphaWidth != 0) {
    // The alpha mask alone picks the kind, and a later match replaces an earlier one. Four alpha
    // bits serve kind 2 and a single bit kind 4.
    switch (p.alphaMask) {
      case 0xF000u:
        Store(2, *format, p);
        break;
      case 0xFF000000u:
        // Eight alpha bits serve both 32-bit requests, alpha channel (3) and alpha test (5).
        Store(3, *format, p);
        Store(5, *format, p);
        break;
      case 0x8000u:
        Store(4, *format, p);
        break;
      default:
        break;
    }
    // `found` is left alone: alpha formats by themselves do not let the start succeed.
    return kEnumGoOn;
  }
  int kind = p.bitsPerPixel == 16 ? 0 : p.bitsPerPixel == 32 ? 1 : -1;
  if (kind < 0) return kEnumGoOn;
  // The first format of a depth is taken, and a later one replaces it only if it matches the
  // screen. On a 5-6-5 screen, 5-5-5 offered first is stored, then replaced by 5-6-5; offered in
  // the other order, 5-6-5 stays.
  if (Empty(kind) || IsSamePixelFormat(&p, GetScreenPixelFormat()) == 1) {
    Store(kind, *format, p);
    // Only the 16-bit kind counts as success, since the fallbacks in InitDirect3D can fill kind 1
    // from kind 0 but never kind 0 itself.
    if (kind == 0) *found = 1;
  }
  return kEnumGoOn;
}

// Gives up the start after the device was made.
int FailAfterDevice() {
  // Devices go before the object they came from. The missing depth format also ends here, when the
  // start has created no device yet.
  DeleteAllD3DDevices();
  ReleaseObject();
  return -1;
}

// Runs after the fallbacks, so a kind without a format of its own is logged with the values it was
// given.
void ReportKinds() {
  const TexFormatEntry* t = g_state.texFormats;
  AppLogIndentIn();
  WriteAppLogFormat("テクスチャ最大幅:%u 最小幅:%u ", static_cast<unsigned>(g_state.largestTextureEdge),
                    static_cast<unsigned>(g_state.smallestTextureEdge));
  WriteAppLogFormat("描画制限: D3DPTEXTURECAPS_POW2 = %d  D3DPTEXTURECAPS_SQUAREONLY = %d ",
                    g_state.deviceDescription.powerOfTwoTextures ? 1 : 0,
                    g_state.deviceDescription.squareOnlyTextures ? 1 : 0);
  WriteAppLog("テクスチャピクセルフォーマット\n");
  WriteAppLog("\t通常グラフィック用\n");
  for (int kind : {0, 1}) {
    const PixelFormat& p = t[kind].pixelFormat;
    WriteAppLogFormat("\t\t BIT:%u  RED:%u  GREEN:%u  BLUE:%u ", unsigned{p.bitsPerPixel}, unsigned{p.redWidth},
                      unsigned{p.greenWidth}, unsigned{p.blueWidth});
    WriteAppLogFormat("\t\t RED:%06x GREEN:%06x BLUE:%06x \n", p.redMask, p.greenMask, p.blueMask);
  }
  WriteAppLog("\tアルファチャンネル付きグラフィック用\n");
  for (int kind : {2, 3}) {
    const PixelFormat& p = t[kind].pixelFormat;
    WriteAppLogFormat("\t\t BIT:%u  ALPHA:%u  RED:%u  GREEN:%u  BLUE:%u ", unsigned{p.bitsPerPixel},
                      unsigned{p.alphaWidth}, unsigned{p.redWidth}, unsigned{p.greenWidth}, unsigned{p.blueWidth});
    WriteAppLogFormat("\t\t ALPHA:%08x RED:%08x GREEN:%08x BLUE:%08x \n", p.alphaMask, p.redMask, p.greenMask,
                      p.blueMask);
  }
  AppLogIndentOut();
}

}  // namespace

// Returns 0 on success and -1 on failure. A failed start leaves `object` null, so it can be tried
// again; a call while the object is held changes nothing.
int InitDirect3D() {
  Direct3DState& s = g_state;
  if (s.object != nullptr) return -1;
  InstallDirect3DSlots();
  WriteAppLog("Direct3D 関連の初期化を行います\n");
  // The depth buffer request is made before the start and must outlive the clearing below; no
  // other field is carried over.
  const int zBufferRequest = s.zBufferRequest;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.zBufferRequest = zBufferRequest;

  WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを取得します\n");
  platform::DisplayDevice* display = GetDisplayDevice();
  s.object = display != nullptr ? platform::Graphics3D::open(*display) : nullptr;
  if (s.object == nullptr) {
    WriteAppLog("Direct3Dオブジェクトの作成に失敗しました\n");
    return -1;
  }
  WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを取得しました\n");

  int found = 0;
  s.object->enumerateDevices(
      [&](const platform::Device3DDescription& d) { return EnumD3DDeviceCallback(&d, &found) == kEnumGoOn; });
  if (found == 0) {
    WriteAppLog("現在の画面モードで使用できる描画デバイスが見つかりませんでした\n");
    ReleaseObject();
    return -1;
  }
  // Reset before each search, or the success of the previous one would hide a failure of this one.
  found = 0;
  s.object->enumerateDepthFormats(
      [&](const platform::DepthFormat3D& f) { return EnumZBufferFormatCallback(&f, &found) == kEnumGoOn; });
  if (found == 0) {
    WriteAppLog("使用可能なＺバッファが見つかりませんでした\n");
    return FailAfterDevice();
  }
  if (s.zBufferRequest) CreateD3DZBuffer();

  const int device = CreateD3DDevice(GetPrimarySurface());
  if (device == -1) {
    ReleaseObject();
    return -1;
  }
  s.initialDevice = device;
  SetD3DDeviceBatching(1, device);
  s.currentDevice = device;
  // With 0, G_D3D_SetDrawTarget keeps one device and changes its render target instead of
  // switching devices.
  s.separateDeviceMode = 0;
  D3DDeviceRecord* record = GetD3DDeviceRecord(device);
  // Clamping keeps filtering at a texture's edge from blending in texels of the opposite edge.
  const DeviceCall clamped = CallD3DDevice(record, [](platform::Device3D& d) {
    return d.setStageState(platform::StageState3D::Address, static_cast<uint32_t>(platform::TextureAddress3D::Clamp));
  });
  if (clamped != DeviceCall::Done) return FailAfterDevice();

  std::memset(static_cast<void*>(s.texFormats), 0, sizeof s.texFormats);
  found = 0;
  CallD3DDevice(record, [&](platform::Device3D& d) {
    d.enumerateTextureFormats(
        [&](const platform::SurfaceFormat& f) { return EnumTexFormatCallback(&f, &found) == kEnumGoOn; });
    // The call needs some result; whether the enumeration succeeded is judged by `found` alone.
    return platform::Result3D::Ok;
  });
  if (found == 0) {
    WriteAppLog("使用可能なテクスチャフォーマットが見つかりませんでした\n");
    return FailAfterDevice();
  }
  // Later copies see earlier ones.
  const int fills[][2] = {{1, 0}, {3, 2}, {4, 2}, {5, 3}, {6, 0}, {7, 1}};
  // With a kind 2 but no 32-bit alpha format, 3 copies 2 and then 5 copies 3. With no alpha format
  // at all, kinds 2 to 5 stay empty. Kind 8 is not filled here.
  for (const auto& f : fills) {
    if (Empty(f[0])) s.texFormats[f[0]] = s.texFormats[f[1]];
  }

  // The device starts on the primary surface, and G_D3D_SetDrawTarget uses the same value for the
  // front screen.
  s.endSceneAfterEachDraw = 1;
  const platform::Device3DDescription& d = s.deviceDescription;
  const uint32_t smallest = std::min(d.minTextureWidth, d.minTextureHeight);
  const uint32_t largest = std::min(d.maxTextureWidth, d.maxTextureHeight);
  // A limit of 2048 x 1024 gives 1024, and a reported 0 gives the default of 256. The cap is
  // applied before the cast, so the value fits an int.
  s.largestTextureEdge = largest == 0 ? kLargestTextureEdgeDefault : static_cast<int>(std::min(largest, 65536u));
  s.smallestTextureEdge = smallest < static_cast<uint32_t>(kSmallestTextureEdgeFloor)
                              ? kSmallestTextureEdgeFloor
                              : static_cast<int>(std::min(smallest, 65536u));
  s.captureMethodPlain = -1;
  s.captureMethodAlpha = -1;
  s.softwareTarget = 0;
  s.modiGraphMethod = 0;
  ReportKinds();
  WriteAppLog("Direct3D 関連の初期化は正常に終了しました\n");
  // Set last: after a failed start it is still 0, and release and reacquisition do nothing.
  s.initialised = 1;
  return 0;
}

int TermDirect3D() {
  Direct3DState& s = g_state;
  if (s.object == nullptr) {
    // Released by a display loss: the records still hold heap memory that
    // the next start, which clears the state, would lose.
    if (s.initialised) {
      FreeAllTexData();
      DeleteAllD3DDevices();
      s.initialised = 0;
    }
    return -1;
  }
  WriteAppLog("Direct3D 関連の終了処理を行います\n");
  EndD3DDeviceScene(s.currentDevice);
  s.endSceneAfterEachDraw = 0;
  // The device lets go of its texture before the tiles are deleted.
  SetD3DDeviceTexture(nullptr, s.currentDevice);
  DeleteAllTexData();
  DeleteD3DZBuffer();
  DeleteAllD3DDevices();
  ReleaseObject();
  WriteAppLog("Direct3D 関連の終了処理は正常に終了しました\n");
  s.initialised = 0;
  return 0;
}

// Leaves `initialised` and the tile records as they are, which ReacquireDirect3D relies on. A
// second call finds no object and still returns 0.
int ReleaseDirect3D() {
  Direct3DState& s = g_state;
  if (!s.initialised) return -1;
  ReleaseD3DDeviceObject(s.initialDevice);
  WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを解放します\n");
  if (s.object != nullptr) {
    ReleaseObject();
    WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを解放しました\n");
  } else {
    WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトは既に解放されています\n");
  }
  return 0;
}

// Returns -1 only when the object cannot be opened; before a start, or with the object still held,
// there is nothing to do and it returns 0.
int ReacquireDirect3D() {
  Direct3DState& s = g_state;
  if (!s.initialised) return 0;
  WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトを取得します\n");
  if (s.object != nullptr) {
    WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトは既に取得されていますn");
    return 0;
  }
  platform::DisplayDevice* display = GetDisplayDevice();
  s.object = display != nullptr ? platform::Graphics3D::open(*display) : nullptr;
  if (s.object == nullptr) {
    WriteAppLog("Direct3Dオブジェクトの作成に失敗しました\n");
    return -1;
  }
  WriteAppLog("Ｄｉｒｅｃｔ３Ｄオブジェクトは正常に取得されました\n");
  s.drawScreen = GetDrawScreenState();
  D3DDeviceRecord* initial = GetD3DDeviceRecord(s.initialDevice);
  if (initial != nullptr) {
    // The surfaces are looked up anew before the device is recreated, because the record's
    // pointers date from before the loss.
    initial->defaultTarget = GetPrimarySurface();
    initial->currentTarget = GetDrawTargetSurface();
  }
  RecreateD3DDevice(s.initialDevice);
  // The DirectDraw half's target surface is never a texture: a graph of
  // this renderer as the draw target is set again on the new device.
  const int target = s.drawScreen != nullptr ? s.drawScreen->drawTarget : kBackScreen;
  const GraphRecord* graph = target != kFrontScreen && target != kBackScreen ? GetGraphRecord(target) : nullptr;
  if (graph != nullptr && graph->settings.backEnd == 1) G_D3D_SetDrawTarget(target);
  return 0;
}

// Drawable wins over alpha channel, and that over alpha test: a drawable 16-bit graph with alpha
// gives 0, a 32-bit alpha-test one 4 + 1 = 5. A depth other than 16, even 0, counts as 32.
int GetTexFormatKind(const GraphCreateSettings* settings) {
  int kind = 0;
  if (settings->drawValid) {
    kind = 0;
  } else if (settings->alphaChFlag) {
    kind = 2;
  } else if (settings->alphaTestFlag) {
    kind = 4;
  }
  return settings->colorBitDepth != 16 ? kind + 1 : kind;
}

platform::SurfaceFormat GetTexSurfaceFormat(int kind) {
  if (kind < 0 || kind >= kTexFormatKindCount) return platform::SurfaceFormat{};
  return g_state.texFormats[kind].surfaceFormat;
}

// Points into the global table, so the next start changes what it shows. Null for a kind out of
// range.
const PixelFormat* GetTexPixelFormat(int kind) {
  if (kind < 0 || kind >= kTexFormatKindCount) return nullptr;
  return &g_state.texFormats[kind].pixelFormat;
}

// The kind is always 0 to 5 here, so the result is never null.
const PixelFormat* GetTexPixelFormatForRequest(const GraphCreateSettings* settings) {
  return GetTexPixelFormat(GetTexFormatKind(settings));
}

const PixelFormat* GetTexPixelFormatByFlags(int alphaCh, int alphaTest, int is32Bit, int drawValid) {
  GraphCreateSettings c{};
  // Compared with 0 before narrowing, because a flag of 256 cast straight to eight bits would
  // become 0.
  c.alphaChFlag = static_cast<uint8_t>(alphaCh != 0);
  c.alphaTestFlag = static_cast<uint8_t>(alphaTest != 0);
  c.drawValid = static_cast<uint8_t>(drawValid != 0);
  c.colorBitDepth = static_cast<uint8_t>(is32Bit != 0 ? 32 : 16);
  return GetTexPixelFormatForRequest(&c);
}

platform::SurfaceFormat GetZBufferSurfaceFormat() {
  // Before the renderer chose one, depth buffers are 16 bits.
  return g_state.zBufferFormat.bitsPerPixel != 0 ? g_state.zBufferFormat : platform::SurfaceFormat::depth16();
}
