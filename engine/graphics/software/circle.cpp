// The circle: the integer stepping of one octant mirrored eight ways,
// written as points for the outline and as rows for the filled circle.  The
// stepping state is 64-bit so that any radius steps without overflow, and
// it stops once every row (or, for the outline, every column) it could
// still reach lies outside the clip box.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/graphics/software/frame_writers.h"
#include "engine/graphics/software/software_shapes.h"

namespace {

// The clip box with inclusive edges.
struct Box {
  int64_t left, top, right, bottom;
};

Box InclusiveClip(const SoftwareFrame& frame) {
  const Rect& c = frame.clip;
  return {c.left, c.top, int64_t{c.right} - 1, int64_t{c.bottom} - 1};
}

// The largest distance from the centre at which a row of the clip box lies.
int64_t RowReach(const Box& c, int64_t y) { return std::max(c.bottom - y, y - c.top); }
int64_t ColumnReach(const Box& c, int64_t x) { return std::max(c.right - x, x - c.left); }

void Outline(const SoftwareFrame& frame, int64_t x, int64_t y, int64_t r) {
  const Box c = InclusiveClip(frame);
  // Rows y +- dx and y +- dy (dy >= dx) all lie beyond the clip box once dx
  // passes the row reach; the columns likewise.
  const int64_t limit = std::min(RowReach(c, y), ColumnReach(c, x));
  PointBatch points(frame);
  int64_t d = 3 - 2 * r, dy = r;
  points.Add(x - r, y);
  points.Add(x + r, y);
  points.Add(x, y + r);
  points.Add(x, y - r);
  if (d >= 0) {
    dy = r - 1;
    d -= 4 * dy;
  }
  d += 6;
  for (int64_t dx = 1; dy >= dx && dx <= limit; ++dx) {
    points.Add(x - dy, y + dx);
    points.Add(x + dy, y + dx);
    points.Add(x - dy, y - dx);
    points.Add(x + dy, y - dx);
    points.Add(x - dx, y + dy);
    points.Add(x + dx, y + dy);
    points.Add(x - dx, y - dy);
    points.Add(x + dx, y - dy);
    if (d >= 0) {
      dy -= 1;
      d -= 4 * dy;
    }
    d += 4 * dx + 6;
  }
}

// kInside: the clip box holds the whole circle.
template <bool kInside>
void Filled(const SoftwareFrame& frame, FilledRows& rows, int64_t x, int64_t y, int64_t r) {
  const Box c = InclusiveClip(frame);
  // Only rows bound the filled circle: its spans on far rows still cross
  // every column.
  const int64_t limit = RowReach(c, y);
  auto span = [&](int64_t row, int64_t x1, int64_t x2) { rows.Span<kInside>(row, x1, x2); };
  int64_t d = 3 - 2 * r, dy = r;
  span(y, x - r, x + r);
  if (d >= 0) {
    span(y + r, x, x);
    span(y - r, x, x);
    dy = r - 1;
    d -= 4 * dy;
  }
  d += 6;
  for (int64_t dx = 1; dy >= dx && dx <= limit; ++dx) {
    span(y + dx, x - dy, x + dy);
    span(y - dx, x - dy, x + dy);
    if (d >= 0) {
      span(y + dy, x - dx, x + dx);
      span(y - dy, x - dx, x + dx);
      dy -= 1;
      d -= 4 * dy;
    }
    d += 4 * dx + 6;
  }
  rows.Draw();
}

bool MissesClip(const SoftwareFrame& frame, int64_t x, int64_t y, int64_t r) {
  const Box c = InclusiveClip(frame);
  return x + r < c.left || x - r > c.right || y + r < c.top || y - r > c.bottom;
}

}  // namespace

int G_DDraw_DrawCircle(int x, int y, int r, int color, int fill) {
  SoftwareFrame frame;
  if (BeginSoftwareFrame(&frame, "G_DDraw_DrawCircle") == -1) return -1;
  ScaleFrameColor(&frame, color);
  const int64_t radius = r, reach = std::llabs(radius);
  // A negative radius's points lie at its absolute value: the copy covers them.
  Rect copy = ClampRectToArea(x - reach - 1, y - reach - 1, x + reach + 1, y + reach + 1, frame.area);
  LockSoftwareFrame(&frame, &copy, FlatRuleSet::Circle);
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
