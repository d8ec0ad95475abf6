// The ellipse scans against plain stepping: the positions each moving step
// reaches, in order, and where the scan ends, for round and very flat radii.
#include "platform/shapes/ellipse_scan.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Trace = std::vector<std::tuple<int64_t, int64_t, int>>;

// One step at a time, as the figures' texts give it.
Trace Plain(int64_t rx, int64_t ry) {
  const bool tall = rx < ry;
  int64_t w = rx, h = 0, a = 0, d1 = 3 - 2 * rx, d2 = 3 - 4 * rx;
  // s grows with the square of the ratio of the radii: for 4x2 it is 16 / 2 = 8 and each chance
  // feeds 2, so h rises on every fourth chance. With equal radii s equals the feed and every
  // chance moves.
  const int64_t s = tall ? ry * ry / rx : rx * rx / ry;
  Trace t;
  while (w > 0) {
    int moved = 0;
    // Moves *v only once the feeds in a reach s, and keeps the remainder. The feed is the smaller
    // radius, which is at most s, so one subtraction brings a back below s.
    auto chance = [&](int64_t feed, int64_t* v, int bit) {
      a += feed;
      if (a >= s) {
        a -= s;
        *v += bit == ellipsescan::kW ? -1 : 1;
        moved |= bit;
      }
    };
    if (tall) {
      if (d1 < 0) {
        h += 1;
        moved = ellipsescan::kH;
        d1 += 4 * h + 2;
        d2 += 4 * h;
      } else if (d2 >= 0) {
        chance(rx, &w, ellipsescan::kW);
        d1 -= 4 * w;
        d2 += 2 - 4 * w;
      } else {
        chance(rx, &w, ellipsescan::kW);
        h += 1;
        // Added to the bits, not assigned: the chance above may already have set kW.
        moved |= ellipsescan::kH;
        d1 += 4 * (h - w) + 2;
        d2 += 4 * (h - w) + 2;
      }
    } else {
      if (d1 < 0) {
        // The chance comes first because d1 and d2 take h as it stands after the move.
        chance(ry, &h, ellipsescan::kH);
        d1 += 4 * h + 2;
        d2 += 4 * h;
      } else if (d2 >= 0) {
        w -= 1;
        moved = ellipsescan::kW;
        d1 -= 4 * w;
        d2 += 2 - 4 * w;
      } else {
        w -= 1;
        moved = ellipsescan::kW;
        chance(ry, &h, ellipsescan::kH);
        d1 += 4 * (h - w) + 2;
        d2 += 4 * (h - w) + 2;
      }
    }
    // A chance that falls short changes a, d1 and d2 but no position, so it leaves no entry.
    if (moved != 0) t.emplace_back(w, h, moved);
  }
  return t;
}

// Steps its own copy of the scan until w is 0, leaving out steps that return 0 as Plain does.
template <class Scan>
Trace Run(Scan scan) {
  Trace t;
  while (scan.v.w > 0) {
    int moved = scan.Step();
    if (moved != 0) t.emplace_back(scan.v.w, scan.v.h, moved);
  }
  return t;
}

Trace Scanned(int64_t rx, int64_t ry) {
  // Equal radii go to Wide, matching the strict comparison in Plain.
  return rx < ry ? Run(ellipsescan::Tall(rx, ry)) : Run(ellipsescan::Wide(rx, ry));
}

TEST(EllipseScan, TakesTheStepsOfPlainSteppingInOrder) {
  for (int64_t rx = 1; rx <= 40; ++rx)
    for (int64_t ry = 1; ry <= 40; ++ry) ASSERT_EQ(Scanned(rx, ry), Plain(rx, ry)) << rx << "x" << ry;
  // Here the slow axis waits long: for 600x1 s is 360000 and each chance feeds 1.
  for (auto [rx, ry] : std::vector<std::pair<int64_t, int64_t>>{{600, 1},
                                                                {600, 2},
                                                                {999, 3},
                                                                {500, 7},
                                                                {1, 600},
                                                                {2, 600},
                                                                {3, 999},
                                                                {7, 500},
                                                                {313, 311},
                                                                {311, 313},
                                                                {280, 200},
                                                                {200, 280}})
    ASSERT_EQ(Scanned(rx, ry), Plain(rx, ry)) << rx << "x" << ry;
}

// The flattest figures allowed finish at once: rx = 32768, ry = 1 would take
// over a billion plain steps.
TEST(EllipseScan, FlatFiguresEndPromptly) {
  Trace wide = Scanned(32768, 1);
  ASSERT_FALSE(wide.empty());
  // w reaches 0 only by moving, so the step that ends the scan is also the last entry.
  EXPECT_EQ(std::get<0>(wide.back()), 0);
  EXPECT_EQ(std::get<1>(wide.back()), 1);
  Trace tall = Scanned(2, 46340);
  ASSERT_FALSE(tall.empty());
  EXPECT_EQ(std::get<0>(tall.back()), 0);
  EXPECT_GE(std::get<1>(tall.back()), 46340);
}

}  // namespace
