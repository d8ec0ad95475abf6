// The pixels both triangles of a free quad draw: the shared diagonal, and
// more where the quad folds over itself.  Every other pixel of a quad is
// written once, just after its background is read, so the background can be
// read in place; a blend that must see the background as it was before the
// quad keeps the shared pixels' values aside before the first triangle, and
// the second triangle reads them there instead of the first one's writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/engine_types.h"
#include "engine/graphics/software/raster_triangle.h"
#include "engine/graphics/software/triangle_walk.h"

class SharedPixels {
 public:
  // The pixels of `area` that the walks of both triangles visit, for pixels
  // of `bytes` bytes.
  SharedPixels(const TriangleSetup& first, const TriangleSetup& second, const Rect& area, int bytes);

  bool Empty() const { return values_.empty(); }

  // Keeps the current values of the shared pixels.
  void Keep(const ReadRows& rows);

  // Calls part(x, count, read) for the pieces of the span of `count` pixels
  // from (x, y) (a row of `area`): `read` is where the piece's background is
  // read, in `rows` or among the kept values.
  template <class Part>
  void Split(int y, int x, int count, const ReadRows& rows, Part&& part) const {
    const size_t r = static_cast<size_t>(y - area_.top);
    const int left = left_[r] > x ? left_[r] : x;
    const int right = right_[r] < x + count ? right_[r] : x + count;
    if (left >= right) {
      part(x, count, rows.At(x, y, bytes_));
      return;
    }
    if (left > x) part(x, left - x, rows.At(x, y, bytes_));
    part(left, right - left, values_.data() + (at_[r] + static_cast<size_t>(left - left_[r])) * bytes_);
    if (x + count > right) part(right, x + count - right, rows.At(right, y, bytes_));
  }

 private:
  Rect area_;
  size_t bytes_;
  std::vector<int> left_, right_;  // per row of the area: pixels left_ .. right_ - 1 are shared
  std::vector<size_t> at_;         // per row: its first kept value, in pixels
  std::vector<uint8_t> values_;
};
