// Two 16-bit pixels held in one 32-bit word: the pair forms of the packed
// rules that have one, the saturating and halved add and subtract gathered
// by operation with their pair forms, and the walk of a row two pixels at a
// time.  A pair gives what the two single pixels give (the kernel tests
// compare them); the rules' constants are doubled (Doubled, DoubledMasks in
// pixel_layout.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pixel/pixel_layout.h"
#include "platform/pixel/pixel_rules.h"

namespace pixelrule {

// The halved saturating add of a pair (L is 5:6:5 or 5:5:5): the carry out of
// the first pixel's red is kept from reaching the second.
template <class L>
constexpr uint32_t HalfAddPair(uint32_t d, uint32_t x) {
  uint32_t m1 = Doubled(L::sumMask[1]);
  uint32_t h = ((x >> 1) & m1) + ((d >> 1) & m1);
  uint32_t o = h & Doubled(L::halfTop);
  return (L::HalfFill(o) << 1) | ((d | x) & Doubled(L::bottomBits)) | ((h & 0x7FFF7FFFu) << 1);
}

// The halved saturating subtract of a pair.
template <class L>
constexpr uint32_t HalfSubPair(uint32_t d, uint32_t x) {
  uint32_t h = ((d >> 1) | Doubled(L::halfTop)) - ((x >> 1) & Doubled(L::sumMask[1]));
  uint32_t o = h & Doubled(L::halfTop);
  return (L::HalfFill(o) << 1) & (h << 1);
}

// The add and subtract by operation, for rules that exist in both.
struct AddOp {
  static constexpr std::string_view kName = "AddOp";
  template <class L>
  static constexpr uint32_t Sat(const L& lay, uint32_t d, uint32_t x) {
    return SatAdd(lay, d, x);
  }
  template <class L>
  static constexpr uint32_t Halved(const L& lay, uint32_t d, uint32_t x) {
    return HalfAdd(lay, d, x);
  }
  template <class L>
  static constexpr uint32_t HalvedPair(uint32_t d, uint32_t x) {
    return HalfAddPair<L>(d, x);
  }
};

struct SubOp {
  static constexpr std::string_view kName = "SubOp";
  template <class L>
  static constexpr uint32_t Sat(const L& lay, uint32_t d, uint32_t x) {
    return SatSub(lay, d, x);
  }
  template <class L>
  static constexpr uint32_t Halved(const L& lay, uint32_t d, uint32_t x) {
    return HalfSub(lay, d, x);
  }
  template <class L>
  static constexpr uint32_t HalvedPair(uint32_t d, uint32_t x) {
    return HalfSubPair<L>(d, x);
  }
};

}  // namespace pixelrule

namespace pixelpairs {

// Pixels 0 .. count - 1 of a row of 16-bit pixels: one(i) for a single pixel
// first when the row does not start on a 4-byte boundary (`lead`), then
// pair(i) for pixels i and i + 1, then one(i) for a pixel left over.
template <class One, class Pair>
inline void WalkRow(bool lead, int count, One one, Pair pair) {
  int i = 0;
  if (lead && count > 0) {
    one(0);
    i = 1;
  }
  for (; i + 1 < count; i += 2) pair(i);
  if (i < count) one(i);
}

inline bool LeadsWithOne(const void* row) { return (reinterpret_cast<uintptr_t>(row) & 3u) != 0; }

}  // namespace pixelpairs
