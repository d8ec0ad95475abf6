// The figures of the ellipse over its integer scans (ellipse_scan.h), walked
// by the software renderer and the 3D half alike: the radii the scans take,
// the outline (every step that moved as four mirrored points, ending with
// the two points the last step reached) and the filled figure (every step
// that reached a new row pair as that pair's spans, ending with the rows the
// last step reached).  The scans take the steps that move nothing in one go,
// so a figure costs about rx + ry steps whatever the ratio of its radii; and
// once both rows of a step lie beyond the clip box every later one does (the
// row offset never shrinks), so a figure stops there: what it would still
// draw lies outside.
#pragma once

#include <cstdint>

#include "platform/shapes/ellipse_scan.h"

namespace ellipsefigure {

// Radii beyond these leave the range the scans are laid out for.
constexpr int64_t kMaxRadius = 46340;
constexpr int64_t kMaxThreshold = int64_t{1} << 30;

// Whether the scans take these radii (both positive): each at most 46340,
// and rx * rx / ry (ry * ry / rx when taller) at most 2^30.
constexpr bool Scannable(int64_t rx, int64_t ry) {
  if (rx < 1 || ry < 1 || rx > kMaxRadius || ry > kMaxRadius) return false;
  return (rx < ry ? ry * ry / rx : rx * rx / ry) <= kMaxThreshold;
}

// The clip box, inclusive (the columns on the right are the caller's).
struct Clip {
  int64_t left, top, bottom;
  bool Beyond(int64_t cy, int64_t h) const { return cy - h < top && cy + h > bottom; }
};

// The rows a filled figure ends with: the upper row the last step reached,
// as the 3D half takes it, or that step's lower row and then its upper row,
// as the software renderer takes them (a flat figure's last step reaches
// both).
enum class FinalRows { Upper, LowerThenUpper };

// plot(x, y) for each point; the scan is left where the figure ended.
template <class Scan, class Plot>
void Outline(Scan& scan, int64_t cx, int64_t cy, const Clip& clip, Plot plot) {
  const ellipsescan::State& s = scan.v;
  plot(cx - s.w, cy);
  plot(cx + s.w, cy);
  int moved = scan.Step();
  while (s.w > 0 && !clip.Beyond(cy, s.h)) {
    if (moved != ellipsescan::kNone) {
      plot(cx - s.w, cy + s.h);
      plot(cx + s.w, cy + s.h);
      plot(cx - s.w, cy - s.h);
      plot(cx + s.w, cy - s.h);
    }
    moved = scan.Step();
  }
  plot(cx + s.w, cy - s.h);
  plot(cx - s.w, cy + s.h);
}

// span(row, left, right) for each row, the lower row of a pair first; a
// span right of nothing in the clip box is left to the caller's clipping.
template <FinalRows kFinal = FinalRows::Upper, class Scan, class Span>
void Filled(Scan& scan, int64_t cx, int64_t cy, const Clip& clip, Span span) {
  const ellipsescan::State& s = scan.v;
  span(cy, cx - s.w, cx + s.w);
  int moved = scan.Step();
  while (s.w > 0 && !clip.Beyond(cy, s.h)) {
    if ((moved & ellipsescan::kH) != 0) {
      span(cy + s.h, cx - s.w, cx + s.w);
      span(cy - s.h, cx - s.w, cx + s.w);
    }
    moved = scan.Step();
  }
  if constexpr (kFinal == FinalRows::LowerThenUpper) span(cy + s.h, cx - s.w, cx + s.w);
  span(cy - s.h, cx - s.w, cx + s.w);
}

// figure(scan) with the scan of the radii's orientation.
template <class Figure>
void WithScan(int64_t rx, int64_t ry, Figure figure) {
  if (rx < ry) {
    ellipsescan::Tall scan(rx, ry);
    figure(scan);
  } else {
    ellipsescan::Wide scan(rx, ry);
    figure(scan);
  }
}

}  // namespace ellipsefigure
