// The circle's integer stepping and the walks over it.  One octant is
// stepped from the top of the circle (dx = 0, dy = r) towards the diagonal
// and mirrored eight ways: the outline as points, the filled circle as rows.
//
// At the top of step dx the decision value is
//   d = 2 (dx + 1)^2 + dy^2 + (dy - 1)^2 - 2 r^2,
// and dy moves down by one after the step when d >= 0.  So long as the
// octant stays two or more pixels above its diagonal, dy at step k is the
// largest y with 2 k^2 + y^2 + (y - 1)^2 < 2 r^2, which gives the state of
// any such step in closed form.  The walks begin at the first step that can
// reach the clip box, pass over the runs of steps that draw nothing there,
// and stop once no later step can reach it: a circle costs about as many
// steps as the clip box has rows and columns, whatever its radius and
// wherever its centre.  The arithmetic is 64-bit, with 128-bit squares, for
// any int centre and radius.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace circlewalk {

using Wide = __int128;

// The clip box, edges included.
struct Box {
  int64_t left, top, right, bottom;
};

// The distances from a centre coordinate to the rows (or columns) lo..hi:
// every distance from `nearest` to `farthest` is taken by one of them.  An
// empty range gives nearest > farthest.
struct Distances {
  int64_t nearest, farthest;
};

inline Distances DistancesTo(int64_t centre, int64_t lo, int64_t hi) {
  if (lo > hi) return {1, 0};
  const int64_t nearest = centre < lo ? lo - centre : centre > hi ? centre - hi : 0;
  return {nearest, std::max(hi - centre, centre - lo)};
}

// floor(sqrt(v)), v >= 0.
inline int64_t FloorSqrt(Wide v) {
  auto n = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
  while (n > 0 && Wide{n} * n > v) --n;
  while (Wide{n + 1} * (n + 1) <= v) ++n;
  return n;
}

// The smallest n >= 0 with n * n >= v.
inline int64_t CeilSqrt(Wide v) {
  if (v <= 0) return 0;
  const int64_t n = FloorSqrt(v);
  return Wide{n} * n == v ? n : n + 1;
}

// The stepping state at the top of step dx.
struct Octant {
  int64_t r, dx, dy, d;

  void Next() {
    if (d >= 0) {
      dy -= 1;
      d -= 4 * dy;
    }
    d += 4 * dx + 6;
    dx += 1;
  }
};

// Step 0: the axis points or the centre row.  It moves dy down (the caps at
// dy = r are drawn) when d >= 0.
inline Octant Start(int64_t r) { return {r, 0, r, 3 - 2 * r}; }

// The last step whose state the closed form gives: the largest k with
// 2 k^2 + k < r^2 (its dy is then at least k + 1); 0 below radius 2.
inline int64_t LastExactStep(int64_t r) {
  if (r < 2) return 0;
  const Wide rr = Wide{r} * r;
  auto below = [&](int64_t k) { return 2 * Wide{k} * k + k < rr; };
  auto k = static_cast<int64_t>(static_cast<double>(r) / std::sqrt(2.0));
  while (k > 0 && !below(k)) --k;
  while (below(k + 1)) ++k;
  return k;
}

// The state at step k, 1 <= k <= LastExactStep(r).
inline Octant At(int64_t r, int64_t k) {
  const Wide rr = Wide{r} * r;
  // (2 dy - 1)^2 <= 4 (r^2 - k^2) - 3.
  const int64_t dy = (FloorSqrt(4 * (rr - Wide{k} * k) - 3) + 1) / 2;
  const Wide d = 2 * Wide{k + 1} * (k + 1) + Wide{dy} * dy + Wide{dy - 1} * (dy - 1) - 2 * rr;
  return {r, k, dy, static_cast<int64_t>(d)};
}

// The first step whose dy is at most `h` (h >= 0), as the closed form has
// it: the smallest k with k^2 >= r^2 - h^2 - h.
inline int64_t FirstStepReaching(int64_t r, int64_t h) { return CeilSqrt(Wide{r} * r - Wide{h} * h - h); }

// Moves the state on to step k, when k lies ahead and the closed form holds
// there (else as far as it holds); false when it did not move.
inline bool Advance(Octant* o, int64_t k) {
  k = std::min(k, LastExactStep(o->r));
  if (k <= o->dx) return false;
  *o = At(o->r, k);
  return true;
}

// The outline's points, in order: point(x, y) for each, repeated points
// included.  Only the points inside `clip` matter to the caller; others may
// be left out.
template <class Point>
void WalkOutline(const Box& clip, int64_t x, int64_t y, int64_t r, Point point) {
  point(x - r, y);
  point(x + r, y);
  point(x, y + r);
  point(x, y - r);
  // Points (x +- dy, y +- dx) reach the box only while dx is a row distance
  // and dy a column distance, (x +- dx, y +- dy) the other way round; dy
  // never grows and dx < dy.
  const Distances rows = DistancesTo(y, clip.top, clip.bottom), columns = DistancesTo(x, clip.left, clip.right);
  const int64_t lastDx = std::min(rows.farthest, columns.farthest);
  const int64_t lowestDy = std::max(rows.nearest, columns.nearest);
  Octant o = Start(r);
  o.Next();
  Advance(&o, std::min(rows.nearest, columns.nearest));
  for (; o.dy >= o.dx && o.dx <= lastDx && o.dy >= lowestDy; o.Next()) {
    point(x - o.dy, y + o.dx);
    point(x + o.dy, y + o.dx);
    point(x - o.dy, y - o.dx);
    point(x + o.dy, y - o.dx);
    point(x - o.dx, y + o.dy);
    point(x + o.dx, y + o.dy);
    point(x - o.dx, y - o.dy);
    point(x + o.dx, y - o.dy);
  }
}

// The filled circle's rows, in order: span(row, x1, x2) for each, columns
// x1..x2.  A row may come more than once (the first span of a row is its
// span).  Only the spans on rows inside `clip` matter to the caller; others
// may be left out.
template <class Span>
void WalkFilled(const Box& clip, int64_t x, int64_t y, int64_t r, Span span) {
  span(y, x - r, x + r);
  Octant o = Start(r);
  if (o.d >= 0) {
    span(y + r, x, x);
    span(y - r, x, x);
  }
  o.Next();
  // The wide rows y +- dx reach the box while dx is a row distance, the cap
  // rows y +- dy while dy is; dy never grows and dx < dy.
  const Distances rows = DistancesTo(y, clip.top, clip.bottom);
  Advance(&o, std::min(rows.nearest, FirstStepReaching(r, rows.farthest)));
  while (o.dy >= o.dx && o.dx <= rows.farthest && o.dy >= rows.nearest) {
    // Before the wide rows reach the box, a step that keeps dy draws
    // nothing there: go on to the step that moves dy (its cap rows).
    if (o.dx < rows.nearest && o.d < 0 && Advance(&o, std::min(rows.nearest, FirstStepReaching(r, o.dy - 1) - 1))) {
      continue;
    }
    span(y + o.dx, x - o.dy, x + o.dy);
    span(y - o.dx, x - o.dy, x + o.dy);
    if (o.d >= 0) {
      span(y + o.dy, x - o.dx, x + o.dx);
      span(y - o.dy, x - o.dx, x + o.dx);
    }
    o.Next();
  }
}

}  // namespace circlewalk
