// The integer scans of the ellipse, one per orientation.  Both walk from the
// ends of the horizontal axis outwards from the centre row: the half-width
// W never grows and the row offset H never shrinks.  The tall scan (rx < ry)
// moves H at every row and diagonal step and W only when its accumulator,
// fed with rx, reaches ry * ry / rx; the wide scan moves W at every column
// and diagonal step and H only when its accumulator, fed with ry, reaches
// rx * rx / ry.  Each step reports what it moved.  The state is 64-bit, so
// no radius pair overflows it.
//
// A flat figure spends most of its steps feeding the accumulator without
// moving anything; such a run is taken in one go (its sums in closed form),
// so a scan costs about rx + ry steps whatever the ratio of the radii.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ellipsescan {

enum Moved : int { kNone = 0, kW = 1, kH = 2 };

struct State {
  int64_t w, h, a, d1, d2, s, feed;
};

// How many chances in a row leave the accumulator below the threshold: the
// common counts, none and one, without a division.
inline int64_t IdleChances(const State& v) {
  const int64_t room = v.s - v.a - 1;
  if (room < v.feed) return 0;
  return room < 2 * v.feed ? 1 : room / v.feed;
}

constexpr State Start(int64_t rx, int64_t feed, int64_t threshold) {
  return State{rx, 0, 0, 3 - 2 * rx, 3 - 4 * rx, threshold, feed};
}

struct Tall {
  State v;

  Tall(int64_t rx, int64_t ry) : v(Start(rx, rx, ry * ry / rx)) {}

  [[gnu::always_inline]] int Step() {
    SkipIdleColumnChances();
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

  // Column chances that leave W as it is: each takes 4W from D1 and 4W - 2
  // from D2 and adds the feed to A.
  void SkipIdleColumnChances() {
    if (v.d1 < 0 || v.d2 < 0 || v.w < 1) return;
    // Both decision values allow at least one chance.
    const int64_t idle = IdleChances(v);
    if (idle <= 0) return;
    const int64_t k = idle == 1 ? 1 : std::min({idle, v.d1 / (4 * v.w) + 1, v.d2 / (4 * v.w - 2) + 1});
    v.a += k * v.feed;
    v.d1 -= k * 4 * v.w;
    v.d2 -= k * (4 * v.w - 2);
  }
};

struct Wide {
  State v;

  Wide(int64_t rx, int64_t ry) : v(Start(rx, ry, rx * rx / ry)) {}

  [[gnu::always_inline]] int Step() {
    SkipIdleRowChances();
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

  // Row chances that leave H as it is: each adds 4H + 2 to D1, 4H to D2 and
  // the feed to A.
  void SkipIdleRowChances() {
    if (v.d1 >= 0) return;
    // D1 < 0 allows at least one chance.
    const int64_t idle = IdleChances(v);
    if (idle <= 0) return;
    const int64_t k = idle == 1 ? 1 : std::min(idle, (-v.d1 + 4 * v.h + 1) / (4 * v.h + 2));
    v.a += k * v.feed;
    v.d1 += k * (4 * v.h + 2);
    v.d2 += k * 4 * v.h;
  }
};

}  // namespace ellipsescan
