// Device records: creation with the states a device starts with, deletion,
// release around a display loss and re-creation with every cached state;
// the cached setters (a changing value draws the pending batch first), the
// mapping of blend modes to blend states, scenes that re-apply the whole
// cache, the screen depth buffer, and the slots that only forward to the
// current device.
#include <cstring>

#include "engine/base/app_log.h"
#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/surface_table.h"
#include "engine/system/fatal_error.h"
#include "platform/display.h"

namespace {

using platform::Blend3D;
using platform::Device3D;
using platform::RenderState3D;
using platform::Result3D;
using platform::StageState3D;
using platform::TextureArg3D;
using platform::TextureOp3D;

// A record's index is its device number. Zero at load means inUse is 0 in each record, so
// CreateD3DDevice finds free slots without any setup.
D3DDeviceRecord g_devices[kD3DDeviceMax];  // zero at load

constexpr int kShadeFlat = static_cast<int>(platform::Shade3D::Flat);
constexpr int kAddressClamp = static_cast<int>(platform::TextureAddress3D::Clamp);

// Sends one render state straight to the device, with no batch flush and no cache update; callers
// do both themselves, the flush first.
DeviceCall Render(D3DDeviceRecord* r, RenderState3D state, uint32_t value) {
  return CallD3DDevice(r, [&](Device3D& d) { return d.setRenderState(state, value); });
}

// The texture stage counterpart of Render, with the same duties for the caller.
DeviceCall Stage(D3DDeviceRecord* r, StageState3D state, uint32_t value) {
  return CallD3DDevice(r, [&](Device3D& d) { return d.setStageState(state, value); });
}

// The wrappers take raw 32-bit values because some states carry enumerators and others flags,
// colors or cached integers.
template <typename E>
uint32_t V(E e) {
  return static_cast<uint32_t>(e);
}

// Goes around the cached setters, because the record is freshly cleared and no batch is pending.
// The values have to agree with what CreateD3DDevice leaves in the record: the Point filter
// matches filter 0, and alpha taken from Diffuse alone matches textureAlpha 0.
void ApplyCreationStates(D3DDeviceRecord* r) {
  Stage(r, StageState3D::Address, kAddressClamp);
  Stage(r, StageState3D::MagFilter, V(platform::Filter3D::Point));
  Stage(r, StageState3D::MinFilter, V(platform::Filter3D::Point));
  Render(r, RenderState3D::Lighting, 1);
  Render(r, RenderState3D::TexturePerspective, 0);
  Render(r, RenderState3D::ShadeMode, kShadeFlat);
  Render(r, RenderState3D::BlendEnable, 0);
  Stage(r, StageState3D::ColorOp, V(TextureOp3D::Modulate));
  Stage(r, StageState3D::ColorArg1, V(TextureArg3D::Texture));
  Stage(r, StageState3D::ColorArg2, V(TextureArg3D::Diffuse));
  Stage(r, StageState3D::AlphaOp, V(TextureOp3D::SelectArg2));
  Stage(r, StageState3D::AlphaArg2, V(TextureArg3D::Diffuse));
}

// Makes a device on the surface with the kind chosen at the start; logged.
platform::Device3D* MakeDevice(platform::Surface* surface) {
  WriteAppLog("３Ｄデバイスを作成します... ");
  platform::Device3D* device = nullptr;
  if (Direct3D().object->createDevice(Direct3D().deviceDescription.kind, surface, &device) != Result3D::Ok) {
    WriteAppLog("３Ｄデバイスの作成に失敗しました\n");
    return nullptr;
  }
  WriteAppLog("３Ｄデバイスの作成に成功しました\n");
  return device;
}

// Returns false when there is no display or back surface to attach to, and callers then leave
// depth testing alone. A failed surface creation is treated as fatal instead.
bool MakeScreenZBuffer() {
  platform::Display* display = GetDirectDrawObject();
  platform::Surface* back = GetBackSurface();
  if (display == nullptr || back == nullptr) return false;
  platform::SurfaceDesc desc;
  // The depth buffer is attached to the back surface, so it takes the screen's size.
  GetScreenSize(&desc.width, &desc.height);
  desc.format = GetZBufferSurfaceFormat();
  desc.caps = platform::surfacecaps::DepthBuffer | platform::surfacecaps::VideoMemory;
  platform::Surface* z = nullptr;
  if (display->createSurface(desc, &z) != platform::SurfaceResult::Ok) {
    FatalErrorExit("Ｚバッファの作成に失敗しました");
  }
  back->attachDepth(z);
  // Kept in the shared state so that ReleaseScreenZBuffer can find it, and so that
  // CreateD3DZBuffer sees that one exists.
  Direct3D().screenZBuffer = z;
  return true;
}

void ReleaseScreenZBuffer() {
  // A reference, so that the null written at the end clears the shared state and a second call
  // returns at once.
  platform::Surface*& z = Direct3D().screenZBuffer;
  if (z == nullptr) return;
  platform::Surface* back = GetBackSurface();
  // Detaches only this buffer; a back surface that is gone or carries another depth surface is
  // left as it is.
  if (back != nullptr && back->depth() == z) back->detachDepth();
  z->release();
  z = nullptr;
}

// BlendTextureAlpha: p non-zero takes alpha from the texture.
int ApplyTextureAlpha(D3DDeviceRecord* r, int p, int device) {
  // Both values are read before anything is stored, since the tests below compare against the
  // state before this call.
  const int m = r->blendMode;
  const int t = r->textureAlpha;
  const bool force = r->force != 0;
  if (p == t && m != 0 && !force) return 0;
  FlushD3DDeviceBatch(device);
  // BlendMul needs a source factor of Zero, as in SetD3DDeviceBlendMode; the other modes use
  // SourceAlpha. From BlendNone with p = 1, this sends SourceAlpha, the next block turns blending
  // on with InvSourceAlpha, and the stage then multiplies texture alpha in.
  Render(r, RenderState3D::SourceBlend, V(m == BlendMul ? Blend3D::Zero : Blend3D::SourceAlpha));
  const bool fromNone = m == BlendNone && p != 0;
  if (fromNone || force) {
    FlushD3DDeviceBatch(device);
    Render(r, RenderState3D::BlendEnable, 1);
    Render(r, RenderState3D::DestBlend, V(Blend3D::InvSourceAlpha));
    // The draw state keeps its own parameter: this blending belongs to the
    // graph being drawn, not to the drawing mode.
    if (fromNone) {
      // Recording BlendAlpha lets a later switch to BlendNone be seen as a change and turn
      // blending off again.
      r->blendMode = BlendAlpha;
      r->blendParam = kTextureAlphaBlendParam;
    }
  }
  // The blend factors may have been sent with p unchanged; the stage states already match p in
  // that case.
  if (p == t && !force) return 0;
  FlushD3DDeviceBatch(device);
  // With p set, alpha is texture times diffuse: 0.5 and 0.5 give 0.25. With p zero, SelectArg2
  // passes the diffuse alpha through alone.
  Stage(r, StageState3D::AlphaArg1, V(p != 0 ? TextureArg3D::Texture : TextureArg3D::Diffuse));
  Stage(r, StageState3D::AlphaArg2, V(TextureArg3D::Diffuse));
  Stage(r, StageState3D::AlphaOp, V(p != 0 ? TextureOp3D::Modulate : TextureOp3D::SelectArg2));
  r->textureAlpha = p;
  return 0;
}

}  // namespace

