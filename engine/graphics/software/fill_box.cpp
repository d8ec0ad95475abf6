// The filled box: plain and opaque fills are one colour fill of the
// display; blended fills go row by row through the frame's span kernel.
#include <algorithm>

#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/software/software_frame.h"
#include "engine/graphics/software_draw/software_shapes.h"
#include "platform/display_device.h"

namespace {

// The colour fill of `box` (draw-area coordinates) at the window offset,
// cut to the destination: the display refuses a rectangle that reaches past
// the surface, as a front-screen box of a window partly off the desktop would.
void ColorFill(const SoftwareFrame& frame, const Rect& box) {
  Rect moved{box.left + frame.offsetX, box.top + frame.offsetY, box.right + frame.offsetX, box.bottom + frame.offsetY};
  moved = platform::intersect(moved, Rect{0, 0, frame.dest->width(), frame.dest->height()});
  if (moved.right <= moved.left || moved.bottom <= moved.top) return;
  DirectDraw().object->fill(*frame.dest, &moved, frame.color);
}

}  // namespace

int G_DDraw_DrawFillBox(int x1, int y1, int x2, int y2, int color) {
  SoftwareFrame frame;
  if (BeginSoftwareFrame(&frame, "G_DDraw_DrawFillBox", true) == -1) return -1;
  ScaleFrameColor(&frame, color);
  Rect box{x1, y1, x2, y2};
  ClipRect(&box, &frame.area);
  if (frame.blendMode == BlendNone || frame.layout == PixelLayout::Index8) {
    ColorFill(frame, box);
    return 0;
  }
  // Each pixel is written once: the blends read the destination in place.
  LockSoftwareFrame(&frame, nullptr, FlatRuleSet::Shapes);
  // The alpha gate's copy case (p = 255 at either level) is a plain fill too.
  int p = std::clamp(DirectDraw().drawScreen->blendParam, 0, 255);
  if (frame.blendMode == BlendAlpha && p == 255 && frame.layout != PixelLayout::Unsupported) {
    EndSoftwareFrame(&frame);
    ColorFill(frame, box);
    return 0;
  }
  for (int y = box.top; y < box.bottom; ++y) FrameSpan(frame, box.left, y, box.right - box.left);
  EndSoftwareFrame(&frame);
  return 0;
}
