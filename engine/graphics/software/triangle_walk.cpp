// The set-up of the triangle walk: the two sorted orders of the corners,
// the texture gradients and the edges.
#include "engine/graphics/software/triangle_walk.h"

#include <utility>

namespace {

using Wide = __int128;

struct Corner {
  int64_t x;  // 14.18, the centre of the corner's pixel
  int64_t y;
};

// Ascending order of the indices 0, 1, 2 by `key`, by the same exchanges
// whatever the keys: equal keys keep their relative order.
template <class Key>
void ExchangeSort(int order[3], Key key) {
  for (int a = 0; a < 2; ++a) {
    for (int b = a + 1; b < 3; ++b) {
      if (key(order[a]) > key(order[b])) std::swap(order[a], order[b]);
    }
  }
}

// A 14.18 texel gradient: numerator * 2^18 / d, rounded toward zero, its low
// 32 bits kept.
uint32_t Gradient(Wide numerator, Wide d) {
  Wide q = numerator * kFixedOne / d;
  return static_cast<uint32_t>(static_cast<unsigned __int128>(q));
}

int64_t Rows(const Corner& from, const Corner& to) { return (to.y - from.y) >> kFixedShift; }

EdgeSegment Segment(int64_t x, int64_t toX, int64_t rows) { return {x, (toX - x) / rows, rows}; }

}  // namespace

int SetUpTriangle(const RasterVertex vertices[3], TriangleSetup* out) {
  Corner c[3];
  for (int i = 0; i < 3; ++i) {
    c[i].x = int64_t{vertices[i].x} * kFixedOne + kFixedOne / 2;
    c[i].y = int64_t{vertices[i].y} * kFixedOne + kFixedOne / 2;
  }
  int byX[3] = {0, 1, 2}, byY[3] = {0, 1, 2};
  ExchangeSort(byX, [&](int i) { return c[i].x; });
  ExchangeSort(byY, [&](int i) { return c[i].y; });

  // Whole-pixel and whole-texel differences against the leftmost corner.
  const RasterVertex& a0 = vertices[byX[0]];
  auto diff = [&](int i, auto field) { return int64_t{vertices[i].*field} - int64_t{a0.*field}; };
  const int a1 = byX[1], a2 = byX[2];
  Wide dx1 = diff(a1, &RasterVertex::x), dy1 = diff(a1, &RasterVertex::y);
  Wide du1 = diff(a1, &RasterVertex::u), dv1 = diff(a1, &RasterVertex::v);
  Wide dx2 = diff(a2, &RasterVertex::x), dy2 = diff(a2, &RasterVertex::y);
  Wide du2 = diff(a2, &RasterVertex::u), dv2 = diff(a2, &RasterVertex::v);
  Wide d = dy1 * dx2 - dy2 * dx1;
  if (d == 0) return -1;

  TriangleSetup t{};
  t.dudx = Gradient(dy1 * du2 - dy2 * du1, d);
  t.dudy = Gradient(dx2 * du1 - dx1 * du2, d);
  t.dvdx = Gradient(dy1 * dv2 - dy2 * dv1, d);
  t.dvdy = Gradient(dx2 * dv1 - dx1 * dv2, d);
  t.x0 = a0.x;
  t.y0 = a0.y;
  t.u0 = static_cast<uint32_t>(a0.u) << kFixedShift;
  t.v0 = static_cast<uint32_t>(a0.v) << kFixedShift;

  const Corner &b0 = c[byY[0]], &b1 = c[byY[1]], &b2 = c[byY[2]];
  t.top = b0.y >> kFixedShift;
  if (b0.y == b1.y) {
    // Flat top: both edges run to the bottom corner.
    const Corner& l = b0.x <= b1.x ? b0 : b1;
    const Corner& r = b0.x <= b1.x ? b1 : b0;
    t.left = {{Segment(l.x, b2.x, Rows(l, b2))}, 1};
    t.right = {{Segment(r.x, b2.x, Rows(r, b2))}, 1};
  } else if (b1.y == b2.y) {
    // Flat bottom: both edges start at the top corner.
    const Corner& l = b1.x <= b2.x ? b1 : b2;
    const Corner& r = b1.x <= b2.x ? b2 : b1;
    int64_t rows = Rows(b0, b1);
    t.left = {{Segment(b0.x, l.x, rows)}, 1};
    t.right = {{Segment(b0.x, r.x, rows)}, 1};
  } else {
    // The middle corner lies left of the long edge when the long edge's
    // slope is the greater; the right edge's second segment starts one unit
    // right of the middle corner.
    double middleSlope = static_cast<double>(b1.x - b0.x) / static_cast<double>(Rows(b0, b1));
    double longSlope = static_cast<double>(b2.x - b0.x) / static_cast<double>(Rows(b0, b2));
    TriangleEdge longEdge{{Segment(b0.x, b2.x, Rows(b0, b2))}, 1};
    if (longSlope > middleSlope) {
      t.left = {{Segment(b0.x, b1.x, Rows(b0, b1)), Segment(b1.x, b2.x, Rows(b1, b2))}, 2};
      t.right = longEdge;
    } else {
      t.right = {{Segment(b0.x, b1.x, Rows(b0, b1)), Segment(b1.x + 1, b2.x, Rows(b1, b2))}, 2};
      t.left = longEdge;
    }
  }
  *out = t;
  return 0;
}