// Hands out the whole table, free records included, so a caller walking it has to test inUse.
D3DDeviceRecord* D3DDeviceTable() { return g_devices; }

// Only the low 16 bits count, so 0x10002 and 2 name the same record. The mask also makes a
// negative number positive (-1 becomes 65535), which is why one upper bound test is enough. The
// record returned may be free.
D3DDeviceRecord* GetD3DDeviceRecord(int device) {
  const int index = device & 0xFFFF;
  return index < kD3DDeviceMax ? &g_devices[index] : nullptr;
}

// A usable record can still have a null device: ReleaseD3DDeviceObject clears the pointer but
// leaves inUse set. Most setters go on updating the cache in that state, and the values are sent
// once a device exists again.
D3DDeviceRecord* GetUsableD3DDevice(int device) {
  D3DDeviceRecord* r = GetD3DDeviceRecord(device);
  if (Direct3D().object == nullptr || r == nullptr || r->inUse == 0) return nullptr;
  return r;
}

// Null covers two cases here: no record in use, and a record whose device was released and not yet
// re-created.
platform::Device3D* GetCurrentD3DDevice() {
  if (Direct3D().object == nullptr) return nullptr;
  D3DDeviceRecord* r = GetD3DDeviceRecord(Direct3D().currentDevice);
  return r != nullptr && r->inUse ? r->device : nullptr;
}

