// Presentation: the flip in full screen and the copy of the back buffer into
// the window's client area in window mode, with the on-screen log console
// drawn over the frame; the rectangle copy between surfaces by the method
// measured at the last screen-mode change; the vertical-blank wait that
// keeps the message pump running; and the count of presented frames.
#include <algorithm>

#include "engine/graphics/d3d_services.h"
#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/system/message_pump.h"
#include "engine/system/screen_log_console.h"
#include "platform/bitmap.h"
#include "platform/display_device.h"
#include "platform/surface_dc.h"

namespace {

// Draws the log console over the frame with the drawing state put back after.
void DrawConsoleOverlay() {
  if (IsScreenLogVisible() == 0) return;
  DirectDrawState& s = DirectDraw();
  DrawScreenState* state = GetDrawScreenState();
  int mode = state->blendMode;
  int param = state->blendParam;
  Rect area = state->drawArea;
  int fast = s.fastBlend;
  SetDrawClipRect(0, 0, s.screenWidth, s.screenHeight);
  SetBlendMode(BlendNone, 0);
  DrawScreenLogConsole();
  SetDrawClipRect(area.left, area.top, area.right, area.bottom);
  SetBlendMode(mode, param);
  SetFastBlendFlag(fast);
}

// The copy of the back buffer into the client area of a window on the
// desktop: the parts left of and above the desktop start further into the
// back buffer, the parts past its right and bottom edges are cut.
void CopyIntoWindow(DirectDrawState& s) {
  Rect dest;
  GetClientScreenRect(&dest);
  Rect source{0, 0, s.screenWidth, s.screenHeight};
  int desktopWidth = 0;
  int desktopHeight = 0;
  GetDesktopMetrics(&desktopWidth, &desktopHeight, nullptr);
  if (dest.left < 0) {
    source.left = -dest.left;
    dest.left = 0;
  }
  if (dest.top < 0) {
    source.top = -dest.top;
    dest.top = 0;
  }
  if (dest.left + s.screenWidth >= desktopWidth) source.right = desktopWidth - dest.left;
  if (dest.top + s.screenHeight >= desktopHeight) source.bottom = desktopHeight - dest.top;
  // The primary stands for the desktop as it is now: never write past it.
  source.right = std::min(source.right, source.left + (s.primary->width() - dest.left));
  source.bottom = std::min(source.bottom, source.top + (s.primary->height() - dest.top));
  dest.right = dest.left + source.width();
  dest.bottom = dest.top + source.height();
  if (s.vsyncWait) s.object->waitForVerticalBlank();
  if (source.empty()) return;
  s.object->blt(*s.primary, &dest, *s.backBuffer, &source);
}

}  // namespace

int PresentScreen() {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr) return -1;
  WaitWhileInactive();
  if (IsWindowedMode() || s.presentByCopy || s.softwareOnly) return CopyBackToFront();
  DrawConsoleOverlay();
  if (GetDrawTarget() == kFrontScreen && s.vsyncWait) {
    CountPresent();
    return WaitVerticalBlank(1);
  }
  EndD3DScene();
  if (s.vsyncWait) {
    if (s.flipMethod == 0) {
      s.object->flip();
      CountPresent();
      return 0;
    }
    // The flip is known to be done at once: the display flips without a queue.
    s.object->waitForVerticalBlank();
  }
  s.object->flip();
  CountPresent();
  return 0;
}

int CopyBackToFront() {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr) return -1;
  DrawConsoleOverlay();
  if (GetDrawTarget() == kFrontScreen) {
    CountPresent();
    return WaitVerticalBlank(1);
  }
  WaitWhileInactive();
  EndD3DScene();
  if (s.primary != nullptr && s.backBuffer != nullptr) {
    if (IsWindowedMode()) {
      CopyIntoWindow(s);
    } else if (s.presentByCopy == 1) {
      if (s.vsyncWait) s.object->waitForVerticalBlank();
      s.object->blt(*s.primary, nullptr, *s.backBuffer, nullptr);
    } else {
      Rect source{0, 0, s.screenWidth, s.screenHeight};
      if (s.vsyncWait) s.object->waitForVerticalBlank();
      s.object->bltFast(*s.primary, 0, 0, *s.backBuffer, source, false);
    }
  }
  CountPresent();
  return 0;
}

int BlitSurfaceRect(platform::Surface* dest, platform::Surface* source, int x, int y, const Rect* sourceRect) {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr || dest == nullptr || source == nullptr || sourceRect == nullptr) return 0;
  if (s.surfaceCopyMethod == kCopyByBltFast) {
    s.object->bltFast(*dest, x, y, *source, *sourceRect, false);
    return 0;
  }
  if (dest == source) return 0;  // one surface hands out one device context at a time
  platform::SurfaceDC destDC(*dest, s.palette);
  platform::SurfaceDC sourceDC(*source, s.palette);
  if (destDC.ok() && sourceDC.ok()) {
    platform::gdi::bitBlt(destDC.dc(), x, y, sourceRect->width(), sourceRect->height(), sourceDC.dc(), sourceRect->left,
                          sourceRect->top);
  }
  return 0;
}

int WaitVerticalBlank(int count) {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr) return -1;
  if (IsGraphicsStopped()) return 0;
  WaitWhileInactive();
  if (count == 0) {
    bool inBlank = false;
    int pumped = PumpWindowMessages();
    while (pumped == 0 && !inBlank) {
      inBlank = s.object->inVerticalBlank();
      pumped = PumpWindowMessages();
    }
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    bool inBlank = true;
    int pumped = PumpWindowMessages();
    while (pumped == 0 && inBlank) {  // until the current blank is over
      inBlank = s.object->inVerticalBlank();
      pumped = PumpWindowMessages();
    }
    inBlank = false;
    pumped = PumpWindowMessages();
    while (pumped == 0 && !inBlank) {  // until the next one begins
      inBlank = s.object->inVerticalBlank();
      pumped = PumpWindowMessages();
    }
    if (PumpWindowMessages() < 0) return -1;
  }
  return 0;
}

int ResetPresentCount() {
  DirectDraw().presentCount = 0;
  return 0;
}

int CountPresent() {
  ++DirectDraw().presentCount;
  return 0;
}

uint64_t GetPresentCount() { return DirectDraw().presentCount; }
