// A region: a set of pixels described by rectangles, used for window shapes.
#pragma once

#include <vector>

#include "platform/geometry.h"

namespace platform {

class Region {
 public:
  Region() = default;
  explicit Region(const Rect& r) { addRect(r); }

  // Adds the pixels of `r` (an empty rectangle adds nothing).
  void addRect(const Rect& r);
  bool empty() const { return rects_.empty(); }
  bool contains(int x, int y) const;
  const std::vector<Rect>& rects() const { return rects_; }
  Rect bounds() const;

 private:
  std::vector<Rect> rects_;
};

}  // namespace platform