// --- records --------------------------------------------------------------------------

int CreateD3DDevice(platform::Surface* surface) {
  if (Direct3D().object == nullptr) return -1;
  int index = 0;
  while (index < kD3DDeviceMax && g_devices[index].inUse) ++index;
  if (index == kD3DDeviceMax) return -1;
  // The device is made before the record is touched, so a failure leaves the slot free.
  platform::Device3D* device = MakeDevice(surface);
  if (device == nullptr) return -1;
  D3DDeviceRecord* r = &g_devices[index];
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->device = device;
  ApplyCreationStates(r);
  // These two are written out so that the cache holds exactly what ApplyCreationStates sent;
  // otherwise a setter could skip a needed change or repeat a needless one.
  r->shadeMode = kShadeFlat;
  r->textureAddress = kAddressClamp;
  r->inUse = 1;
  // Kept for RecreateD3DDevice, which builds the next device on the same surface. currentTarget
  // stays null until a target is set.
  r->defaultTarget = surface;
  return index;
}

// Clearing the record also clears inUse, which frees the slot. A record without a device passes
// too, since deleting null does nothing.
int DeleteD3DDevice(int device) {
  D3DDeviceRecord* r = GetD3DDeviceRecord(device);
  if (r == nullptr) return -1;
  delete r->device;
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  WriteAppLog("３Ｄデバイスの削除は正常に終了しました\n");
  return 0;
}

int DeleteAllD3DDevices() {
  for (int i = 0; i < kD3DDeviceMax; ++i) {
    if (g_devices[i].inUse) DeleteD3DDevice(i);
  }
  return 0;
}

// Needs a record still in use, as ReleaseD3DDeviceObject leaves it. If no device can be made, the
// cache is untouched and the call can be repeated. States not sent here, such as the texture
// address, follow when BeginD3DDeviceScene re-applies the cache.
int RecreateD3DDevice(int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  if (r->device != nullptr) return 0;
  r->device = MakeDevice(r->defaultTarget);
  if (r->device == nullptr) return -1;
  // The setters below receive the very values the record holds and would return early as unchanged
  // without this flag.
  r->force = 1;
  // A new device already draws to defaultTarget. If no target was ever set, currentTarget is null,
  // the call is made, and SetD3DDeviceRenderTarget returns at its null check.
  if (r->currentTarget != r->defaultTarget) SetD3DDeviceRenderTarget(r->currentTarget, device);
  SetD3DDeviceBlendMode(r->blendMode, r->blendParam, device);
  SetD3DDeviceFilter(r->filter, device);
  // The new device has no texture bound, so the cached one is forgotten; otherwise setting the
  // same texture again would be skipped.
  r->texture = nullptr;
  Direct3DState& s = Direct3D();
  Render(GetD3DDeviceRecord(s.currentDevice), RenderState3D::ColorKeyEnable, s.lastColorKeyEnable != 0 ? 1 : 0);
  if (s.drawScreen != nullptr) G_D3D_SetDrawClipRect(&s.drawScreen->drawArea);
  const TexDataTable& tiles = s.texData;
  // Slots can be empty, so the loop counts the tiles it meets and stops once all are found. With
  // count 2 and tiles in slots 0 and 5, it ends after slot 5 even if highWater is 40.
  for (int slot = 0, seen = 0; slot < tiles.highWater && seen < tiles.count; ++slot) {
    const TexData* t = tiles.slots[slot];
    if (t == nullptr) continue;
    ++seen;
    // ReleaseD3DDeviceObject dropped the object of each tile. It has to exist again before its
    // color key can be set.
    CreateSurfaceObject(t->surface);
    SetSurfaceColorKey(t->surface);
  }
  // Depth testing is switched on only after a new buffer is attached, and only if it was on before
  // the loss.
  if (s.zBufferRequest == 1 && MakeScreenZBuffer() && r->zEnable == 1) {
    Render(GetD3DDeviceRecord(s.currentDevice), RenderState3D::DepthEnable, 1);
  }
  // Left set, the flag would make each later setter call flush and resend even when nothing
  // changed.
  r->force = 0;
  return 0;
}

