// The pixels a drawing lit on a black surface, read and then cleared, so
// that a test can compare what two drawings lit.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

#include "platform/surface.h"

namespace testsupport {

using LitPixels = std::set<std::pair<int, int>>;

// The (x, y) of every pixel whose bits under `mask` are not 0; the surface
// is filled with 0 afterwards.
inline LitPixels TakeLitPixels(platform::Surface* s, uint32_t mask = 0xFFFFFFFFu) {
  LitPixels out;
  const int bytes = s->format().bytesPerPixel();
  for (int y = 0; y < s->height(); ++y) {
    for (int x = 0; x < s->width(); ++x) {
      uint32_t v = 0;
      std::memcpy(&v, s->rowPointer(y) + static_cast<size_t>(x) * bytes, static_cast<size_t>(bytes));
      if ((v & mask) != 0) out.emplace(x, y);
    }
  }
  s->fill(nullptr, 0);
  return out;
}

}  // namespace testsupport
