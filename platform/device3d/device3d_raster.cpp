// The 3D device's rasteriser: vertices read from their layout, triangles
// assembled from lists and strips, culled, and scan-converted row by row
// into spans of covered pixels (edges evaluated from their canonically
// ordered end points, so that two triangles sharing an edge split its
// pixels exactly, and the centres on a textured triangle's edges taken as
// its texture's left and top edges take them); texture coordinates set up
// once per triangle in fixed point, so that every loop steps them alike,
// and held to the triangle's own; and unscaled axis-aligned
// quads drawn as rectangles of rows; points, and lines walked by the line
// walker in runs; untransformed vertices taken through the device's
// matrices, cut at the near plane and mapped through the viewport; and the
// 16-bit depth test (less or equal, written) of every pixel when it is on.
#include "platform/device3d/device3d_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/device3d/device3d_lines.h"
#include "platform/device3d/device3d_pixels.h"
#include "platform/display/pixel_rows.h"

namespace platform::raster3d {

namespace {

using pixels3d::Pipeline;
using pixels3d::Shade;
using pixels3d::Span;
using pixels3d::SpanFn;

constexpr double kFixedOne = 4294967296.0;  // texture coordinates carry 32 fraction bits
// Bounds that keep every fixed-point sum within 64 bits: a step of at most
// 4096 texels a pixel over at most 65536 pixels, from a start of at most
// 2^29 texels.
constexpr double kStepLimit = 17592186044416.0;        // 2^44
constexpr double kStartLimit = 2305843009213693952.0;  // 2^61

struct Vertex {
  double x, y;
  double u, v;  // texel units
  uint32_t diffuse;
  double z = 0.0;  // depth, 0 near to 1 far
};

int64_t ToFixed(double value, double limit) {
  double scaled = value * kFixedOne;
  if (!(scaled > -limit)) return static_cast<int64_t>(-limit);
  if (!(scaled < limit)) return static_cast<int64_t>(limit);
  return static_cast<int64_t>(std::floor(scaled + 0.5));
}

// ceil(x) held to [low, high]; NaN gives low.
int CeilWithin(double x, int low, int high) {
  if (!(x > low)) return low;
  if (!(x < high)) return high;
  return static_cast<int>(std::ceil(x));
}

float ReadFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

uint32_t ReadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The smallest integer above x held to [low, high]; NaN gives low.
int AboveWithin(double x, int low, int high) {
  if (!(x >= low)) return low;
  if (!(x < high)) return high;
  return static_cast<int>(std::floor(x)) + 1;
}

// An edge from its upper end point (the smaller y, then the smaller x) to
// the lower one; x at the centre line of row y.
struct Edge {
  double x0, y0, slope;
  Edge(const Vertex& top, const Vertex& bottom)
      : x0(top.x), y0(top.y), slope(bottom.y > top.y ? (bottom.x - top.x) / (bottom.y - top.y) : 0.0) {}
  double at(double y) const { return x0 + (y - y0) * slope; }
};

// The same reckoned as x0 + (y - y0) x dx / dy, which is exact where the
// edge passes through a pixel centre between corners of whole or half
// pixels.
double ExactlyAt(const Vertex& top, const Vertex& bottom, double y) {
  return bottom.y > top.y ? top.x + (y - top.y) * (bottom.x - top.x) / (bottom.y - top.y) : top.x;
}

// ceil(x) held to [low, high] (NaN gives low), and whether x lies within a
// millionth of a whole number that decides it, where the rounding of an
// edge's slope could move a centre on the edge off it: below low only low
// itself does, from high on none.  Inside the range, adding and taking
// away 1.5 x 2^52 rounds x to the nearest whole number, from which both
// follow without a call.
int CeilNear(double x, int low, int high, bool* near) {
  if (!(x > low)) {
    *near = x > low - 1e-6;
    return low;
  }
  if (!(x < high)) {
    *near = false;
    return high;
  }
  constexpr double kRounding = 6755399441055744.0;
  const double nearest = (x + kRounding) - kRounding;
  *near = std::fabs(x - nearest) < 1e-6;
  return static_cast<int>(nearest) + (nearest < x ? 1 : 0);
}

// Whether a triangle takes the pixel centres on its edge from a to b, c
// being its third corner, in a plane of coordinates (s, t) given at each
// corner: it does where a step from the edge towards +s, or along an edge
// of constant s towards +t, leads into it.  On the screen, (x, y), these
// are the left and top edges.
bool Takes(double as, double at, double bs, double bt, double cs, double ct) {
  const double es = bs - as, et = bt - at;
  const bool cLeftOfEdge = es * (ct - at) - et * (cs - as) > 0.0;
  // The edge's normal turned towards c.
  const double ns = cLeftOfEdge ? -et : et, nt = cLeftOfEdge ? es : -es;
  return ns > 0.0 || (ns == 0.0 && nt > 0.0);
}

// The fixed-point texture coordinates a triangle's pixels keep to along
// one axis: from the least of its corners' up to just below the greatest
// (none below the least), so that a coordinate walked a rounding past the
// triangle's edge shows a texel the triangle spans, not the one beyond.
struct Held {
  int64_t low, high;
};

// A bound of such a range in fixed point, held within the limit of a
// start and cut toward zero (without the call ToFixed's rounding costs):
// only where a bound is a whole texel does it decide a texel, and there it
// is exact.
int64_t FixedBound(double value) {
  const double scaled = value * kFixedOne;
  if (!(scaled > -kStartLimit)) return static_cast<int64_t>(-kStartLimit);
  if (!(scaled < kStartLimit)) return static_cast<int64_t>(kStartLimit);
  return static_cast<int64_t>(scaled);
}

Held HeldBetween(double a, double b, double d) {
  const int64_t low = FixedBound(std::min({a, b, d}));
  const int64_t high = FixedBound(std::max({a, b, d})) - 1;
  return Held{low, std::max(low, high)};
}

bool Before(const Vertex& a, const Vertex& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

struct Context {
  const DrawJob* job;
  Pipeline pipeline;
  pixels3d::DrawLoops loops;  // chosen once for the draw
  SpanFn span;
  Rect scissor;
  // Taken at the first pixel written, so that a draw overwriting the whole
  // target can say so first (see Rectangle).
  mutable uint8_t* targetPixels = nullptr;
  int targetPitch;
  int targetBytes;
  bool cullCounterClockwise;
  uint8_t* depthPixels = nullptr;  // null: no depth test
  int depthPitch = 0;

  uint8_t* at(int x, int y) const {
    if (targetPixels == nullptr) [[unlikely]]
      targetPixels = job->target->rowPointer(0);
    return pixelOf(targetPixels, x, y);
  }
  // The same for a draw that touches only `area`: what the target owes
  // elsewhere (the rest of a clear, say) stays owed, and the pointer is kept
  // for the job's other draws only once nothing is owed.
  uint8_t* within(const Rect& area, int x, int y) const {
    if (targetPixels != nullptr) return pixelOf(targetPixels, x, y);
    bool whole = false;
    uint8_t* pixels = job->target->rowPointerWithin(area, 0, &whole);
    if (whole) targetPixels = pixels;
    return pixelOf(pixels, x, y);
  }
  uint8_t* pixelOf(uint8_t* first, int x, int y) const {
    return first + static_cast<ptrdiff_t>(y) * targetPitch + static_cast<ptrdiff_t>(x) * targetBytes;
  }
  uint8_t* depthAt(int x, int y) const {
    return depthPixels + static_cast<ptrdiff_t>(y) * depthPitch + static_cast<ptrdiff_t>(x) * 2;
  }
};

// A depth as the 16-bit value stored: 0 near, 65535 far.
uint16_t DepthValue(double z) {
  if (!(z > 0.0)) return z == z ? 0 : 65535;
  if (!(z < 1.0)) return 65535;
  return static_cast<uint16_t>(z * 65535.0 + 0.5);
}

// `count` pixels of row y from column x on, with texture coordinates and
// depth at the first and their steps: the whole run without a depth test,
// else the runs of pixels whose depth is at most the stored one, each
// pixel's depth written.
void Emit(const Context& c, const Shade& shade, int x, int y, int count, int64_t u, int64_t v, int64_t du, int64_t dv,
          double z, double dz) {
  if (c.depthPixels == nullptr) {
    c.span(c.pipeline, shade, Span{c.at(x, y), count, u, v, du, dv});
    return;
  }
  uint8_t* depth = c.depthAt(x, y);
  auto passes = [&](int i) {
    const uint16_t value = DepthValue(z + dz * i);
    uint16_t stored;
    std::memcpy(&stored, depth + 2 * i, 2);
    if (value > stored) return false;
    std::memcpy(depth + 2 * i, &value, 2);
    return true;
  };
  int i = 0;
  while (i < count) {
    while (i < count && !passes(i)) ++i;
    const int start = i;
    while (i < count && passes(i)) ++i;
    if (i > start)
      c.span(c.pipeline, shade, Span{c.at(x + start, y), i - start, u + start * du, v + start * dv, du, dv});
  }
}

// The pixels [first, end) of a run of `count` whose coordinate
// value + i x step lies within `held`: those before lie beyond it on the
// side of the run's start, those after on the other side.
void Within(const Held& held, int64_t value, int64_t step, int count, int* first, int* end) {
  int64_t f = 0, e = count;
  if (step == 0) {
    if (value < held.low || value > held.high) e = 0;
  } else if (step > 0) {
    if (value < held.low) f = (held.low - value + step - 1) / step;
    e = value > held.high ? 0 : (held.high - value) / step + 1;
  } else {
    if (value > held.high) f = (value - held.high - step - 1) / -step;
    e = value < held.low ? 0 : (value - held.low) / -step + 1;
  }
  *first = static_cast<int>(std::min<int64_t>(f, count));
  *end = static_cast<int>(std::clamp<int64_t>(e, *first, count));
}

// How far, in fixed point, a coordinate walked to a pixel may lie from its
// exact value: half a unit for each column and row stepped (a target is at
// most 65535 a side), and what the double set-up rounds of a start of up
// to 2^29 texels, well below 2^20 in all.  A coordinate whose fraction of a
// texel lies farther than that from a whole texel shows the texel its
// exact value does, which lies in the triangle's range.
constexpr uint64_t kWalkError = uint64_t{1} << 20;

// Whether a coordinate lies within kWalkError of a texel's edge.
bool NearTexelEdge(int64_t value) {
  return static_cast<uint32_t>(static_cast<uint64_t>(value) + kWalkError) < 2 * kWalkError;
}

// A run's coordinate at its first and last pixel within `held`, so that
// every pixel between is (tested as offsets from the range's start, which
// wrap below it).
bool RunInside(const Held& held, int64_t value, int64_t step, int count) {
  const uint64_t span = static_cast<uint64_t>(held.high) - static_cast<uint64_t>(held.low);
  const int64_t last = value + (count - 1) * step;
  return static_cast<uint64_t>(value) - static_cast<uint64_t>(held.low) <= span &&
         static_cast<uint64_t>(last) - static_cast<uint64_t>(held.low) <= span;
}

// Emit for a run whose texture coordinates leave a triangle's (hu, hv): cut
// where they do, its pixels beyond taking the held coordinate.
[[gnu::noinline]] void EmitHeld(const Context& c, const Shade& shade, const Held& hu, const Held& hv, int x, int y,
                                int count, int64_t u, int64_t v, int64_t du, int64_t dv, double z, double dz) {
  int uFirst, uEnd, vFirst, vEnd;
  Within(hu, u, du, count, &uFirst, &uEnd);
  Within(hv, v, dv, count, &vFirst, &vEnd);
  int cuts[6] = {0, uFirst, uEnd, vFirst, vEnd, count};
  std::sort(cuts, cuts + 6);
  // Within a piece each coordinate is stepped, or held where it stays.
  auto start = [](const Held& h, int64_t value, int64_t step, int first, int end, int at, int64_t* to) {
    const int64_t reached = value + at * step;
    if (at >= first && at < end) {
      *to = reached;
      return step;
    }
    *to = std::clamp(reached, h.low, h.high);
    return int64_t{0};
  };
  for (int k = 0; k + 1 < 6; ++k) {
    const int from = cuts[k], to = cuts[k + 1];
    if (from == to) continue;
    int64_t pu, pv;
    const int64_t pdu = start(hu, u, du, uFirst, uEnd, from, &pu);
    const int64_t pdv = start(hv, v, dv, vFirst, vEnd, from, &pv);
    Emit(c, shade, x + from, y, to - from, pu, pv, pdu, pdv, z + from * dz, dz);
  }
}

// Which edges of a triangle (its corners in row order) take the pixel
// centres lying on them: bits kLongTakes, kUpperTakes and kLowerTakes.  A
// textured triangle judges them in its texture, as if its left and top
// edges were those of the texture's plane: a centre on an edge is in where
// the texel under it (texel k spans [k, k + 1)) lies on the triangle's
// side, so that a picture turned or mirrored covers the pixels whose
// centres its own texels hold and never shows the texel beyond its right
// or bottom edge.  Other triangles take their left and top edges on the
// screen.
constexpr int kLongTakes = 1, kUpperTakes = 2, kLowerTakes = 4;
[[gnu::noinline]] int EdgesTaking(const Vertex& top, const Vertex& mid, const Vertex& bottom, bool textured) {
  const double textureArea = (mid.u - top.u) * (bottom.v - top.v) - (bottom.u - top.u) * (mid.v - top.v);
  const bool byTexture = textured && textureArea != 0.0 && std::isfinite(textureArea);
  auto takes = [&](const Vertex& e0, const Vertex& e1, const Vertex& third) {
    return byTexture ? Takes(e0.u, e0.v, e1.u, e1.v, third.u, third.v)
                     : Takes(e0.x, e0.y, e1.x, e1.y, third.x, third.y);
  };
  return (takes(top, bottom, mid) ? kLongTakes : 0) | (takes(top, mid, bottom) ? kUpperTakes : 0) |
         (takes(mid, bottom, top) ? kLowerTakes : 0);
}

// The bounds [x0, x1) of row y of a triangle (its corners in row order),
// left or right of which lies within a millionth of a pixel centre:
// reckoned exactly, a centre on a bound is in where the edges it lies on
// take it (on the middle corner's row both of that corner's, on a flat
// edge's row the edge that leaves it).  The bottom corner's row is bounded
// by the corners themselves.  `taken` holds EdgesTaking, worked out here
// when it is -1.
[[gnu::noinline]] void BoundsNearCentres(const Vertex& top, const Vertex& mid, const Vertex& bottom, bool textured,
                                         int* taken, double y, bool longEdgeRight, const Rect& s, double left,
                                         double right, int* x0, int* x1) {
  const bool bottomRow = y == bottom.y, flatBottom = mid.y == bottom.y;
  if (!bottomRow) {
    const double exactShort = y < mid.y ? ExactlyAt(top, mid, y) : ExactlyAt(mid, bottom, y);
    const double exactLong = ExactlyAt(top, bottom, y);
    left = longEdgeRight ? exactShort : exactLong;
    right = longEdgeRight ? exactLong : exactShort;
  }
  const bool byUpper = bottomRow ? flatBottom : y < mid.y || (y == mid.y && mid.y != top.y);
  const bool byLower = bottomRow ? !flatBottom : y >= mid.y;
  if (*taken < 0) *taken = EdgesTaking(top, mid, bottom, textured);
  const bool longTakes = (*taken & kLongTakes) != 0;
  const bool shortTakes = (!byUpper || (*taken & kUpperTakes) != 0) && (!byLower || (*taken & kLowerTakes) != 0);
  *x0 =
      (longEdgeRight ? shortTakes : longTakes) ? CeilWithin(left, s.left, s.right) : AboveWithin(left, s.left, s.right);
  *x1 = (longEdgeRight ? longTakes : shortTakes) ? AboveWithin(right, s.left, s.right)
                                                 : CeilWithin(right, s.left, s.right);
}

void Triangle(const Context& c, const Vertex& a, const Vertex& b, const Vertex& d, uint32_t diffuse) {
  const Vertex* v[3] = {&a, &b, &d};
  std::sort(v, v + 3, [](const Vertex* l, const Vertex* r) { return Before(*l, *r); });
  const Vertex& top = *v[0];
  const Vertex& mid = *v[1];
  const Vertex& bottom = *v[2];
  const Rect& s = c.scissor;

  // Twice the signed area; negative when the middle vertex lies left of the
  // long edge, which then bounds the rows on the right.
  const double area = (mid.x - top.x) * (bottom.y - top.y) - (bottom.x - top.x) * (mid.y - top.y);
  if (!(area != 0.0) || !std::isfinite(area)) return;
  const bool longEdgeRight = area < 0.0;
  const Edge longEdge(top, bottom);
  const Edge upper(top, mid);
  const Edge lower(mid, bottom);
  int taken = -1;  // EdgesTaking, worked out at the first centre on an edge

  // Rows from the top corner's to the bottom corner's, the bottom corner's
  // only where it lies on a row; a flat edge on a row keeps it only where
  // the edge takes its centres.
  int firstRow = CeilWithin(top.y, s.top, s.bottom);
  if (mid.y == top.y && firstRow == top.y) {
    taken = EdgesTaking(top, mid, bottom, c.pipeline.textured);
    if ((taken & kUpperTakes) == 0) ++firstRow;
  }
  const int endRow = CeilWithin(bottom.y, s.top, s.bottom);
  const bool bottomRow = endRow == bottom.y && endRow < s.bottom;
  if (firstRow >= endRow + (bottomRow ? 1 : 0)) return;

  // Texture coordinates: gradients and the value at (scissor left, first
  // row), and, from the first run that may leave it, the range the
  // triangle's pixels keep to.
  int64_t u0 = 0, v0 = 0, dudx = 0, dudy = 0, dvdx = 0, dvdy = 0;
  Held heldU{}, heldV{};
  bool heldKnown = false;
  if (c.pipeline.textured) {
    auto gradients = [&](double ta, double tb, double tc, int64_t* start, int64_t* gx, int64_t* gy) {
      const double dx = ((tb - ta) * (bottom.y - top.y) - (tc - ta) * (mid.y - top.y)) / area;
      const double dy = ((tc - ta) * (mid.x - top.x) - (tb - ta) * (bottom.x - top.x)) / area;
      *gx = ToFixed(dx, kStepLimit);
      *gy = ToFixed(dy, kStepLimit);
      *start = ToFixed(ta + (s.left - top.x) * dx + (firstRow - top.y) * dy, kStartLimit);
    };
    gradients(top.u, mid.u, bottom.u, &u0, &dudx, &dudy);
    gradients(top.v, mid.v, bottom.v, &v0, &dvdx, &dvdy);
  }
  double z0 = 0.0, dzdx = 0.0, dzdy = 0.0;
  if (c.depthPixels != nullptr) {
    dzdx = ((mid.z - top.z) * (bottom.y - top.y) - (bottom.z - top.z) * (mid.y - top.y)) / area;
    dzdy = ((bottom.z - top.z) * (mid.x - top.x) - (mid.z - top.z) * (bottom.x - top.x)) / area;
    z0 = top.z + (s.left - top.x) * dzdx + (firstRow - top.y) * dzdy;
  }

  const Shade shade = pixels3d::makeShade(c.pipeline, diffuse);
  for (int y = firstRow; y < endRow + (bottomRow ? 1 : 0); ++y) {
    const double cy = y;
    double shortX, longX;
    if (y != endRow) {
      shortX = cy < mid.y ? upper.at(cy) : lower.at(cy);
      longX = longEdge.at(cy);
    } else {
      // The bottom corner's row is bounded by the corners themselves: a
      // flat edge's, where it takes its centres.
      if (mid.y == bottom.y) {
        if (taken < 0) taken = EdgesTaking(top, mid, bottom, c.pipeline.textured);
        if ((taken & kLowerTakes) == 0) break;
      }
      shortX = mid.y == bottom.y ? mid.x : bottom.x;
      longX = bottom.x;
    }
    const double left = longEdgeRight ? shortX : longX;
    const double right = longEdgeRight ? longX : shortX;
    bool nearLeft, nearRight;
    int x0 = CeilNear(left, s.left, s.right, &nearLeft);
    int x1 = CeilNear(right, s.left, s.right, &nearRight);
    if (nearLeft || nearRight) [[unlikely]]
      BoundsNearCentres(top, mid, bottom, c.pipeline.textured, &taken, cy, longEdgeRight, s, left, right, &x0, &x1);
    if (x0 >= x1) continue;
    const int64_t col = x0 - s.left;
    const int64_t row = y - firstRow;
    const int64_t u = u0 + col * dudx + row * dudy, v = v0 + col * dvdx + row * dvdy;
    const double z = z0 + static_cast<double>(col) * dzdx + static_cast<double>(row) * dzdy;
    const int count = x1 - x0;
    // A run that may leave the triangle's range is held to it, found at
    // the first such run.
    if (c.pipeline.textured && (NearTexelEdge(u) || NearTexelEdge(u + (count - 1) * dudx) || NearTexelEdge(v) ||
                                NearTexelEdge(v + (count - 1) * dvdx))) [[unlikely]] {
      if (!heldKnown) {
        heldU = HeldBetween(top.u, mid.u, bottom.u);
        heldV = HeldBetween(top.v, mid.v, bottom.v);
        heldKnown = true;
      }
      if (!RunInside(heldU, u, dudx, count) || !RunInside(heldV, v, dvdx, count)) {
        EmitHeld(c, shade, heldU, heldV, x0, y, count, u, v, dudx, dvdx, z, dzdx);
        continue;
      }
    }
    Emit(c, shade, x0, y, count, u, v, dudx, dvdx, z, dzdx);
  }
}

// Positions within +-2^20 keep the edges of a rectangle's two triangles
// exact enough that its rows cover what they cover; texel coordinates that
// are, like the positions, multiples of 1/256 make every sum of the
// triangle set-up exact, so that the rows sample what they sample.
bool Near(double x) { return std::fabs(x) <= 1048576.0; }
bool Exact(double x) {
  const double scaled = x * 256.0;
  return Near(x) && scaled == std::floor(scaled);
}

bool Same(const Vertex& a, const Vertex& b) {
  return a.x == b.x && a.y == b.y && a.u == b.u && a.v == b.v && a.diffuse == b.diffuse;
}

// Whether two byte ranges share a byte (compared as addresses: the two may
// lie in different objects).
bool Overlap(const uint8_t* a, int64_t aBytes, const uint8_t* b, int64_t bBytes) {
  const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x < y + static_cast<uintptr_t>(bBytes) && y < x + static_cast<uintptr_t>(aBytes);
}

// The quad (tl, tr, bl, br) drawn as two triangles over its diagonal from
// tr to bl, the second coloured `secondDiffuse`, when it is an unscaled
// axis-aligned rectangle facing the viewer: its rows, copied when the draw
// allows.  False when it is not such a quad.
bool Rectangle(const Context& c, const Vertex& tl, const Vertex& tr, const Vertex& bl, const Vertex& br,
               uint32_t secondDiffuse) {
  if (c.job->genericOnly || c.depthPixels != nullptr) return false;
  if (!(tl.y == tr.y && tl.x == bl.x && br.x == tr.x && br.y == bl.y && tr.x > tl.x && bl.y > tl.y)) return false;
  if (tl.diffuse != secondDiffuse || !Near(tl.x) || !Near(tl.y) || !Near(br.x) || !Near(br.y)) return false;
  const Pipeline& p = c.pipeline;
  if (p.textured) {
    if (!(tl.u == bl.u && tr.u == br.u && tl.v == tr.v && bl.v == br.v)) return false;
    if (tr.u - tl.u != tr.x - tl.x || bl.v - tl.v != bl.y - tl.y) return false;
    if (!Exact(tl.x) || !Exact(tl.y) || !Exact(br.x) || !Exact(br.y) || !Exact(tl.u) || !Exact(tl.v) || !Exact(br.u) ||
        !Exact(br.v)) {
      return false;
    }
  }
  const Rect& s = c.scissor;
  const int x0 = CeilWithin(tl.x, s.left, s.right);
  const int x1 = CeilWithin(tr.x, s.left, s.right);
  const int y0 = CeilWithin(tl.y, s.top, s.bottom);
  const int y1 = CeilWithin(bl.y, s.top, s.bottom);
  if (x0 >= x1 || y0 >= y1) return true;
  const Shade shade = pixels3d::makeShade(p, tl.diffuse);
  const int count = x1 - x0;
  // Texel coordinates at the centre of (x0, y0), exact as the triangles'
  // are; down the rows v grows by one texel exactly.
  const int64_t one = ToFixed(1.0, kStepLimit);
  const int64_t u = ToFixed(tl.u + (x0 - tl.x), kStartLimit);
  int64_t v = ToFixed(tl.v + (y0 - tl.y), kStartLimit);
  const pixels3d::RowPlan plan = pixels3d::rowPlan(c.loops, shade);
  const int64_t tx = u >> 32;
  const bool columnsInside = plan.rows != nullptr && tx >= 0 && tx + count <= p.textureWidth;
  const int64_t firstRow = v >> 32;
  const int height = y1 - y0;
  const bool rowsInside = columnsInside && firstRow >= 0 && firstRow + height <= p.textureHeight;
  // Every pixel copied from another surface, none read: whatever the
  // target still owes there (a clear, say) need not be made.
  if (rowsInside && p.blendKind == pixels3d::BlendKind::Opaque && !p.keyed && c.job->texture != c.job->target) {
    c.job->target->overwriting(Rect{x0, y0, x1, y1});
  }
  uint8_t* dest = c.within(Rect{x0, y0, x1, y1}, x0, y0);
  // Pixels in memory a display reads are not read back by the program soon:
  // a large copy there would read the target into the caches only to
  // overwrite it, and push the program's own data out of them.
  const bool streamed =
      plan.streamedRows != nullptr && c.job->target->readByDisplay() &&
      pixelrows::streamedForDisplay(static_cast<size_t>(count) * static_cast<size_t>(c.targetBytes), height);
  const pixels3d::RowsFn rows = streamed ? plan.streamedRows : plan.rows;
  auto texelsOf = [&](int64_t ty) { return p.texels + ty * p.texturePitch + tx * p.texture.bytes; };
  // All rows in one call when no texel shares a byte with the pixels drawn
  // (as a texture drawn onto itself may).
  const auto spanBytes = [&](int64_t pitch, int bytes) {
    return static_cast<int64_t>(height - 1) * pitch + static_cast<int64_t>(count) * bytes;
  };
  const uint8_t* firstTexels = rowsInside ? texelsOf(firstRow) : nullptr;
  if (firstTexels != nullptr && !Overlap(dest, spanBytes(c.targetPitch, c.targetBytes), firstTexels,
                                         spanBytes(p.texturePitch, p.texture.bytes))) {
    rows(dest, c.targetPitch, firstTexels, p.texturePitch, count, height, p.key, plan.alpha);
  } else {
    for (int y = y0; y < y1; ++y, dest += c.targetPitch, v += one) {
      const int64_t ty = v >> 32;
      const uint8_t* texels = columnsInside && ty >= 0 && ty < p.textureHeight ? texelsOf(ty) : nullptr;
      // A texture drawn onto itself may give a row whose texels overlap its
      // pixels: a row copy must not be handed such a pair, the span takes it.
      if (texels != nullptr && !Overlap(dest, count * c.targetBytes, texels, count * p.texture.bytes)) {
        rows(dest, c.targetPitch, texels, p.texturePitch, count, 1, p.key, plan.alpha);
      } else {
        c.span(p, shade, Span{dest, count, u, v, p.textured ? one : 0, 0});
      }
    }
  }
  if (streamed) pixels3d::streamedRowsDone();
  return true;
}

bool Finite(const Vertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v);
}

// Culls by the screen-space winding of (a, b, d) and draws the rest.
void Assembled(const Context& c, const Vertex& a, const Vertex& b, const Vertex& d, uint32_t diffuse) {
  if (!Finite(a) || !Finite(b) || !Finite(d)) return;
  const double cross = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
  if (cross == 0.0) return;
  if (c.cullCounterClockwise && cross < 0.0) return;
  Triangle(c, a, b, d, diffuse);
}

// A point lights the pixel nearest to it: the one whose centre is
// (floor(x + 0.5), floor(y + 0.5)).
void Point(const Context& c, const Vertex& p) {
  if (!Finite(p)) return;
  const double x = std::floor(p.x + 0.5), y = std::floor(p.y + 0.5);
  const Rect& s = c.scissor;
  if (!(x >= s.left && x < s.right && y >= s.top && y < s.bottom)) return;
  const Shade shade = pixels3d::makeShade(c.pipeline, p.diffuse);
  Emit(c, shade, static_cast<int>(x), static_cast<int>(y), 1, ToFixed(p.u, kStartLimit), ToFixed(p.v, kStartLimit), 0,
       0, p.z, 0.0);
}

// A line between the pixels nearest to its end points, the end left out,
// coloured `diffuse`; texture coordinates and depth run evenly from the
// start to the end.
void Line(const Context& c, const Vertex& a, const Vertex& b, uint32_t diffuse) {
  if (!Finite(a) || !Finite(b)) return;
  const double limit = static_cast<double>(lines3d::kCoordinateLimit);
  int64_t end[4];
  const double coordinates[4] = {a.x, a.y, b.x, b.y};
  for (int i = 0; i < 4; ++i) {
    const double rounded = std::floor(coordinates[i] + 0.5);
    if (!(std::fabs(rounded) <= limit)) return;
    end[i] = static_cast<int64_t>(rounded);
  }
  const int64_t steps = lines3d::stepCount(end[0], end[1], end[2], end[3]);
  if (steps == 0) return;
  const double n = static_cast<double>(steps);
  const double du = (b.u - a.u) / n, dv = (b.v - a.v) / n, dz = (b.z - a.z) / n;
  const int64_t fixedU = ToFixed(du, kStepLimit), fixedV = ToFixed(dv, kStepLimit);
  const Shade shade = pixels3d::makeShade(c.pipeline, diffuse);
  lines3d::walk(end[0], end[1], end[2], end[3], c.scissor, [&](const lines3d::Run& r) {
    const double k = static_cast<double>(r.firstStep);
    Emit(c, shade, r.left, r.y, r.count, ToFixed(a.u + k * du, kStartLimit), ToFixed(a.v + k * dv, kStartLimit),
         r.stepDirection * fixedU, r.stepDirection * fixedV, a.z + k * dz, r.stepDirection * dz);
  });
}

// --- untransformed vertices ---------------------------------------------------------

// A vertex after world x view x projection, before the divide.
struct ClipVertex {
  double x, y, z, w;
  double u, v;  // texel units
  uint32_t diffuse;
};

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, double t) {
  return ClipVertex{a.x + (b.x - a.x) * t,
                    a.y + (b.y - a.y) * t,
                    a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t,
                    a.u + (b.u - a.u) * t,
                    a.v + (b.v - a.v) * t,
                    a.diffuse};
}

// Divided and mapped through the viewport; false when it cannot be (w not
// above 0).
bool Project(const Viewport3D& vp, const ClipVertex& in, Vertex* out) {
  if (!(in.w > 0.0)) return false;
  const double x = in.x / in.w, y = in.y / in.w, z = in.z / in.w;
  out->x = vp.x + (1.0 + x) * vp.width * 0.5;
  out->y = vp.y + (1.0 - y) * vp.height * 0.5;
  out->z = vp.minZ + z * (static_cast<double>(vp.maxZ) - vp.minZ);
  out->u = in.u;
  out->v = in.v;
  out->diffuse = in.diffuse;
  return Finite(*out);
}

// The triangle (a, b, d) cut to z >= 0 (a polygon of up to four corners),
// drawn as a fan in the colour `diffuse`.
void SceneTriangle(const Context& c, const ClipVertex& a, const ClipVertex& b, const ClipVertex& d, uint32_t diffuse) {
  const ClipVertex* in[3] = {&a, &b, &d};
  ClipVertex kept[4];
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    const ClipVertex& p = *in[i];
    const ClipVertex& q = *in[(i + 1) % 3];
    const bool pIn = p.z >= 0.0, qIn = q.z >= 0.0;
    if (pIn) kept[n++] = p;
    if (pIn != qIn) kept[n++] = Lerp(p, q, p.z / (p.z - q.z));
  }
  if (n < 3) return;
  Vertex screen[4];
  for (int i = 0; i < n; ++i) {
    if (!Project(c.job->viewport, kept[i], &screen[i])) return;
  }
  for (int i = 1; i + 1 < n; ++i) Assembled(c, screen[0], screen[i], screen[i + 1], diffuse);
}

