// The ellipse: the entry's checks, copy and locks, and the four figures
// (filled or outline, tall or wide), each one driver over the scan of its
// orientation.  Filled figures take the steps that reach a new row pair as
// spans on rows written once; outlines take every step that moved as four
// mirrored points.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/graphics/software/ellipse_scan.h"
#include "engine/graphics/software/frame_writers.h"
#include "engine/graphics/software/software_shapes.h"

namespace {

// Radii beyond these leave the range the scans are laid out for.
constexpr int64_t kMaxRadius = 46340;
constexpr int64_t kMaxThreshold = int64_t{1} << 30;

// The smallest n with n * n >= v (v >= 0).
int64_t CeilSqrt(int64_t v) {
  auto n = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
  while (n * n < v) ++n;
  while (n > 0 && (n - 1) * (n - 1) >= v) --n;
  return n;
}

// The row offset a tall figure's scan may reach: it overshoots ry by up to
// about 1.42 times.
int64_t TallReach(int64_t ry) { return CeilSqrt(2 * ry * ry) + 1; }

struct Figure {
  const SoftwareFrame& frame;
  int64_t cx, cy;

  // Once both rows cy - h and cy + h lie beyond the clip box, nothing later
  // is drawn: h never shrinks.
  bool Beyond(int64_t h) const { return cy - h < frame.clip.top && cy + h >= frame.clip.bottom; }
};

// kInside: the clip box holds every row the scan may reach.
template <bool kInside, class Scan>
void Filled(const Figure& f, FilledRows& rows, Scan scan) {
  const ellipsescan::State& s = scan.v;
  auto span = [&](int64_t row) { rows.Span<kInside>(row, f.cx - s.w, f.cx + s.w); };
  span(f.cy);
  int moved = scan.Step();
  while (s.w > 0 && !f.Beyond(s.h)) {
    if ((moved & ellipsescan::kH) != 0) {
      span(f.cy + s.h);
      span(f.cy - s.h);
    }
    moved = scan.Step();
  }
  // The last row pair, lower row first: a flat figure's final step reaches
  // both rows.
  span(f.cy + s.h);
  span(f.cy - s.h);
  rows.Draw();
}

template <class Scan>
void Filled(const Figure& f, FilledRows& rows, Scan scan, int64_t ax, int64_t reach) {
  if (rows.Hold(f.cx - ax, f.cy - reach, f.cx + ax, f.cy + reach)) {
    Filled<true>(f, rows, scan);
  } else {
    Filled<false>(f, rows, scan);
  }
}

template <class Scan>
void Outline(const Figure& f, Scan scan) {
  const ellipsescan::State& s = scan.v;
  PointBatch points(f.frame);
  points.Add(f.cx - s.w, f.cy);
  points.Add(f.cx + s.w, f.cy);
  int moved = scan.Step();
  while (s.w > 0 && !f.Beyond(s.h)) {
    if (moved != ellipsescan::kNone) {
      points.Add(f.cx - s.w, f.cy + s.h);
      points.Add(f.cx + s.w, f.cy + s.h);
      points.Add(f.cx - s.w, f.cy - s.h);
      points.Add(f.cx + s.w, f.cy - s.h);
    }
    moved = scan.Step();
  }
  points.Add(f.cx + s.w, f.cy - s.h);
  points.Add(f.cx - s.w, f.cy + s.h);
}

}  // namespace

int G_DDraw_DrawOval(int x, int y, int rx, int ry, int color, int fill) {
  SoftwareFrame frame;
  if (BeginSoftwareFrame(&frame, "G_DDraw_DrawOval") == -1) return -1;
  const int64_t ax = std::llabs(int64_t{rx}), ay = std::llabs(int64_t{ry});
  if (ax == 0 || ay == 0 || ax > kMaxRadius || ay > kMaxRadius) return -1;
  const bool tall = ax < ay;
  if ((tall ? ay * ay / ax : ax * ax / ay) > kMaxThreshold) return -1;

  ScaleFrameColor(&frame, color);
  // The copy covers every row the scan reaches, a tall figure's overshoot
  // included, so no blend reads what this call did not copy.
  const int64_t reach = tall ? TallReach(ay) : ay;
  Rect copy = ClampRectToArea(x - ax - 1, y - reach - 1, x + ax + 1, y + reach + 1, frame.area);
  LockSoftwareFrame(&frame, &copy, FlatRuleSet::Strokes);

  // A figure whose box misses the clip box is not scanned (its rows bounded
  // with room to spare).
  const Rect& c = frame.clip;
  const int64_t rowReach = tall ? 2 * ay + 2 : ay + 1;
  const bool meets = x + ax >= c.left && x - ax < c.right && y + rowReach >= c.top && y - rowReach < c.bottom;
  const bool draws = frame.blend.span != nullptr && meets;
  const Figure figure{frame, x, y};
  if (fill != 0) {
    FilledRows rows(frame);
    if (draws && tall) Filled(figure, rows, ellipsescan::Tall(ax, ay), ax, rowReach);
    if (draws && !tall) Filled(figure, rows, ellipsescan::Wide(ax, ay), ax, rowReach);
  } else if (draws) {
    if (tall) {
      Outline(figure, ellipsescan::Tall(ax, ay));
    } else {
      Outline(figure, ellipsescan::Wide(ax, ay));
    }
  }
  EndSoftwareFrame(&frame);
  return 0;
}
