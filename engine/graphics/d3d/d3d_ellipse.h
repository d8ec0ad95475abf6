// The two figures of the Direct3D half's ellipse over the integer scans it
// shares with the software renderer: the outline takes every step that
// moved as four mirrored points and ends with the two points the last step
// reached; the filled figure takes every step that reached a new row pair
// as that pair's spans (unless the figure's right end lies left of the clip
// box) and ends with the upper row the last step reached.  The scans take
// the steps that move nothing in one go, so a figure costs about rx + ry
// steps whatever the ratio of its radii; and once both rows of a step lie
// beyond the clip box every later one does (the row offset never shrinks),
// so the figure stops there: what it would still draw lies outside.
#pragma once

#include <cstdint>

#include "engine/graphics/software/ellipse_scan.h"

namespace d3dellipse {

// The radii the scans are laid out for, those the software renderer takes:
// each at most 46340, and rx * rx / ry (ry * ry / rx when taller) at most
// 2^30.
constexpr bool Scannable(int64_t rx, int64_t ry) {
  if (rx < 1 || ry < 1 || rx > 46340 || ry > 46340) return false;
  return (rx < ry ? ry * ry / rx : rx * rx / ry) <= (int64_t{1} << 30);
}

// The clip box, inclusive.
struct Clip {
  int64_t left, top, bottom;
  bool Beyond(int64_t cy, int64_t h) const { return cy - h < top && cy + h > bottom; }
};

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

// span(row, left, right) for each row.
template <class Scan, class Span>
void Filled(Scan& scan, int64_t cx, int64_t cy, const Clip& clip, Span span) {
  const ellipsescan::State& s = scan.v;
  span(cy, cx - s.w, cx + s.w);
  int moved = scan.Step();
  while (s.w > 0 && !clip.Beyond(cy, s.h)) {
    if ((moved & ellipsescan::kH) != 0 && cx + s.w >= clip.left) {
      span(cy + s.h, cx - s.w, cx + s.w);
      span(cy - s.h, cx - s.w, cx + s.w);
    }
    moved = scan.Step();
  }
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

}  // namespace d3dellipse
