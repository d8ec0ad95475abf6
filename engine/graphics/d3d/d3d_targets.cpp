// The draw target, viewport and clearing: the draw area stored and applied
// as the viewport (offset to the window on the front screen), the draw
// target turned into the current device's render target and the two flags
// the drawing operations obey, the mask screen target, the clearing of a
// graph target, and the copy of state between devices.
#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/surface_table.h"
#include "engine/system/fatal_error.h"
#include "platform/display_device.h"

namespace {

constexpr uint32_t kDepthFillValue = 0xFFFF;

void DepthAndColorFill(platform::Surface* z, platform::Surface* colour, const Rect& rect) {
  platform::DisplayDevice* display = GetDisplayDevice();
  if (display == nullptr) return;
  if (z != nullptr) display->fill(*z, &rect, kDepthFillValue);
  if (colour != nullptr) display->clear(*colour, &rect, 0);
}

// The render target for a graph: the texture of a Direct3D graph of one
// tile made to be drawn into, or the video-memory surface of a DirectDraw
// graph that is its whole surface.  Null when this renderer cannot draw
// into it.
platform::Surface* GraphTarget(const GraphRecord* graph) {
  Direct3DState& s = Direct3D();
  // A graph of several tiles has no one surface to render into.
  if (GraphTileCount(graph) != 1) return nullptr;
  if (graph->settings.backEnd == 1) {
    const TexData* tile = GetTexData(graph->subHandles[0]);
    const SurfaceRecord* record = tile != nullptr ? GetSurfaceRecord(tile->surface) : nullptr;
    if (record == nullptr || record->settings.drawValid != 1) return nullptr;
    return record->surface;
  }
  const SurfaceRecord* record = DrawTargetSurfaceOf(graph);
  if (record == nullptr) return nullptr;
  if (record->settings.systemMemory == 1) {
    s.softwareTarget = 1;
    return nullptr;
  }
  return record->surface;
}

// The viewport over `a`, a rectangle of the draw area's coordinates, moved
// by the window offset.
platform::Viewport3D ViewportOver(const Rect& a) {
  const DrawScreenState* screen = Direct3D().drawScreen;
  const Rect offset = screen != nullptr ? screen->windowOffset : Rect{};
  return platform::Viewport3D{a.left + offset.left, a.top + offset.top, a.right - a.left, a.bottom - a.top, 0.0f, 1.0f};
}

}  // namespace

void ApplyD3DViewport() {
  Direct3DState& s = Direct3D();
  const Rect& a = s.pendingDrawArea;
  if (s.viewportApplied != 0 || a.right - a.left <= 0 || a.bottom - a.top <= 0) return;
  s.viewportApplied = 1;
  const platform::Viewport3D viewport = ViewportOver(a);
  SetD3DDeviceViewport(&viewport, s.currentDevice);
}

D3DClipViewport::D3DClipViewport(const Rect* clip) {
  Direct3DState& s = Direct3D();
  if (clip == nullptr || clip->empty() || s.object == nullptr || s.softwareTarget) return;
  // A draw area still waiting for the device goes first, so that the
  // drawing's own ApplyD3DViewport finds nothing left to replace the clip.
  ApplyD3DViewport();
  device_ = s.currentDevice;
  const D3DDeviceRecord* r = GetUsableD3DDevice(device_);
  if (r == nullptr || r->device == nullptr) return;
  // A device whose viewport was never set has the one it was made with.
  saved_ = r->viewport.width > 0 && r->viewport.height > 0 ? r->viewport : r->device->viewport();
  const platform::Viewport3D narrowed = ViewportOver(*clip);
  narrowed_ = SetD3DDeviceViewport(&narrowed, device_) == 0;
}

D3DClipViewport::~D3DClipViewport() {
  // Changing the viewport draws the quads queued under the clip first.
  if (narrowed_) SetD3DDeviceViewport(&saved_, device_);
}

bool D3DDrawAreaEmpty() {
  const DrawScreenState* s = Direct3D().drawScreen;
  return s != nullptr && s->drawArea.empty();
}

Rect D3DClipArea(const Rect* clip) {
  if (clip != nullptr) return *clip;
  const DrawScreenState* s = Direct3D().drawScreen;
  return s != nullptr ? s->drawArea : Rect{};
}

int G_D3D_SetDrawClipRect(const Rect* area) {
  Direct3DState& s = Direct3D();
  if (s.object == nullptr || area == nullptr) return -1;
  if (s.softwareTarget) return 0;
  s.pendingDrawArea = *area;
  s.viewportApplied = 0;
  ApplyD3DViewport();
  return 0;
}