// Drops the device but keeps the record and its cached states for RecreateD3DDevice. Calling it
// again without a device does nothing and returns 0.
int ReleaseD3DDeviceObject(int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  if (r->device == nullptr) return 0;
  // The scene is closed first, because ending it draws the pending batch and that needs the
  // device.
  EndD3DDeviceScene(device);
  const TexDataTable& tiles = Direct3D().texData;
  for (int slot = 0; slot < tiles.highWater; ++slot) {
    // Tile surfaces give up their objects while the device still exists; their table entries stay,
    // so they can be rebuilt.
    if (tiles.slots[slot] != nullptr) ReleaseSurfaceObject(tiles.slots[slot]->surface);
  }
  delete r->device;
  r->device = nullptr;
  ReleaseScreenZBuffer();
  WriteAppLog("Ｄｉｒｅｃｔ３Ｄデバイスを削除しました\n");
  return 0;
}

// --- cached setters ----------------------------------------------------------------------

int SetD3DDeviceTexture(platform::Surface* texture, int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  // Vertices in the pending batch were queued for the old texture, so they are drawn before the
  // new one is bound.
  if (texture == r->texture && !r->force) return 0;
  FlushD3DDeviceBatch(device);
  CallD3DDevice(r, [&](Device3D& d) { return d.setTexture(texture); });
  r->texture = texture;
  return 0;
}

int SetD3DDeviceFilter(int mode, int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  if (mode == r->filter && !r->force) return 0;
  FlushD3DDeviceBatch(device);
  // An unknown mode is rejected after the flush, with the device's filter and the cached one
  // unchanged.
  if (mode != 0 && mode != 1) return -1;
  const auto filter = mode == 1 ? platform::Filter3D::Linear : platform::Filter3D::Point;
  Stage(r, StageState3D::MagFilter, V(filter));
  Stage(r, StageState3D::MinFilter, V(filter));
  r->filter = mode;
  return 0;
}

int SetD3DDeviceBlendMode(int mode, int param, int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  // The mode before this call. The cases below compare with it to send only the states that
  // differ.
  const int m = r->blendMode;
  const bool force = r->force != 0;
  if (mode == m && param == r->blendParam && !force) return 0;
  // BlendXor leaves blending off as BlendNone does, so a blending mode after
  // either switches it on.
  const bool blendingOff = m == BlendNone || m == BlendXor;
  auto flush = [&] { FlushD3DDeviceBatch(device); };
  auto enable = [&] {
    flush();
    Render(r, RenderState3D::BlendEnable, 1);
  };
  // Takes the destination factor first, then the source factor; swapping them changes the blend
  // without any error.
  auto factors = [&](Blend3D dest, Blend3D source) {
    flush();
    Render(r, RenderState3D::DestBlend, V(dest));
    Render(r, RenderState3D::SourceBlend, V(source));
  };
  auto store = [&](int storedParam) {
    r->blendMode = mode;
    r->blendParam = storedParam;
  };
  switch (mode) {
    case BlendNone:
    case BlendXor:
      flush();
      // The stored parameter is -1 in these modes, so BlendNone with parameter 0 passes the first
      // test even when BlendNone is already set. It ends here, after a flush.
      if (m == mode && !force) return 0;
      Render(r, RenderState3D::BlendEnable, 0);
      Stage(r, StageState3D::AlphaOp, V(TextureOp3D::SelectArg1));
      Stage(r, StageState3D::AlphaArg1, V(TextureArg3D::Diffuse));
      store(-1);
      // The stage now takes alpha from Diffuse, so the cached flag must say so, or
      // ApplyTextureAlpha could later skip its stage states.
      r->textureAlpha = 0;
      return 0;
    case BlendAlpha:
    case BlendAdd:
    case BlendMul: {
      if (blendingOff || force) enable();
      // The parameter is not a device state here. Going from BlendAlpha with 128 to BlendAlpha
      // with 64 sends nothing and only stores 64.
      if (m != mode || force) {
        // Source times its alpha plus destination times the rest: alpha 0.25 gives a quarter of
        // the source and three quarters of the destination.
        if (mode == BlendAlpha) factors(Blend3D::InvSourceAlpha, Blend3D::SourceAlpha);
        if (mode == BlendAdd) factors(Blend3D::One, Blend3D::SourceAlpha);
        // The source term drops out and the destination is scaled by the source color, so 0.5 over
        // 0.8 gives 0.4.
        if (mode == BlendMul) factors(Blend3D::SourceColor, Blend3D::Zero);
      }
      store(param);
      return 0;
    }
    case BlendSub:
      flush();
      if (blendingOff || force) enable();
      if (m == BlendSub && !force) return 0;
      // The result is source times (1 - destination): 0.5 over 0.2 gives 0.4.
      factors(Blend3D::Zero, Blend3D::InvDestColor);
      store(param);
      return 0;
    case BlendAddPass:
      if (m == BlendAddPass && !force) return 0;
      enable();
      factors(Blend3D::One, Blend3D::SourceAlpha);
      // Keeps the parameter of the previous mode; the one passed in is ignored.
      store(r->blendParam);
      return 0;
    case -11:
      factors(Blend3D::One, Blend3D::SourceAlpha);
      store(param);
      return 0;
    case BlendTextureAlpha:
      // The record never takes BlendTextureAlpha as its mode, so the equality test at the top
      // cannot catch a repeated call. ApplyTextureAlpha does its own check.
      return ApplyTextureAlpha(r, param, device);
    default:
      return 0;
  }
}

