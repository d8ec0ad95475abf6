// The shared pixels of a free quad's two triangles.
#include "engine/graphics/software/quad_shared_pixels.h"

#include <algorithm>
#include <cstring>

SharedPixels::SharedPixels(const TriangleSetup& first, const TriangleSetup& second, const Rect& area, int bytes)
    : area_(area), bytes_(static_cast<size_t>(bytes)) {
  const size_t rows = area.bottom > area.top ? static_cast<size_t>(area.bottom - area.top) : 0;
  // A row the first triangle never visits keeps 0 and 0 here. The second walk then gets a left of
  // at least 0 and a right of at most 0, so such a row can't count as shared.
  std::vector<int> firstLeft(rows, 0), firstRight(rows, 0);
  WalkTriangle(first, area, [&](int y, int x, int count) {
    firstLeft[static_cast<size_t>(y - area.top)] = x;
    firstRight[static_cast<size_t>(y - area.top)] = x + count;
  });
  left_.assign(rows, 0);
  right_.assign(rows, 0);
  WalkTriangle(second, area, [&](int y, int x, int count) {
    const size_t r = static_cast<size_t>(y - area.top);
    const int left = std::max(firstLeft[r], x), right = std::min(firstRight[r], x + count);
    if (left < right) {
      left_[r] = left;
      right_[r] = right;
    }
  });
  at_.assign(rows, 0);
  size_t kept = 0;
  for (size_t r = 0; r < rows; ++r) {
    // Offsets count pixels, not bytes, and an unshared row adds nothing: shared widths 3, 0, 2
    // give offsets 0, 3, 3 and five kept pixels.
    at_[r] = kept;
    kept += static_cast<size_t>(right_[r] - left_[r]);
  }
  values_.resize(kept * bytes_);
}

void SharedPixels::Keep(const ReadRows& rows) {
  for (size_t r = 0; r < left_.size(); ++r) {
    if (right_[r] <= left_[r]) continue;
    const int y = area_.top + static_cast<int>(r);
    // Rows are packed without the surface's pitch between them, which is the layout Split indexes
    // through at_.
    std::memcpy(values_.data() + at_[r] * bytes_, rows.At(left_[r], y, static_cast<int>(bytes_)),
                static_cast<size_t>(right_[r] - left_[r]) * bytes_);
  }
}
