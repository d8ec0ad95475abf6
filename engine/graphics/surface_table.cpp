// The surface table: records of display surfaces shared by the graph pieces
// of the DirectDraw back end and the texture tiles of the Direct3D back end,
// with the creation fall-back from video to system memory, depth buffers,
// alpha buffers, colour keys, restore after a loss, nested locks and fills.
#include "engine/graphics/surface_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/d3d_services.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/screen_color.h"
#include "engine/base/app_log.h"
#include "engine/system/fatal_error.h"
#include "platform/display.h"

namespace {

using platform::SurfaceResult;
namespace caps = platform::surfacecaps;

SurfaceHandleTable& Surfaces() { return GraphicsManager().surfaces; }

// Clearing the pointer after the free lets the release paths run twice on one record: a failed
// creation and its caller both clean up.
void FreeAlphaBuffer(SurfaceRecord* r) {
  std::free(r->alphaBuffer);
  r->alphaBuffer = nullptr;
}

// Detaches the depth surface only when it is the one currently attached, then gives up the
// record's reference. zBufferWanted is left as it was, so a surface made again under the same
// record gets its depth buffer back.
void ReleaseZSurface(SurfaceRecord* r) {
  if (r->zSurface == nullptr) return;
  if (r->surface != nullptr && r->surface->depth() == r->zSurface) r->surface->detachDepth();
  r->zSurface->release();
  r->zSurface = nullptr;
}

// The depth buffer goes first, because ReleaseZSurface still has to ask the main surface what is
// attached to it. Size, settings and colour key stay in the record, which is what
// CreateSurfaceObject needs to build the surface again.
void ReleaseSurfaces(SurfaceRecord* r) {
  FreeAlphaBuffer(r);
  ReleaseZSurface(r);
  if (r->surface != nullptr) r->surface->release();
  r->surface = nullptr;
}

int CreateTextureSurface(platform::Display* display, int handle, SurfaceRecord* r) {
  GraphCreateSettings& c = r->settings;
  // `c` refers to the record's own settings, so these corrections persist. A draw target loses
  // both alpha flags, and otherwise an alpha channel rules out the alpha test. This must come
  // before the format kind is chosen from the settings.
  if (c.drawValid == 1) {
    c.alphaChFlag = 0;
    c.alphaTestFlag = 0;
  }
  if (c.alphaChFlag == 1) c.alphaTestFlag = 0;
  // The kind is kept because the colour key and the fill value must later be encoded in the same
  // pixel format.
  r->texFormatKind = static_cast<uint8_t>(GetTexFormatKind(&c));
  platform::SurfaceDesc desc;
  desc.width = r->width;
  desc.height = r->height;
  desc.format = GetTexSurfaceFormat(r->texFormatKind);
  desc.caps = caps::Texture | (c.drawValid == 1 ? caps::RenderTarget : caps::TextureManaged);
  if (display->createSurface(desc, &r->surface) == SurfaceResult::Ok) {
    // The result is not checked: a texture that gets no depth buffer still counts as created.
    SetSurfaceZBuffer(handle, r->zBufferWanted);
    return 0;
  }
  WriteAppLog("テクスチャサーフェスの作成に失敗しました\n");
  WriteAppLogFormat("DrawValid:%d  AlphaChFlag%d  AlphaTestFlag:%d  ColorBitDepth:%d", c.drawValid, c.alphaChFlag,
                    c.alphaTestFlag, c.colorBitDepth);
  ReleaseSurfaces(r);
  return -1;
}

int CreatePlainSurface(platform::Display* display, int handle, SurfaceRecord* r) {
  GraphCreateSettings& c = r->settings;
  int screenWidth = 0;
  GetScreenSize(&screenWidth, nullptr);
  // Only the width is compared with the screen: a surface 800 wide on a 640 wide screen goes to
  // system memory whatever its height.
  bool system = c.systemMemory == 1 || r->width > screenWidth || IsSoftwareOnlyMode() != 0;
  platform::SurfaceDesc desc;
  desc.width = r->width;
  desc.height = r->height;
  desc.caps = caps::OffscreenPlain | (system ? caps::SystemMemory : caps::VideoMemory | caps::RenderTarget);
  if (display->createSurface(desc, &r->surface) != SurfaceResult::Ok) {
    // Second and last attempt, in system memory and without the render target capability.
    desc.caps = caps::OffscreenPlain | caps::SystemMemory;
    if (display->createSurface(desc, &r->surface) != SurfaceResult::Ok) {
      WriteAppLog("標準サーフェスの作成に失敗しました\n");
      ReleaseSurfaces(r);
      return -1;
    }
  }
  // Records where the surface really landed, not what was asked for. SetSurfaceZBuffer below reads
  // both fields, so they must be set first. After a fall-back the flag stays 1, and a later
  // re-creation asks for system memory straight away.
  c.systemMemory = r->surface->inVideoMemory() ? 0 : 1;
  c.drawValid = 1;
  if (c.alphaChFlag == 1) {
    r->alphaPitch = r->width;
    // One zeroed byte a pixel, with no padding between rows. Widening to size_t before multiplying
    // matters: 65535 x 65535 does not fit an int.
    r->alphaBuffer = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(r->width) * r->height, 1));
    if (r->alphaBuffer == nullptr) {
      WriteAppLog("αチャンネル用メモリ領域の確保に失敗しました\n");
      ReleaseSurfaces(r);
      return -1;
    }
  }
  SetSurfaceZBuffer(handle, r->zBufferWanted);
  return 0;
}

