// The line's entry test and cut.  The cut works in floating point
// (slopes and intercepts) and truncates toward zero; every conversion back
// to an integer saturates first, so far-away end points stay defined.
#include "engine/graphics/software/line_walker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Truncated toward zero and held inside +-2^62.
int64_t Trunc(long double v) {
  constexpr long double kLimit = 4611686018427387904.0L;  // 2^62
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -kLimit, kLimit);
  return static_cast<int64_t>(v);
}

// The walk from (ax, ay) towards (bx, by), which differ.
void MakeWalk(int64_t ax, int64_t ay, int64_t bx, int64_t by, LineWalk* out) {
  const int64_t dx = bx - ax, dy = by - ay;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  out->x = static_cast<int>(ax);
  out->y = static_cast<int>(ay);
  out->stepX = dx < 0 ? -1 : 1;
  out->stepY = dy < 0 ? -1 : 1;
  out->xMajor = adx >= ady;
  out->major = static_cast<int>(std::max(adx, ady));
  out->minor = static_cast<int>(std::min(adx, ady));
}

}  // namespace

bool LineEntersArea(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Rect& area) {
  const platform::linesteps::Steps inside = platform::linesteps::inside(x1, y1, x2, y2, area);
  return inside.first < inside.end;
}

bool ClipLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Rect& area, LineIntercepts intercepts,
              LineWalk* out) {
  const int64_t left = area.left, top = area.top, right = area.right, bottom = area.bottom;
  // Both end points inside: nothing below moves them.
  if (x1 >= left && x1 < right && x2 >= left && x2 < right && y1 >= top && y1 < bottom && y2 >= top && y2 < bottom) {
    if (x1 == x2 && y1 == y2) return false;
    MakeWalk(x1, y1, x2, y2, out);
    return true;
  }
  if (!LineEntersArea(x1, y1, x2, y2, area)) return false;
  int64_t ax = x1, ay = y1, bx = x2, by = y2;
  if (std::max(ax, bx) < left || std::max(ay, by) < top || std::min(ax, bx) >= right || std::min(ay, by) >= bottom)
    return false;

  const double ddx = static_cast<double>(bx - ax), ddy = static_cast<double>(by - ay);
  const double a = ay == by ? 0.0 : ddx / ddy;  // x per row
  const double b = ax == bx ? 0.0 : ddy / ddx;  // y per column
  const bool whole = intercepts == LineIntercepts::Whole;
  // The exact form keeps ty in extended precision and tx as a double, and
  // carries its sums in extended precision.  The whole form works in double
  // precision throughout: every product is rounded by itself, in a statement
  // of its own so that no compiler fuses it with the sum that follows.
  long double ty;
  double tx;
  if (whole) {
    const double riseToStart = b * static_cast<double>(ax), runToStart = static_cast<double>(ay) * a;
    ty = static_cast<long double>(Trunc(static_cast<double>(ay) - riseToStart));
    tx = static_cast<double>(Trunc(static_cast<double>(ax) - runToStart));
  } else {
    ty = ay - static_cast<long double>(b) * ax;
    tx = static_cast<double>(ax - a * static_cast<double>(ay));
  }
  auto yAt = [&](int64_t x) {
    if (whole) {
      const double rise = b * static_cast<double>(x);
      return Trunc(static_cast<double>(ty) + rise);
    }
    return Trunc(ty + static_cast<long double>(b) * x);
  };
  auto xAt = [&](int64_t y) {
    if (whole) {
      const double run = a * static_cast<double>(y);
      return Trunc(tx + run);
    }
    return Trunc(tx + static_cast<long double>(a) * y);
  };

  if (ax < left) {
    ax = left;
    ay = yAt(left);
  } else if (ax >= right) {
    ax = right - 1;
    ay = yAt(ax);
  }
  if (bx < left) {
    bx = left - 1;
    by = yAt(bx);
  } else if (bx >= right) {
    bx = right;
    by = yAt(right);
  }
  if (ay < top) {
    ay = top;
    ax = xAt(top);
  } else if (ay >= bottom) {
    ay = bottom - 1;
    ax = xAt(ay);
  }
  if (by < top) {
    by = top - 1;
    bx = xAt(by);
  } else if (by >= bottom) {
    by = bottom;
    bx = xAt(bottom);
  }
  ax = std::clamp(ax, left, right - 1);
  bx = std::clamp(bx, left - 1, right);
  ay = std::clamp(ay, top, bottom - 1);
  by = std::clamp(by, top - 1, bottom);

  if (ax == bx && ay == by) return false;
  MakeWalk(ax, ay, bx, by, out);
  return true;
}

platform::linesteps::Steps WalkStepsInside(const LineWalk& w, const Rect& clip) {
  // The walk's end point gives back its own stepping: the same axes,
  // directions and extents.
  const int64_t dx = w.xMajor ? w.major : w.minor, dy = w.xMajor ? w.minor : w.major;
  return platform::linesteps::inside(w.x, w.y, w.x + w.stepX * dx, w.y + w.stepY * dy, clip);
}
