// The integer scans of the ellipse, one per orientation.  Both walk from the
// ends of the horizontal axis outwards from the centre row: the half-width
// W never grows and the row offset H never shrinks.  The tall scan (rx < ry)
// moves H at every row and diagonal step and W only when its accumulator,
// fed with rx, reaches ry * ry / rx; the wide scan moves W at every column
// and diagonal step and H only when its accumulator, fed with ry, reaches
// rx * rx / ry.  Each step reports what it moved.  The state is 64-bit, so
// no radius pair overflows it.
#pragma once

#include <cstdint>

namespace ellipsescan {

enum Moved : int { kNone = 0, kW = 1, kH = 2 };

struct State {
  int64_t w, h, a, d1, d2, s, feed;
};

constexpr State Start(int64_t rx, int64_t feed, int64_t threshold) {
  return State{rx, 0, 0, 3 - 2 * rx, 3 - 4 * rx, threshold, feed};
}

struct Tall {
  State v;

  Tall(int64_t rx, int64_t ry) : v(Start(rx, rx, ry * ry / rx)) {}

  int Step() {
    if (v.d1 < 0) {
      v.h += 1;
      v.d1 += 4 * v.h + 2;
      v.d2 += 4 * v.h;
      return kH;
    }
    int moved = ColumnChance();
    if (v.d2 >= 0) {
      v.d1 -= 4 * v.w;
      v.d2 += 2 - 4 * v.w;
      return moved;
    }
    v.h += 1;
    v.d1 += 4 * (v.h - v.w) + 2;
    v.d2 += 4 * (v.h - v.w) + 2;
    return moved | kH;
  }

 private:
  int ColumnChance() {
    v.a += v.feed;
    if (v.a < v.s) return kNone;
    v.a -= v.s;
    v.w -= 1;
    return kW;
  }
};

struct Wide {
  State v;

  Wide(int64_t rx, int64_t ry) : v(Start(rx, ry, rx * rx / ry)) {}

  int Step() {
    if (v.d1 < 0) {
      int moved = RowChance();
      v.d1 += 4 * v.h + 2;
      v.d2 += 4 * v.h;
      return moved;
    }
    v.w -= 1;
    if (v.d2 >= 0) {
      v.d1 -= 4 * v.w;
      v.d2 += 2 - 4 * v.w;
      return kW;
    }
    int moved = kW | RowChance();
    v.d1 += 4 * (v.h - v.w) + 2;
    v.d2 += 4 * (v.h - v.w) + 2;
    return moved;
  }

 private:
  int RowChance() {
    v.a += v.feed;
    if (v.a < v.s) return kNone;
    v.a -= v.s;
    v.h += 1;
    return kH;
  }
};

}  // namespace ellipsescan
