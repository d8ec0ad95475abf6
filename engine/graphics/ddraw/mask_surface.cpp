// The mask surface and mask handles: a screen-sized byte mask with a surface
// that masked drawing goes through, its creation and release around display
// changes, the switch that both back ends follow, the two steps around a
// masked draw, and the table of mask handles.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/d3d_services.h"
#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/ddraw/mask_state.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/base/app_log.h"
#include "engine/system/fatal_error.h"
#include "engine/system/message_pump.h"
#include "platform/display_device.h"

// The surface is null until CreateMaskSurface makes it and again after ReleaseMaskSurface, so the
// two steps around a masked draw test it first and do nothing without it.
platform::Surface* g_maskSurface = nullptr;
MaskState g_mask;

namespace {

// When this holds, the draw target is the primary, whose coordinates are the desktop's, so
// positions in the window must be shifted by the client area's corner.
bool WindowFrontTarget() { return IsWindowedMode() != 0 && GetDrawTarget() == kFrontScreen; }

// The draw area cut to the mask buffer, which covers the screen.
Rect ClippedArea(int left, int top, int right, int bottom) {
  Rect r{left, top, right, bottom};
  const DrawScreenState* state = GetDrawScreenState();
  // Both cuts are needed: the result indexes rows and columns of the mask buffer directly, and a
  // draw area alone is no proof that they lie inside the screen.
  ClipRect(&r, &state->drawArea);
  int width = 0;
  int height = 0;
  GetScreenSize(&width, &height);
  Rect screen{0, 0, width, height};
  ClipRect(&r, &screen);
  return r;
}

// Stores the low byte first, as the pixel lies in memory: 0xF81F with two bytes is written as 1F,
// then F8.
void WritePixel(uint8_t* row, int x, int bytes, uint32_t value) {
  uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(bytes);
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// Makes only what is asked for and still missing, so a repeated call keeps the present buffer and
// surface with their contents. The surface also needs the DirectDraw object; without one it is
// left out and the call still returns 0.
int CreateMaskSurface(int makeBuffer, int makeSurface) {
  DirectDrawState& s = DirectDraw();
  int width = 0;
  int height = 0;
  GetScreenSize(&width, &height);
  if (makeBuffer && g_mask.buffer == nullptr) {
    // Rows are rounded up to a multiple of four bytes, one byte to a pixel: a width of 641 gives a
    // pitch of 644, while 640 stays 640.
    g_mask.pitch = (width + 3) & ~3;
    g_mask.buffer =
        static_cast<uint8_t*>(std::calloc(static_cast<size_t>(g_mask.pitch) * static_cast<size_t>(height), 1));
  }
  if (makeSurface && g_maskSurface == nullptr && s.object != nullptr) {
    platform::SurfaceDesc desc;
    desc.width = width;
    desc.height = height;
    desc.caps = s.softwareOnly ? platform::surfacecaps::OffscreenPlain | platform::surfacecaps::SystemMemory
                               : platform::surfacecaps::OffscreenPlain | platform::surfacecaps::RenderTarget;
    if (s.object->display().createSurface(desc, &g_maskSurface) != platform::SurfaceResult::Ok) {
      FatalErrorExit("マスク用サーフェスの作成に失敗しました");
    }
    g_maskSurface->setColorKey(g_mask.color);
    GetDrawScreenState()->maskInVideoMemory = g_maskSurface->inVideoMemory() ? 1 : 0;
  }
  return 0;
}

// Rebuilds after ReleaseMaskSurface, which leaves exists and maskValid alone. The new buffer
// starts zeroed, so the old mask pattern is not brought back. A valid mask is switched on again to
// recompute windowOffset and tell both back ends.
int RestoreMaskSurface() {
  CreateMaskSurface(g_mask.exists, g_mask.exists);
  if (GetDrawScreenState()->maskValid) SetMaskValidFlag(1);
  return 0;
}

// Pointers are cleared after the release, so a second call does no harm and CreateMaskSurface sees
// both as missing.
int ReleaseMaskSurface() {
  std::free(g_mask.buffer);
  g_mask.buffer = nullptr;
  if (g_maskSurface != nullptr) g_maskSurface->release();
  g_maskSurface = nullptr;
  return 0;
}

int TermMaskSurface() {
  WaitWhileInactive();
  // The switch goes off before the buffer is freed, because SetMaskValidFlag refuses any change
  // once the buffer is null and the back ends would keep drawing through the mask.
  if (GetDrawScreenState()->maskValid) SetMaskValidFlag(0);
  ReleaseMaskSurface();
  g_mask.exists = 0;
  return 0;
}

int SetMaskValidFlag(int flag) {
  if (g_mask.buffer == nullptr) return -1;
  DrawScreenState* state = GetDrawScreenState();
  state->maskValid = flag;
  // With the mask on, drawing goes to a surface whose origin is the screen's, so the offset is
  // zero even for a window's front. Only unmasked drawing straight to the window needs the client
  // area's place on the desktop.
  if (IsDrawingOnWindowFront() == 0 || flag) {
    int width = 0;
    int height = 0;
    QueryGraphSize(state->drawTarget, &width, &height);
    state->windowOffset = Rect{0, 0, width, height};
  } else {
    GetClientScreenRect(&state->windowOffset);
  }
  DrawOps(kDrawOpHalfDirectDraw).SetScreenTarget(flag);
  DrawOps(kDrawOpHalfDirect3D).SetScreenTarget(flag);
  return 0;
}

// The step before a masked draw: it brings the target's present pixels into the mask surface, so
// that the draw blends with them and MaskApplyDrawArea can later copy the whole area back.
int MaskCopyDrawArea(int left, int top, int right, int bottom, platform::Surface* target) {
  DirectDrawState& s = DirectDraw();
  if (g_maskSurface == nullptr || target == nullptr || s.object == nullptr) return 0;
  EndD3DScene();
  Rect r = ClippedArea(left, top, right, bottom);
  if (r.empty()) return 0;
  Rect source = r;
  if (WindowFrontTarget()) {
    Rect client;
    GetClientScreenRect(&client);
    // With the client area at (100, 50), the area (10, 20)-(30, 40) is read from (110, 70)-(130,
    // 90) and still lands at (10, 20) in the mask surface.
    source = Rect{r.left + client.left, r.top + client.top, r.right + client.left, r.bottom + client.top};
  }
  s.object->bltFast(*g_maskSurface, r.left, r.top, *target, source, false);
  return 0;
}

// The step after a masked draw: blocked pixels are painted in the surface's colour key, and the
// keyed copy back skips them, so the target keeps what it had there.
int MaskApplyDrawArea(int left, int top, int right, int bottom, platform::Surface* target) {
  DirectDrawState& s = DirectDraw();
  if (g_maskSurface == nullptr || target == nullptr || s.object == nullptr || g_mask.buffer == nullptr) return 0;
  EndD3DScene();
  Rect r = ClippedArea(left, top, right, bottom);
  if (r.empty()) return 0;
  int destX = r.left;
  int destY = r.top;
  if (WindowFrontTarget()) {
    Rect client;
    GetClientScreenRect(&client);
    destX += client.left;
    destY += client.top;
  }
  int pitch = 0;
  void* pixels = nullptr;
  if (g_maskSurface->lock(&pitch, &pixels) != platform::SurfaceResult::Ok) return -1;
  int bytes = GetScreenBitDepth() / 8;
  if (bytes == 1 || bytes == 2 || bytes == 4) {
    for (int y = r.top; y < r.bottom; ++y) {
      const uint8_t* mask = g_mask.buffer + static_cast<size_t>(y) * static_cast<size_t>(g_mask.pitch);
      uint8_t* row = static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * static_cast<size_t>(pitch);
      for (int x = r.left; x < r.right; ++x) {
        // Normally a nonzero byte blocks; with reverse at 1 a zero byte does, so a freshly zeroed
        // buffer blocks nothing in the first case and everything in the second.
        bool blocked = g_mask.reverse == 1 ? mask[x] == 0 : mask[x] != 0;
        if (blocked) WritePixel(row, x, bytes, g_mask.color);
      }
    }
  }
  // The lock must end before the copy, since a locked surface cannot take part in a blit.
  g_maskSurface->unlock();
  s.object->bltFast(*target, destX, destY, *g_maskSurface, r, true);
  return 0;
}

int DeleteMaskHandle(int handle) {
  int slot = EngineHandleSlotFor(handle, kHandleMask, kMaskMax);
  if (slot < 0) return -1;
  MaskRecord& record = g_mask.records[slot];
  // The check value must match as well as the slot, so an old handle cannot delete a newer mask
  // placed in the same slot. Clearing the record makes a second delete return -1.
  if (!record.inUse || record.check != EngineHandleCheck(handle)) return -1;
  std::free(record.data);
  record = MaskRecord{};
  return 0;
}

int DeleteAllMaskHandles() {
  for (int slot = 0; slot < kMaskMax; ++slot) {
    const MaskRecord& record = g_mask.records[slot];
    // The handle is rebuilt from the record's own check value and slot, so the deletion passes the
    // same tests as one asked for by a caller.
    if (record.inUse == 1) DeleteMaskHandle(MakeEngineHandle(kHandleMask, record.check, slot));
  }
  return 0;
}