// Textures encode the colour in their own format, plain surfaces in that of the screen.
uint32_t FillValueFor(const SurfaceRecord* r, int red, int green, int blue, int alpha) {
  const PixelFormat* format = r->settings.backEnd == 1 ? GetTexPixelFormat(r->texFormatKind) : GetScreenPixelFormat();
  return MakeFormatColor(format, red, green, blue, alpha);
}

}  // namespace

int AddSurfaceData(int refCount, int width, int height, int colorKey, const GraphCreateSettings* settings) {
  SurfaceHandleTable& table = Surfaces();
  if (table.count >= kSurfaceMax) {
    WriteAppLog("サーフェスのデータ数が許容量を越えました。\n");
    return -1;
  }
  int slot = table.ChooseSlot();
  // The zeroed record is a valid start: no surfaces, no lock, no depth buffer wanted, and with
  // null `settings` a plain surface. A negative slot takes the same failure path as a failed
  // allocation.
  auto* r = slot < 0 ? nullptr : static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
  if (r == nullptr) {
    WriteAppLog("サーフェス用データを保存するメモリ領域の確保に失敗しました\n");
    return -1;
  }
  if (settings != nullptr) r->settings = *settings;
  r->width = static_cast<uint16_t>(width);
  r->height = static_cast<uint16_t>(height);
  r->refCount = static_cast<uint16_t>(refCount);
  r->colorKey = colorKey;
  // The record stands in its slot while the surface is made, so that the
  // handle already works; it leaves again when the surface cannot be made.
  const int handle = table.Insert(slot, r);
  if (CreateSurfaceObject(handle) != 0) {
    ReleaseSurfaces(r);
    std::free(r);
    table.Remove(slot);
    return -1;
  }
  // A refused colour key is logged there but does not undo the creation.
  SetSurfaceColorKey(handle);
  return handle;
}

// Deletes whatever the reference count says. The surfaces are released while the handle still
// resolves, and the owner's flag is set before the record holding its address is freed.
int DeleteSurfaceHandle(int handle) {
  SurfaceRecord* r = GetSurfaceRecord(handle);
  if (r == nullptr) return -1;
  ReleaseSurfaceObject(handle);
  if (r->deleteNotify != nullptr) *r->deleteNotify = 1;
  Surfaces().Remove(EngineHandleSlot(handle));
  std::free(r);
  return 0;
}

int DeleteAllSurfaceHandles() {
  SurfaceHandleTable& table = Surfaces();
  for (int slot = 0; slot < table.highWater; ++slot) {
    if (table.slots[slot] != nullptr) DeleteSurfaceHandle(table.HandleAt(slot));
  }
  return 0;
}

int AddSurfaceRef(int handle) {
  SurfaceRecord* r = GetSurfaceRecord(handle);
  if (r == nullptr) return -1;
  ++r->refCount;
  return r->refCount;
}

// Reaching 0 deletes nothing here; the caller reads the returned count and decides.
int ReleaseSurfaceRef(int handle) {
  SurfaceRecord* r = GetSurfaceRecord(handle);
  if (r == nullptr) return -1;
  // A count already at 0 stays there: a wrap to 65535 would keep the
  // surface alive for ever.
  if (r->refCount > 0) --r->refCount;
  return r->refCount;
}

SurfaceRecord* GetSurfaceRecord(int handle) { return Surfaces().Get(handle); }

// Does nothing and answers 0 when the surface already exists, so it also serves to rebuild one
// after ReleaseSurfaceObject.
int CreateSurfaceObject(int handle) {
  SurfaceRecord* r = GetSurfaceRecord(handle);
  platform::Display* display = GetDirectDrawObject();
  if (r == nullptr || display == nullptr) return -1;
  if (r->surface != nullptr) return 0;
  return r->settings.backEnd == 1 ? CreateTextureSurface(display, handle, r) : CreatePlainSurface(display, handle, r);
}

int ReleaseSurfaceObject(int handle) {
  SurfaceRecord* r = GetSurfaceRecord(handle);
  if (r == nullptr) return -1;
  ReleaseSurfaces(r);
  return 0;
}

