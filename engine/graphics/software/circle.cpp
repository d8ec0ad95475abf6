// The circle: the walks of the octant's stepping (circle_walk.h), written
// as points for the outline and as rows for the filled circle.
#include <cstdint>
#include <cstdlib>

#include "engine/graphics/software/circle_work.h"
#include "platform/shapes/circle_walk.h"
#include "engine/graphics/software/frame_writers.h"
#include "engine/graphics/software_draw/software_shapes.h"

CircleWork* g_circleWorkWatch = nullptr;

namespace {

circlewalk::Box InclusiveClip(const SoftwareFrame& frame) {
  const Rect& c = frame.clip;
  return {c.left, c.top, int64_t{c.right} - 1, int64_t{c.bottom} - 1};
}

void Outline(const SoftwareFrame& frame, int64_t x, int64_t y, int64_t r) {
  PointBatch points(frame);
  int64_t count = 0;
  circlewalk::WalkOutline(InclusiveClip(frame), x, y, r, [&](int64_t px, int64_t py) {
    ++count;
    points.Add(px, py);
  });
  if (g_circleWorkWatch != nullptr) g_circleWorkWatch->points = count;
}

// kInside: the clip box holds the whole circle.
template <bool kInside>
void Filled(const SoftwareFrame& frame, FilledRows& rows, int64_t x, int64_t y, int64_t r) {
  int64_t count = 0;
  circlewalk::WalkFilled(InclusiveClip(frame), x, y, r, [&](int64_t row, int64_t x1, int64_t x2) {
    ++count;
    rows.Span<kInside>(row, x1, x2);
  });
  if (g_circleWorkWatch != nullptr) g_circleWorkWatch->spans = count;
  rows.Draw();
}

bool MissesClip(const SoftwareFrame& frame, int64_t x, int64_t y, int64_t r) {
  const circlewalk::Box c = InclusiveClip(frame);
  return x + r < c.left || x - r > c.right || y + r < c.top || y - r > c.bottom;
}

}  // namespace

int G_DDraw_DrawCircle(int x, int y, int r, int color, int fill) {
  if (g_circleWorkWatch != nullptr) *g_circleWorkWatch = CircleWork{};
  SoftwareFrame frame;
  if (BeginSoftwareFrame(&frame, "G_DDraw_DrawCircle") == -1) return -1;
  ScaleFrameColor(&frame, color);
  const int64_t radius = r, reach = std::llabs(radius);
  // The outline writes its diagonal points twice (all four at the centre
  // for radius 0): its blends may read a copy of its box, which covers a
  // negative radius's points at its absolute value.  The filled circle
  // writes each pixel once.
  Rect box = ClampRectToArea(x - reach - 1, y - reach - 1, x + reach + 1, y + reach + 1, frame.area);
  LockSoftwareFrame(&frame, fill != 0 ? nullptr : &box, FlatRuleSet::Circle);
  const bool draws = frame.blend.span != nullptr && !MissesClip(frame, x, y, reach);
  if (fill != 0) {
    FilledRows rows(frame);
    // A filled circle of negative radius has no rows.
    if (draws && radius >= 0) {
      if (rows.Hold(x - radius, y - radius, x + radius, y + radius)) {
        Filled<true>(frame, rows, x, y, radius);
      } else {
        Filled<false>(frame, rows, x, y, radius);
      }
    }
  } else if (draws) {
    Outline(frame, x, y, radius);
  }
  EndSoftwareFrame(&frame);
  return 0;
}
