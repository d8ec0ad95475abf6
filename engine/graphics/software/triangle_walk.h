// The fixed-point walk of one triangle: corners sorted by x and by y, the
// texture plane anchored at the leftmost corner, a left and a right edge of
// one or two segments, and the rows from the top corner's row down to the
// row above the bottom corner's, each cut to the draw area.  Positions are
// 14.18 fixed point (one pixel is 1 << 18, a corner sits at its pixel's
// centre); the set-up is done in 64 bits and wider products, so that any
// int corner is walked and rows outside the draw area are never visited.
// Texture coordinates stay 32-bit modular values: a texel is only read
// after the unsigned test u >> 18 < width, v >> 18 < height.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/base/engine_types.h"

// One corner: a pixel position in draw-area coordinates and a texel position.
struct RasterVertex {
  int32_t x;
  int32_t y;
  int32_t u;
  int32_t v;
};

constexpr int kFixedShift = 18;
constexpr int64_t kFixedOne = int64_t{1} << kFixedShift;

// A run of rows of an edge: its X at the first row, its step per row and
// the number of rows.
struct EdgeSegment {
  int64_t x;
  int64_t step;
  int64_t rows;
};

struct TriangleEdge {
  EdgeSegment segments[2];
  int count;
};

struct TriangleSetup {
  TriangleEdge left;
  TriangleEdge right;
  int64_t top;  // the top corner's row
  // The texture plane: at the anchor's pixel (x0, y0) the texel position
  // (u0, v0); the gradients in 14.18 texels per pixel.
  int64_t x0;
  int64_t y0;
  uint32_t u0;
  uint32_t v0;
  uint32_t dudx;
  uint32_t dudy;
  uint32_t dvdx;
  uint32_t dvdy;

  uint32_t UAt(int64_t x, int64_t y) const {
    return u0 + static_cast<uint32_t>(x - x0) * dudx + static_cast<uint32_t>(y - y0) * dudy;
  }
  uint32_t VAt(int64_t x, int64_t y) const {
    return v0 + static_cast<uint32_t>(x - x0) * dvdx + static_cast<uint32_t>(y - y0) * dvdy;
  }
};

// -1 when the three corners lie on one line (two of them equal included),
// else 0 with `out` filled.
int SetUpTriangle(const RasterVertex vertices[3], TriangleSetup* out);

// The position of one edge during the walk.
class EdgeCursor {
 public:
  explicit EdgeCursor(const TriangleEdge& edge) : edge_(edge) { Load(0); }

  int64_t x() const { return x_; }

  // Steps to the next row; false when the edge has run out.
  bool Next() {
    x_ += step_;
    if (--left_ > 0) return true;
    if (segment_ + 1 >= edge_.count) return false;
    Load(segment_ + 1);
    return true;
  }

  // Steps over `rows` rows at once, exactly as that many calls of Next.
  bool Skip(int64_t rows) {
    while (rows > 0) {
      if (rows < left_) {
        x_ += rows * step_;
        left_ -= rows;
        return true;
      }
      rows -= left_;
      if (segment_ + 1 >= edge_.count) return false;
      Load(segment_ + 1);
    }
    return true;
  }

 private:
  void Load(int segment) {
    segment_ = segment;
    x_ = edge_.segments[segment].x;
    step_ = edge_.segments[segment].step;
    left_ = edge_.segments[segment].rows;
  }

  const TriangleEdge& edge_;
  int segment_ = 0;
  int64_t x_ = 0;
  int64_t step_ = 0;
  int64_t left_ = 0;
};

// Calls row(y, x, count) for every row of the triangle inside `area` (right
// and bottom exclusive) whose span reaches into it: pixels x .. x + count - 1,
// the span from the left edge's pixel to the right edge's pixel, both
// included, cut to the area.
template <class Row>
void WalkTriangle(const TriangleSetup& t, const Rect& area, Row&& row) {
  if (area.right <= area.left || area.bottom <= area.top) return;
  EdgeCursor left(t.left), right(t.right);
  int64_t y = t.top;
  if (y < area.top) {
    if (!left.Skip(area.top - y) || !right.Skip(area.top - y)) return;
    y = area.top;
  }
  for (; y < area.bottom; ++y) {
    int64_t xl = std::max<int64_t>(left.x() >> kFixedShift, area.left);
    int64_t xr = std::min<int64_t>(right.x() >> kFixedShift, int64_t{area.right} - 1);
    if (xr >= xl) row(static_cast<int>(y), static_cast<int>(xl), static_cast<int>(xr - xl + 1));
    if (!left.Next() || !right.Next()) return;
  }
}