int CopyD3DDeviceState(int destDevice, int sourceDevice) {
  const D3DDeviceRecord* source = GetUsableD3DDevice(sourceDevice);
  if (source == nullptr || GetUsableD3DDevice(destDevice) == nullptr) return -1;
  SetD3DDeviceBlendMode(source->blendMode, source->blendParam, destDevice);
  SetD3DDeviceFilter(source->filter, destDevice);
  SetD3DDeviceTexture(source->texture, destDevice);
  SetD3DDeviceBlendMode(BlendTextureAlpha, source->textureAlpha, destDevice);
  return 0;
}

int G_D3D_SetDrawTarget(int target) {
  Direct3DState& s = Direct3D();
  if (s.object == nullptr) return 0;
  const int previous = s.currentDevice;
  EndD3DDeviceScene(previous);
  ApplyD3DViewport();
  FlushD3DDeviceBatch(previous);
  SetD3DDeviceRenderTarget(nullptr, previous);
  SetD3DDeviceTexture(nullptr, previous);
  if (target == kFrontScreen || target == kBackScreen) {
    const bool front = target == kFrontScreen;
    if (s.separateDeviceMode) {
      s.currentDevice = front ? s.initialDevice : s.backScreenDevice;
    } else {
      SetD3DDeviceRenderTarget(front ? GetPrimarySurface() : GetBackSurface(), s.currentDevice);
    }
    s.softwareTarget = 0;
    s.endSceneAfterEachDraw = front ? 1 : 0;
  } else {
    const GraphRecord* graph = GetGraphRecord(target);
    if (graph == nullptr) return -1;
    platform::Surface* surface = GraphTarget(graph);
    if (surface == nullptr) return -1;
    SetD3DDeviceRenderTarget(surface, s.currentDevice);
    s.softwareTarget = 0;
    s.endSceneAfterEachDraw = 0;
  }
  if (s.currentDevice != previous) CopyD3DDeviceState(s.currentDevice, previous);
  return 0;
}

int G_D3D_SetScreenTarget(int maskOn) {
  Direct3DState& s = Direct3D();
  if (s.object == nullptr) return -1;
  ApplyD3DViewport();
  FlushD3DVertexBatch();
  platform::Surface* mask = maskOn != 0 ? GetMaskSurface() : nullptr;
  SetD3DDeviceRenderTarget(mask != nullptr ? mask : GetDrawTargetSurface(), s.currentDevice);
  const Rect area = s.drawScreen != nullptr ? s.drawScreen->drawArea : Rect{};
  if (IsDrawingOnWindowFront() != 0 && maskOn != 0) {
    // The mask surface is laid out like the client area: no window offset.
    s.softwareTarget = 0;
    if (area.empty()) return 0;
    const platform::Viewport3D viewport{area.left, area.top, area.width(), area.height(), 0.0f, 1.0f};
    if (SetD3DDeviceViewport(&viewport, s.currentDevice) == -1) {
      FatalErrorExit("ビューポートのセットに失敗しました");
    }
  } else {
    G_D3D_SetDrawClipRect(&area);
  }
  return 0;
}

int G_D3D_ClearDrawTarget() {
  Direct3DState& s = Direct3D();
  if (s.object == nullptr) return -1;
  if (IsGraphicsStopped()) return 0;
  ApplyD3DViewport();
  FlushD3DVertexBatch();
  EndD3DDeviceScene(s.currentDevice);
  const int target = GetDrawTarget();
  if (target == kFrontScreen || target == kBackScreen) {
    if (s.screenZBuffer != nullptr) {
      Rect screen;
      GetScreenSize(&screen.right, &screen.bottom);
      DepthAndColorFill(s.screenZBuffer, nullptr, screen);
    }
    return 0;
  }
  const GraphRecord* graph = GetGraphRecord(target);
  if (graph == nullptr || graph->settings.backEnd != 1) return 0;
  const TexData* tile = GraphTileCount(graph) > 0 ? GetTexData(graph->subHandles[0]) : nullptr;
  const SurfaceRecord* record = tile != nullptr ? GetSurfaceRecord(tile->surface) : nullptr;
  if (record == nullptr) return -1;
  DepthAndColorFill(record->zSurface, record->surface, Rect{0, 0, record->width, record->height});
  return 0;
}
