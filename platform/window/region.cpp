// Regions as lists of rectangles: adding, hit tests and bounds.
#include "platform/region.h"

#include <algorithm>

namespace platform {

void Region::addRect(const Rect& r) {
  if (r.empty() || contains(r.left, r.top)) {
    // A rectangle already fully inside a held one adds nothing.
    if (r.empty()) return;
    for (const Rect& h : rects_) {
      if (h.left <= r.left && h.top <= r.top && h.right >= r.right && h.bottom >= r.bottom) return;
    }
  }
  rects_.push_back(r);
}

bool Region::contains(int x, int y) const {
  return std::any_of(rects_.begin(), rects_.end(),
                     [&](const Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
}

Rect Region::bounds() const {
  if (rects_.empty()) return {};
  Rect b = rects_.front();
  for (const Rect& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

}  // namespace platform