int SetSurfaceZBuffer(int handle, int on) {
  SurfaceRecord* r = GetSurfaceRecord(handle);
  platform::Display* display = GetDirectDrawObject();
  if (r == nullptr || display == nullptr) return -1;
  bool want = on != 0;
  // The wish and the actual buffer must both agree with the request. After a re-creation
  // zBufferWanted is 1 while zSurface is null, so the call goes on and makes the buffer.
  if ((r->zBufferWanted != 0) == want && (r->zSurface != nullptr) == want) return 0;
  // Surfaces in system memory, or not valid as draw targets, are refused for switching off as well
  // as on.
  if (r->settings.systemMemory == 1 || r->settings.drawValid == 0) return -1;
  if (!want) {
    ReleaseZSurface(r);
    r->zBufferWanted = 0;
    return 0;
  }
  if (r->surface == nullptr) return -1;
  ReleaseZSurface(r);
  platform::SurfaceDesc desc;
  desc.width = r->width;
  desc.height = r->height;
  desc.format = GetZBufferSurfaceFormat();
  desc.caps = caps::DepthBuffer | caps::VideoMemory;
  platform::Surface* z = nullptr;
  if (display->createSurface(desc, &z) != SurfaceResult::Ok) {
    WriteAppLog("Ｚバッファの作成に失敗しました");
    return -1;
  }
  // The new surface belongs to this function until it is attached; only then does the record take
  // it over, so a failure leaves zSurface null.
  if (r->surface->attachDepth(z) != SurfaceResult::Ok) {
    z->release();
    WriteAppLog("Ｚバッファの作成に失敗しました");
    return -1;
  }
  r->zSurface = z;
  r->zBufferWanted = 1;
  return 0;
}

int SetSurfaceColorKey(int handle) {
  SurfaceRecord* r = GetSurfaceRecord(handle);
  if (r == nullptr || r->surface == nullptr) return -1;
  // A key of 0x00FF8000 splits into red 255, green 128, blue 0.
  int red = (r->colorKey >> 16) & 0xFF;
  int green = (r->colorKey >> 8) & 0xFF;
  int blue = r->colorKey & 0xFF;
  if (r->settings.backEnd == 1) {
    uint32_t v = MakeFormatColor(GetTexPixelFormat(r->texFormatKind), red, green, blue, 255);
    if (r->surface->setColorKey(v) != SurfaceResult::Ok) {
      WriteAppLog("テクスチャサーフェスのカラーキーの設定に失敗しました\n");
      return -1;
    }
    return 0;
  }
  // With a colour depth of 8 the key is value 0, whatever colour the record holds.
  uint32_t v = r->settings.colorBitDepth == 8 ? 0u : static_cast<uint32_t>(MakeScreenColor(red, green, blue));
  if (r->surface->setColorKey(v) != SurfaceResult::Ok) {
    WriteAppLog("標準サーフェスのカラーキーの設定に失敗しました\n");
    return -1;
  }
  return 0;
}

// The -1 after a restore tells the caller that the contents must be drawn again. A record without
// a surface counts as not lost.
int RestoreSurfaceObject(int handle) {
  SurfaceRecord* r = GetSurfaceRecord(handle);
  if (r == nullptr) return -1;
  if (r->surface == nullptr || !r->surface->isLost()) return 0;
  r->surface->restore();
  if (r->zSurface != nullptr && r->zSurface->isLost()) r->zSurface->restore();
  return -1;
}

int LockSurface(int handle, int* pitch, void** pixels) {
  SurfaceRecord* r = GetSurfaceRecord(handle);
  if (r == nullptr || r->surface == nullptr) return -1;
  if (r->lockDepth != 0) {
    // Both pointers must be given for either to be written; the lock is counted regardless.
    if (pitch != nullptr && pixels != nullptr) {
      *pitch = r->lockPitch;
      *pixels = r->lockPixels;
    }
    ++r->lockDepth;
    return 1;
  }
  int p = 0;
  void* bits = nullptr;
  // A refused lock goes to FatalErrorExit instead of being reported as -1.
  if (r->surface->lock(&p, &bits) != SurfaceResult::Ok) FatalErrorExit("グラフィックのロックに失敗しました");
  if (pitch != nullptr && pixels != nullptr) {
    *pitch = p;
    *pixels = bits;
  }
  r->lockPitch = p;
  r->lockPixels = bits;
  r->lockDepth = 1;
  return 0;
}

// Each LockSurface needs its own call here: after two locks the first call lowers the depth from 2
// to 1, and the second unlocks the surface. The null check lets the count still run down if the
// surface was released meanwhile.
int UnlockSurface(int handle) {
  SurfaceRecord* r = GetSurfaceRecord(handle);
  if (r == nullptr || r->lockDepth == 0) return -1;
  if (--r->lockDepth == 0 && r->surface != nullptr) r->surface->unlock();
  return 0;
}

int FillSurface(int handle, int red, int green, int blue, int alpha) {
  SurfaceRecord* r = GetSurfaceRecord(handle);
  if (r == nullptr || GetDirectDrawObject() == nullptr || r->surface == nullptr) return -1;
  if (r->surface->fill(nullptr, FillValueFor(r, red, green, blue, alpha)) != SurfaceResult::Ok) return -1;
  if (r->alphaBuffer != nullptr) {
    // The clamp is needed because memset keeps only the low byte: an alpha of 300 would be stored
    // as 44 instead of 255.
    std::memset(r->alphaBuffer, std::clamp(alpha, 0, 255), static_cast<size_t>(r->alphaPitch) * r->height);
  }
  return 0;
}