int SetD3DDeviceRenderTarget(platform::Surface* surface, int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  if (surface == r->currentTarget && !r->force) return 0;
  // Reached with force set: no target was ever chosen, so the device still draws to the surface it
  // was made on.
  if (surface == nullptr && r->currentTarget == nullptr) return 0;
  FlushD3DDeviceBatch(device);
  // Null selects the default surface, and that surface, not null, is what gets cached.
  platform::Surface* target = surface != nullptr ? surface : r->defaultTarget;
  CallD3DDevice(r, [&](Device3D& d) { return d.setRenderTarget(target); });
  r->currentTarget = target;
  return 0;
}

int SetD3DDeviceViewport(const platform::Viewport3D* viewport, int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr || viewport == nullptr) return -1;
  const platform::Viewport3D& c = r->viewport;
  if (viewport->x == c.x && viewport->y == c.y && viewport->width == c.width && viewport->height == c.height &&
      !r->force) {
    return 0;
  }
  FlushD3DDeviceBatch(device);
  // Unlike most setters, this one caches the new value only once the device has taken it; without
  // a device the old viewport stays.
  switch (CallD3DDevice(r, [&](Device3D& d) { return d.setViewport(*viewport); })) {
    case DeviceCall::Refused:
      FatalErrorExit("ビューポートのセットに失敗しました");
    case DeviceCall::NoDevice:
      return -1;
    case DeviceCall::Done:
      break;
  }
  r->viewport = *viewport;
  return 0;
}

// Only 1 turns depth testing on. Other values turn it off but are cached as given, and
// RecreateD3DDevice tests for 1 in the same way.
int SetD3DDeviceZEnable(int flag, int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  if (flag == r->zEnable && !r->force) return 0;
  FlushD3DDeviceBatch(device);
  Render(r, RenderState3D::DepthEnable, flag == 1 ? 1 : 0);
  r->zEnable = flag;
  return 0;
}

int SetD3DDeviceTextureAddress(int mode, int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  if (mode == r->textureAddress && !r->force) return 0;
  FlushD3DDeviceBatch(device);
  // Stored before the call, so the mode is kept even when -1 is returned, and
  // SetD3DDeviceStageDefaults sends it later.
  r->textureAddress = mode;
  return Stage(r, StageState3D::Address, static_cast<uint32_t>(mode)) == DeviceCall::Done ? 0 : -1;
}

int SetD3DDeviceBatching(int flag, int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  // Vertices queued while batching was on are drawn before it goes off, so that later draws do not
  // overtake them.
  if (r->batching == 1 && flag == 0) FlushD3DDeviceBatch(device);
  r->batching = flag;
  return 0;
}

