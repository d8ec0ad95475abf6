// Helpers for the tests of the software pixel rules and kernels: the multiply
// table as the renderer fills it, a seeded generator of pixel values and
// blend parameters, per-channel access to pixels of a layout, and whether a
// rule's loops are those of each vector width.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/pixel/kernel_table.h"

namespace testsupport {

// 256 x 256 entries, [i][j] = (i * j) >> 8, filled by a running sum per row.
inline const std::vector<int32_t>& MultiplyTable() {
  static const std::vector<int32_t> table = [] {
    std::vector<int32_t> t(256 * 256);
    for (int i = 0; i < 256; ++i) {
      int sum = 0;
      for (int j = 0; j < 256; ++j) {
        t[static_cast<size_t>(i) * 256 + static_cast<size_t>(j)] = sum >> 8;
        sum += i;
      }
    }
    return t;
  }();
  return table;
}

// Random pixel values biased towards the edges of the channels (all zeros,
// all ones) where the guard-bit arithmetic is most fragile.
class PixelSource {
 public:
  explicit PixelSource(uint32_t seed) : rng_(seed) {}
  uint32_t Next(uint32_t bits) {
    uint32_t v = static_cast<uint32_t>(rng_());
    switch (rng_() % 8) {
      case 0:
        v = 0;
        break;
      case 1:
        v = 0xFFFFFFFFu;
        break;
      case 2:
        v |= 0x80808080u;  // high halves of the channels
        break;
      default:
        break;
    }
    return bits >= 32 ? v : v & ((1u << bits) - 1u);
  }
  uint8_t NextAlpha() {
    switch (rng_() % 4) {
      case 0:
        return 0;
      case 1:
        return 255;
      default:
        return static_cast<uint8_t>(rng_());
    }
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  // A blend parameter of which every class of `classes` holds (often 128).
  int ParamIn(uint8_t classes) {
    for (;;) {
      int p = Below(4) == 0 ? 128 : static_cast<int>(Below(256));
      if ((kerneltable::ParamClassesOf(p) & classes) == classes) return p;
    }
  }

 private:
  std::mt19937 rng_;
};

// Whether one entry point of a rule's loops at the three vector widths (16,
// 32, 64 bytes) is either the same at all three (a loop without vectors) or
// a loop of its own at each: a width never borrows a narrower width's loop.
template <class Fn>
bool OwnLoopAtEachWidth(Fn at16, Fn at32, Fn at64) {
  return (at16 == at32 && at32 == at64) || (at16 != at32 && at32 != at64 && at16 != at64);
}

}  // namespace testsupport
