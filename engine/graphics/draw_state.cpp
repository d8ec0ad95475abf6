// The drawing-state operations: each reaches the Direct3D half first (only
// while Direct3D is usable), then the DirectDraw half.
#include "engine/graphics/draw_state.h"

#include <algorithm>
#include <utility>

#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_shape.h"

namespace {

// Slot 29 in the halves that are asked; true when at least one accepted.
bool OfferDrawTarget(int target) {
  const GraphicsManagerState& g = GraphicsManager();
  bool accepted = false;
  if (g.direct3DUsable) accepted = DrawOps(kDrawOpHalfDirect3D).SetDrawTarget(target) != -1;
  if (DrawOps(kDrawOpHalfDirectDraw).SetDrawTarget(target) != -1) accepted = true;
  return accepted;
}

Rect WindowOffsetFor(int target) {
  const DrawScreenState& s = GraphicsManager().drawScreen;
  if (target == kFrontScreen && IsWindowedMode() && !(GetMaskSurface() != nullptr && s.maskValid)) {
    Rect client;
    GetClientScreenRect(&client);
    return client;
  }
  return Rect{};
}

int Clamp(int v, int low, int high) { return std::min(std::max(v, low), high); }

// The rectangle of a screen of the given size that shows on the desktop when
// its top-left corner lies at the client area's position; empty, never
// inverted, when none of it does.
Rect OnDesktopPart(const Rect& client, int width, int height, int desktopWidth, int desktopHeight) {
  auto axis = [](int64_t origin, int64_t size, int64_t desktop, int& low, int& high) {
    int64_t lo = origin < 0 ? -origin : 0;
    int64_t hi = origin + size >= desktop ? desktop - origin : size;
    lo = std::min(lo, size);
    hi = std::clamp(hi, lo, size);
    low = static_cast<int>(lo);
    high = static_cast<int>(hi);
  };
  Rect r;
  axis(client.left, width, desktopWidth, r.left, r.right);
  axis(client.top, height, desktopHeight, r.top, r.bottom);
  return r;
}

}  // namespace

int SetBlendMode(int mode, int param) {
  GraphicsManagerState& g = GraphicsManager();
  DrawScreenState& s = g.drawScreen;
  if (s.stopped) return 0;
  if (mode == s.blendMode && param == s.blendParam) return 0;
  WaitWhileInactive();
  if (mode != BlendTextureAlpha) {
    s.blendMode = mode;
    s.blendParam = Clamp(param, 0, 255);
  }
  if (g.direct3DUsable) DrawOps(kDrawOpHalfDirect3D).SetBlendMode(mode, param);
  DrawOps(kDrawOpHalfDirectDraw).SetBlendMode(mode, param);
  return 0;
}

int SetDrawTarget(int target) {
  GraphicsManagerState& g = GraphicsManager();
  DrawScreenState& s = g.drawScreen;
  if (g.initialised == 0) return -1;
  if (s.stopped) return 0;
  WaitWhileInactive();
  int savedMask = s.maskValid;
  SetMaskValidFlag(0);

  if (target != kFrontScreen && target != kBackScreen && GetGraphRecord(target) == nullptr) {
    SetMaskValidFlag(savedMask);
    return -1;
  }
  int previous = s.drawTarget;
  Rect previousOffset = s.windowOffset;
  int previousWidth = s.targetWidth;
  int previousHeight = s.targetHeight;

  s.drawTarget = target;
  s.windowOffset = WindowOffsetFor(target);
  if (!OfferDrawTarget(target)) {
    // No half takes the new target: give the previous one back to the halves
    // as it was; should they refuse that too, fall back to the back screen.
    s.drawTarget = previous;
    s.windowOffset = previousOffset;
    if (!OfferDrawTarget(previous)) {
      s.drawTarget = kBackScreen;
      s.windowOffset = Rect{};
      OfferDrawTarget(kBackScreen);
      QueryGraphSize(kBackScreen, &s.targetWidth, &s.targetHeight);
      SetDrawClipRect(0, 0, s.targetWidth, s.targetHeight);
    }
    SetMaskValidFlag(savedMask);
    return -1;
  }

  int width = 0;
  int height = 0;
  QueryGraphSize(target, &width, &height);
  s.targetWidth = width;
  s.targetHeight = height;
  if (previousWidth == width && previousHeight == height) {
    Rect area = s.drawArea;
    SetDrawClipRect(area.left, area.top, area.right, area.bottom);
  } else {
    SetDrawClipRect(0, 0, width, height);
  }
  SetMaskValidFlag(savedMask);
  return 0;
}

int SetDrawClipRect(int x1, int y1, int x2, int y2) {
  GraphicsManagerState& g = GraphicsManager();
  DrawScreenState& s = g.drawScreen;
  if (s.stopped) return 0;
  WaitWhileInactive();
  Rect asked{x1, y1, x2, y2};
  StoreDrawAreaRect(&asked);

  Rect bounds;
  if (s.drawTarget == kFrontScreen || s.drawTarget == kBackScreen) {
    GetScreenSize(&bounds.right, &bounds.bottom);
    if (s.drawTarget == kFrontScreen) {
      // Only the part of the client area that lies on the desktop can be drawn.
      Rect client;
      GetClientScreenRect(&client);
      int desktopWidth = 0;
      int desktopHeight = 0;
      GetDesktopMetrics(&desktopWidth, &desktopHeight, nullptr);
      bounds = OnDesktopPart(client, bounds.right, bounds.bottom, desktopWidth, desktopHeight);
    }
  } else {
    int slot = EngineHandleSlot(s.drawTarget);
    const GraphRecord* record = slot < kGraphMax ? g.graphs.slots[slot] : nullptr;
    if (record == nullptr) return 0;
    bounds.right = record->width;
    bounds.bottom = record->height;
  }

  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  s.drawArea = Rect{Clamp(x1, bounds.left, bounds.right), Clamp(y1, bounds.top, bounds.bottom),
                    Clamp(x2, bounds.left, bounds.right), Clamp(y2, bounds.top, bounds.bottom)};
  if (s.drawArea.left == s.drawArea.right || s.drawArea.top == s.drawArea.bottom) {
    g.drawAreaEmpty = 1;
    return 0;
  }
  g.drawAreaEmpty = 0;
  if (g.direct3DUsable) DrawOps(kDrawOpHalfDirect3D).SetDrawClipRect(&s.drawArea);
  DrawOps(kDrawOpHalfDirectDraw).SetDrawClipRect(&s.drawArea);
  return 0;
}

int ClearDrawTarget() {
  GraphicsManagerState& g = GraphicsManager();
  if (g.drawScreen.stopped) return 0;
  WaitWhileInactive();
  if (g.direct3DUsable) DrawOps(kDrawOpHalfDirect3D).ClearDrawTarget();
  DrawOps(kDrawOpHalfDirectDraw).ClearDrawTarget();
  return 0;
}
