// A rectangle of the draw screen captured into a Direct3D graph's texture
// tiles: five copy methods tried in table order, the one that worked
// remembered for graphs with and without alpha, and the frame the methods
// share (the screen's bounds and offset, the rectangle test, the part of
// each tile the screen reaches).
#include <algorithm>

#include "engine/base/app_log.h"
#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/pixel_convert.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/surface_table.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "platform/bitmap.h"
#include "platform/display.h"
#include "platform/surface_dc.h"

namespace {

constexpr int kLoadTries = 10;

struct Capture {
  int x1, y1, x2, y2;
  GraphRecord* graph;
  int windowRelative;
};

bool DesktopCapture(const Capture& c) {
  return c.windowRelative == 0 && IsWindowedMode() == 1 && GetDrawTarget() == -4;
}

// The screen the methods read: its bounds, the offset of the rectangle on
// the source surface, and the surface.
struct Frame {
  int width = 0, height = 0;
  int offsetX = 0, offsetY = 0;
  platform::Surface* source = nullptr;
};

// The rectangle test of every method.
bool RectangleFits(const Capture& c, const Frame& f) {
  return c.x1 >= 0 && c.y1 >= 0 && c.x1 < c.x2 && c.y1 < c.y2 && c.x1 <= f.width && c.y1 <= f.height &&
         int64_t{c.x2} - c.x1 <= c.graph->width && int64_t{c.y2} - c.y1 <= c.graph->height;
}

bool MakeFrame(const Capture& c, Frame* f) {
  if (DesktopCapture(c)) {
    f->width = MainWindow().desktopWidth;
    f->height = MainWindow().desktopHeight;
  } else {
    QueryGraphSize(GetDrawTarget(), &f->width, &f->height);
    const DrawScreenState* s = Direct3D().drawScreen;
    if (s != nullptr) {
      f->offsetX = s->windowOffset.left;
      f->offsetY = s->windowOffset.top;
    }
  }
  f->source = GetDrawTargetSurface();
  return f->source != nullptr && RectangleFits(c, *f);
}

// The part of a tile the screen reaches: its size cut at the screen's
// bounds and where it lies on the source surface.
struct TilePart {
  const TexData* tile;
  SurfaceRecord* record;
  int width, height;
  int sourceX, sourceY;
};

enum class BadTile { Skip, Fail };

// Calls `copy(part)` for each tile the screen reaches; false when a copy
// fails or, for methods that do not skip them, a tile handle is bad.
template <typename Copy>
bool ForEachTile(const Capture& c, const Frame& f, BadTile bad, Copy copy) {
  const int tiles = GraphTileCount(c.graph);
  for (int i = 0; i < tiles; ++i) {
    const TexData* t = GetTexData(c.graph->subHandles[i]);
    SurfaceRecord* s = t != nullptr ? GetSurfaceRecord(t->surface) : nullptr;
    if (s == nullptr) {
      if (bad == BadTile::Fail) return false;
      continue;
    }
    const int64_t left = int64_t{c.x1} + t->graphX, top = int64_t{c.y1} + t->graphY;
    if (left > f.width || top > f.height) continue;
    const int w = static_cast<int>(std::min<int64_t>(t->width, f.width - left));
    const int h = static_cast<int>(std::min<int64_t>(t->height, f.height - top));
    if (w <= 0 || h <= 0) continue;
    if (!copy(TilePart{t, s, w, h, static_cast<int>(f.offsetX + left), static_cast<int>(f.offsetY + top)}))
      return false;
    SetSurfaceColorKey(t->surface);
  }
  return true;
}

// A system-memory texture of the tile's kind and size, or null (logged).
platform::Surface* TemporaryTexture(const SurfaceRecord* s, const char* method) {
  platform::Display* display = GetDirectDrawObject();
  platform::SurfaceDesc desc;
  desc.width = s->width;
  desc.height = s->height;
  desc.format = GetTexSurfaceFormat(s->texFormatKind);
  desc.caps = platform::surfacecaps::Texture | platform::surfacecaps::SystemMemory;
  platform::Surface* temporary = nullptr;
  const platform::SurfaceResult r =
      display != nullptr ? display->createSurface(desc, &temporary) : platform::SurfaceResult::Failed;
  if (r != platform::SurfaceResult::Ok) {
    WriteAppLogFormat("Error  %s 　作業用テクスチャサーフェスの作成に失敗しました  CreateSurface  ReturnValue:%d",
                      method, static_cast<int>(r));
    return nullptr;
  }
  return temporary;
}

// The tile's screen part drawn by the context copy into the temporary at
// the tile's texture position.
bool CopyIntoTemporary(platform::gdi::DeviceContext* source, const TilePart& p, platform::Surface* temporary,
                       const char* method) {
  platform::SurfaceDC dc(*temporary);
  if (!dc.ok()) {
    WriteAppLogFormat("Error  %s 　作業用テクスチャサーフェスのＤＣ取得に失敗しました  GetDC  ReturnValue:%d", method,
                      static_cast<int>(dc.lockResult()));
    return false;
  }
  if (!platform::gdi::bitBlt(dc.dc(), p.tile->textureX, p.tile->textureY, p.width, p.height, source, p.sourceX,
                             p.sourceY)) {
    WriteAppLogFormat("Error  %s 　作業用テクスチャサーフェスへのイメージ転送に失敗しました  BitBlt  ErrorCode:%x",
                      method, 0);
    return false;
  }
  return true;
}

// --- the five methods -----------------------------------------------------------------

// Method 5: the rectangle copied into work surface 1 and converted from the
// screen's layout into each tile.
int CaptureThroughWorkSurface(const Capture& c) {
  Frame f;
  QueryGraphSize(GetDrawTarget(), &f.width, &f.height);
  f.source = GetDrawTargetSurface();
  platform::Surface* work = GetWorkSurface();
  if (f.source == nullptr || work == nullptr || !RectangleFits(c, f)) return -1;
  // This copy cannot read the desktop.
  if (DesktopCapture(c)) return -1;
  const DrawScreenState* screen = Direct3D().drawScreen;
  if (screen != nullptr) {
    f.offsetX = screen->windowOffset.left;
    f.offsetY = screen->windowOffset.top;
  }
  // The graph's extent from (x1, y1) as far as the screen reaches, as the
  // other methods copy it; no tile reads past it, so no stale pixel of the
  // work surface is ever read.
  const int w = static_cast<int>(std::min<int64_t>(int64_t{c.x1} + c.graph->width, f.width) - c.x1);
  const int h = static_cast<int>(std::min<int64_t>(int64_t{c.y1} + c.graph->height, f.height) - c.y1);
  if (w <= 0 || h <= 0) return 0;
  const Rect from{f.offsetX + c.x1, f.offsetY + c.y1, f.offsetX + c.x1 + w, f.offsetY + c.y1 + h};
  if (BlitSurfaceRect(work, f.source, 0, 0, &from) != 0) return -1;
  int workPitch = 0;
  void* workPixels = nullptr;
  platform::SurfaceResult r = work->lock(&workPitch, &workPixels);
  if (r != platform::SurfaceResult::Ok) {
    WriteAppLogFormat(
        "Error  G_D3D_GetDrawScreenGraphFunction5 　作業用テクスチャサーフェスのロックに失敗しました  Lock  "
        "ReturnValue:%d",
        static_cast<int>(r));
    return -1;
  }
  const int dither = screen != nullptr ? screen->ditherMode : 0;
  const bool ok = ForEachTile(c, f, BadTile::Skip, [&](const TilePart& p) {
    platform::Surface* dest = p.record->surface;
    int pitch = 0;
    void* pixels = nullptr;
    const platform::SurfaceResult locked = dest->lock(&pitch, &pixels);
    if (locked != platform::SurfaceResult::Ok) {
      WriteAppLogFormat(
          "Error  G_D3D_GetDrawScreenGraphFunction5 　転送先テクスチャサーフェスのロックに失敗しました  Lock  "
          "ReturnValue:%d",
          static_cast<int>(locked));
      return false;
    }
    // Each tile cut to the part the frame gives it, as the other methods do.
    const Rect part{p.tile->graphX, p.tile->graphY, p.tile->graphX + std::min(p.width, w - p.tile->graphX),
                    p.tile->graphY + std::min(p.height, h - p.tile->graphY)};
    if (part.right > part.left && part.bottom > part.top) {
      ConvertPixelBlock(pixels, pitch, GetTexPixelFormat(p.record->texFormatKind), workPixels, workPitch,
                        GetScreenPixelFormat(), nullptr, 0, nullptr, p.tile->textureX, p.tile->textureY, &part, 0, 0, 0,
                        dither, 0);
    }
    dest->unlock();
    return true;
  });
  work->unlock();
  return ok ? 0 : -1;
}

// Method 1: a plain copy from the source surface.
int CaptureByCopy(const Capture& c) {
  Frame f;
  if (!MakeFrame(c, &f)) return -1;
  return ForEachTile(c, f, BadTile::Fail,
                     [&](const TilePart& p) {
                       const Rect from{p.sourceX, p.sourceY, p.sourceX + p.width, p.sourceY + p.height};
                       const platform::SurfaceResult r =
                           p.record->surface->copyFrom(p.tile->textureX, p.tile->textureY, *f.source, from, false);
                       if (r != platform::SurfaceResult::Ok) {
                         WriteAppLogFormat("Error G_D3D_GetDrawScreenGraphFunction1  BltFast ReturnValue:%d",
                                           static_cast<int>(r));
                         return false;
                       }
                       return true;
                     })
             ? 0
             : -1;
}

// Method 2: a context copy straight into each tile.
int CaptureIntoTiles(const Capture& c) {
  Frame f;
  if (!MakeFrame(c, &f)) return -1;
  platform::SurfaceDC source(*f.source);
  if (!source.ok()) {
    WriteAppLogFormat("Error  G_D3D_GetDrawScreenGraphFunction2  ＤＣ取得に失敗しました  GetDC ReturnValue:%d",
                      static_cast<int>(source.lockResult()));
    return -1;
  }
  return ForEachTile(c, f, BadTile::Fail,
                     [&](const TilePart& p) {
                       platform::SurfaceDC dc(*p.record->surface);
                       if (!dc.ok()) {
                         WriteAppLogFormat(
                             "Error  G_D3D_GetDrawScreenGraphFunction2 "
                             "　作業用テクスチャサーフェスのＤＣ取得に失敗しました  GetDC ReturnValue:%d",
                             static_cast<int>(dc.lockResult()));
                         return false;
                       }
                       if (!platform::gdi::bitBlt(dc.dc(), p.tile->textureX, p.tile->textureY, p.width, p.height,
                                                  source.dc(), p.sourceX, p.sourceY)) {
                         WriteAppLogFormat(
                             "Error  G_D3D_GetDrawScreenGraphFunction2 "
                             "　作業用テクスチャサーフェスへのイメージ転送に失敗しました  BitBlt  ErrorCode:%x",
                             0);
                         return false;
                       }
                       return true;
                     })
             ? 0
             : -1;
}

// Methods 3 and 4: a context copy into a temporary texture, then a
// conversion (3) or the device's load (4) into the tile.
int CaptureThroughTemporary(const Capture& c, bool load) {
  const char* method = load ? "G_D3D_GetDrawScreenGraphFunction4" : "G_D3D_GetDrawScreenGraphFunction3";
  Frame f;
  if (!MakeFrame(c, &f)) return -1;
  platform::SurfaceDC source(*f.source);
  if (!source.ok()) {
    WriteAppLogFormat("Error  %s 　ＤＣ取得に失敗しました  GetDC  ReturnValue:%d", method,
                      static_cast<int>(source.lockResult()));
    return -1;
  }
  const DrawScreenState* screen = Direct3D().drawScreen;
  const bool ok = ForEachTile(c, f, BadTile::Skip, [&](const TilePart& p) {
    platform::Surface* temporary = TemporaryTexture(p.record, method);
    if (temporary == nullptr) return false;
    bool done = CopyIntoTemporary(source.dc(), p, temporary, method);
    const Rect whole{0, 0, p.record->width, p.record->height};
    if (done && load) {
      platform::Device3D* device = GetCurrentD3DDevice();
      platform::Result3D r = platform::Result3D::Failed;
      for (int tries = 0; device != nullptr && tries < kLoadTries; ++tries) {
        r = device->load(*p.record->surface, platform::Point{0, 0}, *temporary, whole);
        if (r != platform::Result3D::Busy) break;
        p.record->surface->restore();
        SleepWithMessages(1);
      }
      if (r != platform::Result3D::Ok) {
        int screenWidth = 0, screenHeight = 0;
        GetScreenSize(&screenWidth, &screenHeight);
        WriteAppLogFormat("hr:%d  W:%d  H:%d  FullMode:%d  Point x:%d y:%d   Rect top:%d bottom:%d left:%d right:%d",
                          static_cast<int>(r), screenWidth, screenHeight, IsWindowedMode() == 0 ? 1 : 0, 0, 0,
                          whole.top, whole.bottom, whole.left, whole.right);
        WriteAppLogFormat("AlphaCh:%d  AlphaTest:%d  ColorBitDepth:%d", p.record->settings.alphaChFlag,
                          p.record->settings.alphaTestFlag, p.record->settings.colorBitDepth);
        WriteAppLogFormat(
            "ScreenColor:%d  SizeX:%d  SizeY:%d  DrawPointX:%d  DrawPointY:%d  WndRect.left:%d  WndRect.top:%d  "
            "left:%d  top:%d",
            GetScreenBitDepth(), p.width, p.height, p.tile->graphX, p.tile->graphY, f.offsetX, f.offsetY, c.x1, c.y1);
        done = false;
      }
    } else if (done) {
      int destPitch = 0, tempPitch = 0;
      void* destPixels = nullptr;
      void* tempPixels = nullptr;
      platform::SurfaceResult r = p.record->surface->lock(&destPitch, &destPixels);
      if (r != platform::SurfaceResult::Ok) {
        WriteAppLogFormat("Error  %s 　転送先テクスチャサーフェスのロックに失敗しました  Lock  ReturnValue:%d", method,
                          static_cast<int>(r));
        done = false;
      } else {
        r = temporary->lock(&tempPitch, &tempPixels);
        if (r != platform::SurfaceResult::Ok) {
          WriteAppLogFormat("Error  %s 　作業用テクスチャサーフェスのロックに失敗しました  Lock  ReturnValue:%d",
                            method, static_cast<int>(r));
          done = false;
        } else {
          const PixelFormat* format = GetTexPixelFormat(p.record->texFormatKind);
          ConvertPixelBlock(destPixels, destPitch, format, tempPixels, tempPitch, format, nullptr, 0, nullptr, 0, 0,
                            &whole, 0, 0, 0, screen != nullptr ? screen->ditherMode : 0, 0);
          temporary->unlock();
        }
        p.record->surface->unlock();
      }
    }
    temporary->release();
    return done;
  });
  return ok ? 0 : -1;
}

int CaptureMethod3(const Capture& c) { return CaptureThroughTemporary(c, false); }
int CaptureMethod4(const Capture& c) { return CaptureThroughTemporary(c, true); }

// Tried in this order; the index that worked is remembered per class.
int (*const kCaptureMethods[])(const Capture&) = {&CaptureThroughWorkSurface, &CaptureByCopy, &CaptureMethod3,
                                                  &CaptureIntoTiles, &CaptureMethod4};
constexpr int kCaptureMethodCount = sizeof kCaptureMethods / sizeof kCaptureMethods[0];

}  // namespace

int G_D3D_GetDrawScreenGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int windowRelative) {
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr) return -1;
  if (d3d.softwareTarget) return 0;
  ApplyD3DViewport();
  FlushD3DDeviceBatch(d3d.currentDevice);
  EndD3DDeviceScene(d3d.currentDevice);
  if (graph == nullptr || GraphTileCount(graph) == 0) return -1;
  const TexData* first = GetTexData(graph->subHandles[0]);
  const SurfaceRecord* s = first != nullptr ? GetSurfaceRecord(first->surface) : nullptr;
  if (s == nullptr) return -1;
  int& remembered =
      (s->settings.alphaChFlag | s->settings.alphaTestFlag) != 0 ? d3d.captureMethodAlpha : d3d.captureMethodPlain;
  const Capture c{x1, y1, x2, y2, graph, windowRelative};
  if (remembered >= 0 && remembered < kCaptureMethodCount && kCaptureMethods[remembered](c) >= 0) return 0;
  for (int i = 0; i < kCaptureMethodCount; ++i) {
    remembered = i;
    if (kCaptureMethods[i](c) == 0) return 0;
  }
  remembered = -1;
  return -1;
}