void SceneLine(const Context& c, ClipVertex a, ClipVertex b) {
  const uint32_t diffuse = a.diffuse;
  if (a.z < 0.0 && b.z < 0.0) return;
  if (a.z < 0.0) a = Lerp(a, b, a.z / (a.z - b.z));
  if (b.z < 0.0) b = Lerp(b, a, b.z / (b.z - a.z));
  Vertex sa{}, sb{};
  if (Project(c.job->viewport, a, &sa) && Project(c.job->viewport, b, &sb)) Line(c, sa, sb, diffuse);
}

// Layout 0x152: x, y, z, a normal (not used: lighting is off), a colour and
// u, v; 36 bytes.
std::vector<ClipVertex> Transformed(const DrawJob& job, double textureWidth, double textureHeight) {
  std::vector<ClipVertex> out(static_cast<size_t>(job.vertexCount));
  const auto& m = job.transform;
  for (int i = 0; i < job.vertexCount; ++i) {
    const uint8_t* p = job.vertices + static_cast<size_t>(i) * 36;
    const double x = ReadFloat(p), y = ReadFloat(p + 4), z = ReadFloat(p + 8);
    ClipVertex& v = out[static_cast<size_t>(i)];
    v.x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    v.y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    v.z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    v.w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    v.diffuse = ReadWord(p + 24);
    v.u = static_cast<double>(ReadFloat(p + 28)) * textureWidth;
    v.v = static_cast<double>(ReadFloat(p + 32)) * textureHeight;
  }
  return out;
}