int SetD3DDeviceColorKeyEnable(int flag, int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  if (flag == r->colorKeyEnable && !r->force) return 0;
  FlushD3DDeviceBatch(device);
  Render(r, RenderState3D::ColorKeyEnable, flag != 0 ? 1 : 0);
  r->colorKeyEnable = flag;
  return 0;
}

int SetCurrentD3DTextureAddress(int mode) { return SetD3DDeviceTextureAddress(mode, Direct3D().currentDevice); }

// Without Direct3D this does nothing, and the result is 0 in either case.
int SetCurrentD3DZEnable(int flag) {
  if (Direct3D().object != nullptr) SetD3DDeviceZEnable(flag, Direct3D().currentDevice);
  return 0;
}

// Sends the stage states and three render states from the record without comparing, so it works
// whether or not force is set.
int SetD3DDeviceStageDefaults(int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  FlushD3DDeviceBatch(device);
  Stage(r, StageState3D::ColorOp, V(TextureOp3D::Modulate));
  Stage(r, StageState3D::ColorArg1, V(TextureArg3D::Texture));
  Stage(r, StageState3D::ColorArg2, V(TextureArg3D::Diffuse));
  if (r->textureAlpha == 1) {
    Stage(r, StageState3D::AlphaOp, V(TextureOp3D::Modulate));
    Stage(r, StageState3D::AlphaArg1, V(TextureArg3D::Texture));
  } else {
    // AlphaArg1 is not sent here, because SelectArg2 does not read it.
    Stage(r, StageState3D::AlphaOp, V(TextureOp3D::SelectArg2));
  }
  Stage(r, StageState3D::AlphaArg2, V(TextureArg3D::Diffuse));
  Stage(r, StageState3D::Address, static_cast<uint32_t>(r->textureAddress));
  Render(r, RenderState3D::TexturePerspective, static_cast<uint32_t>(r->perspective));
  Render(r, RenderState3D::ShadeMode, static_cast<uint32_t>(r->shadeMode));
  Render(r, RenderState3D::Lighting, static_cast<uint32_t>(r->lighting));
  return 0;
}

int ReapplyD3DDeviceStates(int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  r->force = 1;
  // A device whose viewport was never set keeps the one it was made with.
  if (r->viewport.width > 0 && r->viewport.height > 0) {
    // A copy, because SetD3DDeviceViewport writes to the record's own viewport while reading
    // through the pointer it is given.
    const platform::Viewport3D viewport = r->viewport;
    SetD3DDeviceViewport(&viewport, device);
  }
  FlushD3DDeviceBatch(device);
  Render(r, RenderState3D::ColorKeyEnable, r->colorKeyEnable != 0 ? 1 : 0);
  SetD3DDeviceStageDefaults(device);
  SetD3DDeviceFilter(r->filter, device);
  // Has to follow the stage defaults: a cached BlendNone or BlendXor replaces their alpha
  // operation, while BlendAlpha leaves texture alpha as they set it.
  SetD3DDeviceBlendMode(r->blendMode, r->blendParam, device);
  SetD3DDeviceZEnable(r->zEnable, device);
  SetCurrentD3DTextureAddress(r->textureAddress);
  r->force = 0;
  return 0;
}

// --- scenes -------------------------------------------------------------------------------

int BeginD3DDeviceScene(int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  // A scene needs a real device, so a released one is refused here, where most setters would
  // accept it.
  if (r == nullptr || r->device == nullptr) return -1;
  if (r->inScene) return 0;
  CallD3DDevice(r, [](Device3D& d) { return d.beginScene(); });
  r->inScene = 1;
  // The cached states are sent again for each newly opened scene; a call while one is open returns
  // before this.
  ReapplyD3DDeviceStates(device);
  return 0;
}

int EndD3DDeviceScene(int device) {
  D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  if (!r->inScene) return 0;
  // Direct3D draws only between beginScene and endScene, so queued vertices have to go out first.
  FlushD3DDeviceBatch(device);
  CallD3DDevice(r, [](Device3D& d) { return d.endScene(); });
  r->inScene = 0;
  return 0;
}