// The device's blend factors are the pixel library's, in the same order.
factor::Factor FactorOf(Blend3D f) {
  static_assert(static_cast<int>(Blend3D::Zero) == static_cast<int>(factor::Factor::Zero) &&
                static_cast<int>(Blend3D::One) == static_cast<int>(factor::Factor::One) &&
                static_cast<int>(Blend3D::SourceAlpha) == static_cast<int>(factor::Factor::SourceAlpha) &&
                static_cast<int>(Blend3D::InvSourceAlpha) == static_cast<int>(factor::Factor::InvSourceAlpha) &&
                static_cast<int>(Blend3D::InvDestColor) == static_cast<int>(factor::Factor::InvDestColor) &&
                static_cast<int>(Blend3D::SourceColor) == static_cast<int>(factor::Factor::SourceColor));
  return static_cast<factor::Factor>(f);
}

Pipeline MakePipeline(const DrawJob& job) {
  Pipeline p;
  p.target = pixels3d::describeLayout(job.target->format());
  auto render = [&](RenderState3D s) { return job.render[static_cast<int>(s)]; };
  auto stage = [&](StageState3D s) { return job.stage[static_cast<int>(s)]; };
  if (job.texture != nullptr) {
    p.textured = true;
    p.texels = job.texture->rowPointer(0);
    p.texturePitch = job.texture->pitch();
    p.textureWidth = job.texture->width();
    p.textureHeight = job.texture->height();
    p.texture = pixels3d::describeLayout(job.texture->format());
    p.keyed = render(RenderState3D::ColorKeyEnable) != 0 && job.texture->hasColorKey();
    p.key = job.texture->colorKey() & p.texture.colorMask;
    p.linear = stage(StageState3D::MagFilter) == static_cast<uint32_t>(Filter3D::Linear) ||
               stage(StageState3D::MinFilter) == static_cast<uint32_t>(Filter3D::Linear);
    // The wide loops read texels ahead of the pixels they write, as aligned
    // words of the texture's rows, at 32-bit offsets.
    const int64_t reach = int64_t{p.texturePitch} * p.textureHeight;
    p.texelsApart = job.texture != job.target;
    p.wideTexels = p.texelsApart && (reinterpret_cast<uintptr_t>(p.texels) & 3) == 0 && p.texturePitch % 4 == 0 &&
                   p.texturePitch > 0 && reach < (int64_t{1} << 31);
  }
  p.blend = render(RenderState3D::BlendEnable) != 0;
  p.source = FactorOf(static_cast<Blend3D>(render(RenderState3D::SourceBlend)));
  p.dest = FactorOf(static_cast<Blend3D>(render(RenderState3D::DestBlend)));
  p.colorOp = static_cast<TextureOp3D>(stage(StageState3D::ColorOp));
  p.colorArg[0] = static_cast<TextureArg3D>(stage(StageState3D::ColorArg1));
  p.colorArg[1] = static_cast<TextureArg3D>(stage(StageState3D::ColorArg2));
  p.alphaOp = static_cast<TextureOp3D>(stage(StageState3D::AlphaOp));
  p.alphaArg[0] = static_cast<TextureArg3D>(stage(StageState3D::AlphaArg1));
  p.alphaArg[1] = static_cast<TextureArg3D>(stage(StageState3D::AlphaArg2));
  pixels3d::finishPipeline(p);
  return p;
}

}  // namespace