int EndD3DScene() {
  // Every software draw asks first; most find no scene open, or no Direct3D.
  if (Direct3D().object == nullptr) return -1;
  const int device = Direct3D().currentDevice;
  const D3DDeviceRecord* r = GetUsableD3DDevice(device);
  if (r == nullptr) return -1;
  return r->inScene != 0 ? EndD3DDeviceScene(device) : 0;
}

// --- the screen depth buffer ------------------------------------------------------------

int CreateD3DZBuffer() {
  Direct3DState& s = Direct3D();
  if (s.object == nullptr) {
    // Before Direct3D starts, only the wish is recorded; RecreateD3DDevice reads this flag when
    // deciding whether to build the buffer.
    s.zBufferRequest = 1;
    return 0;
  }
  if (s.screenZBuffer != nullptr) return 0;
  if (MakeScreenZBuffer()) SetCurrentD3DZEnable(1);
  return 0;
}

int DeleteD3DZBuffer() {
  Direct3DState& s = Direct3D();
  if (s.object == nullptr || s.screenZBuffer == nullptr) return 0;
  // Testing is switched off first, so that nothing is drawn against a buffer that has been
  // released.
  SetCurrentD3DZEnable(0);
  ReleaseScreenZBuffer();
  return 0;
}

// --- slots that forward to the current device ------------------------------------------------

int G_D3D_SetFilterMode(int mode) {
  if (Direct3D().object == nullptr) return -1;
  // The setter's result is dropped, so an unknown mode still returns 0 here.
  SetD3DDeviceFilter(mode, Direct3D().currentDevice);
  return 0;
}

// Returns 0 even without Direct3D; the setter then finds no usable record and changes nothing.
int G_D3D_SetBlendMode(int mode, int param) {
  SetD3DDeviceBlendMode(mode, param, Direct3D().currentDevice);
  return 0;
}

namespace {

// The uncached slots: -1 without the object or a record in use; `checked`
// also reports a refused call.
template <typename Call>
int Forward(Call call, bool checked) {
  // Values sent this way are not kept in the record, so ReapplyD3DDeviceStates cannot restore
  // them. The batch is not flushed here either.
  D3DDeviceRecord* r = GetUsableD3DDevice(Direct3D().currentDevice);
  if (r == nullptr) return -1;
  const DeviceCall result = CallD3DDevice(r, call);
  return checked && result != DeviceCall::Done ? -1 : 0;
}

// A refused matrix still returns 0; only a null matrix or the lack of a usable record gives -1.
int SetTransform(platform::Transform3D which, const SceneMatrix* matrix) {
  if (matrix == nullptr) return -1;
  return Forward([&](Device3D& d) { return d.setTransform(which, *matrix); }, false);
}

}  // namespace

int G_D3D_SetTransformWorld(const SceneMatrix* matrix) { return SetTransform(platform::Transform3D::World, matrix); }
int G_D3D_SetTransformView(const SceneMatrix* matrix) { return SetTransform(platform::Transform3D::View, matrix); }
int G_D3D_SetTransformProjection(const SceneMatrix* matrix) {
  return SetTransform(platform::Transform3D::Projection, matrix);
}

// Unlike the transforms, a light the device refuses is reported as -1, and so is the case of no
// device.
int G_D3D_SetLight(int index, const SceneLight* light) {
  if (light == nullptr) return -1;
  return Forward([&](Device3D& d) { return d.setLight(index, *light); }, true);
}

int G_D3D_EnableLight(int index, int on) {
  return Forward([&](Device3D& d) { return d.enableLight(index, on != 0); }, true);
}

int G_D3D_SetMaterial(const SceneMaterial* material) {
  if (material == nullptr) return -1;
  return Forward([&](Device3D& d) { return d.setMaterial(*material); }, true);
}

// Non-zero drops triangles whose vertices run counter-clockwise on screen; zero draws both sides.
int G_D3D_SetCullMode(int on) {
  const uint32_t mode = V(on != 0 ? platform::Cull3D::CounterClockwise : platform::Cull3D::None);
  return Forward([&](Device3D& d) { return d.setRenderState(RenderState3D::CullMode, mode); }, true);
}

// The packed color goes to the device unchanged, and a refusal returns -1.
int G_D3D_SetAmbientColor(uint32_t color) {
  return Forward([&](Device3D& d) { return d.setRenderState(RenderState3D::Ambient, color); }, true);
}