DrawCounts draw(const DrawJob& job) {
  Context c;
  c.job = &job;
  c.pipeline = MakePipeline(job);
  c.loops = pixels3d::chooseLoops(c.pipeline, job.genericOnly);
  c.span = c.loops.span;
  const Viewport3D& vp = job.viewport;
  c.scissor = intersect(Rect{vp.x, vp.y, addClamped(vp.x, vp.width), addClamped(vp.y, vp.height)},
                        Rect{0, 0, job.target->width(), job.target->height()});
  c.targetPitch = job.target->pitch();
  c.targetBytes = job.target->format().bytesPerPixel();
  c.cullCounterClockwise =
      job.render[static_cast<int>(RenderState3D::CullMode)] == static_cast<uint32_t>(Cull3D::CounterClockwise);
  if (job.depth != nullptr) {
    c.depthPixels = job.depth->rowPointer(0);
    c.depthPitch = job.depth->pitch();
  }

  DrawCounts counts;
  if (c.scissor.empty()) return counts;
  const bool textured = c.pipeline.textured;
  const double width = c.pipeline.textureWidth;
  const double height = c.pipeline.textureHeight;
  auto position = [&](int i) { return job.indices != nullptr ? int{job.indices[i]} : i; };
  const int n = job.count;

  if (job.vertexLayout == kVertexScene) {
    const std::vector<ClipVertex> all = Transformed(job, textured ? width : 0.0, textured ? height : 0.0);
    auto at = [&](int i) -> const ClipVertex& { return all[static_cast<size_t>(position(i))]; };
    switch (job.type) {
      case Primitive3D::PointList:
        for (int i = 0; i < n; ++i) {
          const ClipVertex& p = at(i);
          Vertex screen{};
          ++counts.points;
          if (p.z >= 0.0 && Project(vp, p, &screen)) Point(c, screen);
        }
        break;
      case Primitive3D::LineList:
      case Primitive3D::LineStrip: {
        const int step = job.type == Primitive3D::LineList ? 2 : 1;
        for (int i = 0; i + 1 < n; i += step, ++counts.lines) SceneLine(c, at(i), at(i + 1));
        break;
      }
      case Primitive3D::TriangleList:
        for (int i = 0; i + 2 < n; i += 3, ++counts.triangles)
          SceneTriangle(c, at(i), at(i + 1), at(i + 2), at(i).diffuse);
        break;
      case Primitive3D::TriangleStrip:
        for (int i = 0; i + 2 < n; ++i, ++counts.triangles) {
          if (i % 2 == 0) {
            SceneTriangle(c, at(i), at(i + 1), at(i + 2), at(i).diffuse);
          } else {
            SceneTriangle(c, at(i + 1), at(i), at(i + 2), at(i).diffuse);
          }
        }
        break;
      case Primitive3D::TriangleFan:
        for (int i = 1; i + 1 < n; ++i, ++counts.triangles) SceneTriangle(c, at(0), at(i), at(i + 1), at(0).diffuse);
        break;
    }
    return counts;
  }

  const size_t stride = job.vertexLayout == kVertexScreenColorTexture ? 28 : 20;
  auto vertex = [&](int i) {
    const uint8_t* p = job.vertices + static_cast<size_t>(position(i)) * stride;
    Vertex v{ReadFloat(p), ReadFloat(p + 4), 0.0, 0.0, ReadWord(p + 16), ReadFloat(p + 8)};
    if (textured) {
      v.u = static_cast<double>(ReadFloat(p + 20)) * width;
      v.v = static_cast<double>(ReadFloat(p + 24)) * height;
    }
    return v;
  };

  switch (job.type) {
    case Primitive3D::PointList:
      for (int i = 0; i < n; ++i, ++counts.points) Point(c, vertex(i));
      break;
    case Primitive3D::LineList:
    case Primitive3D::LineStrip: {
      const int step = job.type == Primitive3D::LineList ? 2 : 1;
      for (int i = 0; i + 1 < n; i += step, ++counts.lines) {
        const Vertex a = vertex(i);
        Line(c, a, vertex(i + 1), a.diffuse);
      }
      break;
    }
    case Primitive3D::TriangleList: {
      const int count = n / 3;
      for (int t = 0; t < count; ++t) {
        const Vertex a = vertex(3 * t), b = vertex(3 * t + 1), d = vertex(3 * t + 2);
        ++counts.triangles;
        // A quad as the batch writes it: (tl, tr, bl) then (br, bl, tr).
        if (t + 1 < count) {
          const Vertex e = vertex(3 * t + 3), f = vertex(3 * t + 4), g = vertex(3 * t + 5);
          if (Same(f, d) && Same(g, b) && Rectangle(c, a, b, d, e, e.diffuse)) {
            ++counts.triangles;
            ++t;
            continue;
          }
        }
        Assembled(c, a, b, d, a.diffuse);
      }
      break;
    }
    case Primitive3D::TriangleStrip:
      for (int t = 0; t + 2 < n; ++t) {
        const Vertex a = vertex(t), b = vertex(t + 1), d = vertex(t + 2);
        ++counts.triangles;
        if (t % 2 == 0 && t + 3 < n && Rectangle(c, a, b, d, vertex(t + 3), b.diffuse)) {
          ++counts.triangles;
          ++t;
          continue;
        }
        // Odd triangles of a strip run the other way round.
        if (t % 2 == 0) {
          Assembled(c, a, b, d, a.diffuse);
        } else {
          Assembled(c, b, a, d, a.diffuse);
        }
      }
      break;
    case Primitive3D::TriangleFan: {
      const Vertex centre = n > 0 ? vertex(0) : Vertex{};
      for (int t = 1; t + 1 < n; ++t, ++counts.triangles)
        Assembled(c, centre, vertex(t), vertex(t + 1), centre.diffuse);
      break;
    }
  }
  return counts;
}

}  // namespace platform::raster3d
