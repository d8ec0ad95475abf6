// The packed single-pixel rules against their per-channel descriptions, on
// random pixels of every layout: saturating add and subtract with guard bits,
// the halved add and subtract, the sixteen-level sums, the wrap-around lerp
// and the multiply.
#include "platform/pixel/pixel_rules.h"

#include <gtest/gtest.h>

#include <array>

#include "support/pixel_rule_support.h"

namespace {

using testsupport::PixelSource;

// Channels in the order blue, green, red (lowest first).
template <class L>
std::array<uint32_t, 3> Split(const L& lay, uint32_t v) {
  return {lay.blue.Get(v), lay.green.Get(v), lay.red.Get(v)};
}

template <class L>
std::array<const ChannelField*, 3> Fields(const L& lay) {
  return {&lay.blue, &lay.green, &lay.red};
}

template <class L>
uint32_t Join(const L& lay, const std::array<uint32_t, 3>& c) {
  return lay.blue.Put(c[0]) | lay.green.Put(c[1]) | lay.red.Put(c[2]);
}

template <class L>
uint32_t ChannelBits(const L& lay) {
  return lay.red.mask | lay.green.mask | lay.blue.mask;
}

Generic16Layout Layout444() { return MakeGeneric16Layout(0x0F00, 0x00F0, 0x000F); }

// Blue on top, red at the bottom: the channels in another order than 5:6:5.
Generic16Layout LayoutBgr565() { return MakeGeneric16Layout(0x001F, 0x07E0, 0xF800); }

// Per channel max(d - x', 0), x' being x without the lowest bits of green and
// red (where those bits are guard positions).
template <class L>
void CheckSatSub(const L& lay, int bits) {
  PixelSource src(7);
  for (int i = 0; i < 20000; ++i) {
    uint32_t d = src.Next(bits), x = src.Next(bits);
    auto dc = Split(lay, d), xc = Split(lay, x & lay.lowMask);
    std::array<uint32_t, 3> want{};
    for (int c = 0; c < 3; ++c) want[c] = dc[c] >= xc[c] ? dc[c] - xc[c] : 0;
    ASSERT_EQ(pixelrule::SatSub(lay, d, x), Join(lay, want)) << std::hex << d << " - " << x;
  }
  // Subtracting nothing keeps the pixel's channels; black stays black.
  for (int i = 0; i < 1000; ++i) {
    uint32_t v = src.Next(bits);
    ASSERT_EQ(pixelrule::SatSub(lay, v, 0), v & ChannelBits(lay));
    ASSERT_EQ(pixelrule::SatSub(lay, 0, v), 0u);
  }
}

TEST(PixelRules, SaturatingSubtractClampsEachChannelAndLeaksNothing) {
  CheckSatSub(Rgb565Layout{}, 16);
  CheckSatSub(Rgb555Layout{}, 16);
  CheckSatSub(Rgb888Layout{}, 32);
  CheckSatSub(Layout444(), 16);
  CheckSatSub(LayoutBgr565(), 16);
}

// The average is the mean of every channel, rounded down; the bits outside
// the channels are the bits both pixels share.
template <class L>
void CheckAverage(const L& lay, int bits) {
  PixelSource src(5);
  for (int i = 0; i < 20000; ++i) {
    uint32_t d = src.Next(bits), x = src.Next(bits);
    auto dc = Split(lay, d), xc = Split(lay, x);
    std::array<uint32_t, 3> want{};
    for (int c = 0; c < 3; ++c) want[c] = (dc[c] + xc[c]) >> 1;
    uint32_t outside = d & x & ~ChannelBits(lay);
    ASSERT_EQ(pixelrule::Average(lay, d, x), Join(lay, want) | outside) << std::hex << d << " ~ " << x;
  }
}

TEST(PixelRules, AverageIsTheExactMeanOfEachChannel) {
  CheckAverage(Rgb565Layout{}, 16);
  CheckAverage(Rgb555Layout{}, 16);
  CheckAverage(Rgb888Layout{}, 32);
}

// Blue is added whole; green and red add their upper bits and get as lowest
// bit the OR of both lowest bits, of the carry out of the channel below and
// (except 5:6:5 green, whose fill is five bits) of their own overflow.  A
// channel that overflows is all ones above its lowest bit.
template <class L>
void CheckSatAdd(const L& lay, int bits, bool greenFillsLowBit) {
  PixelSource src(11);
  auto fields = Fields(lay);
  for (int i = 0; i < 20000; ++i) {
    uint32_t d = src.Next(bits), x = src.Next(bits);
    auto dc = Split(lay, d), xc = Split(lay, x);
    std::array<uint32_t, 3> want{};
    uint32_t carry = 0;
    for (int c = 0; c < 3; ++c) {
      uint32_t max = fields[c]->max;
      if (c == 0) {
        uint32_t sum = dc[0] + xc[0];
        want[0] = sum > max ? max : sum;
        carry = sum > max;
        continue;
      }
      uint32_t upper = (dc[c] >> 1) + (xc[c] >> 1);
      bool over = upper > (max >> 1);
      uint32_t low = ((dc[c] | xc[c]) & 1) | carry | (over && (c != 1 || greenFillsLowBit) ? 1 : 0);
      want[c] = (over ? (max & ~1u) : upper << 1) | low;
      carry = over;
    }
    uint32_t above = carry ? fields[2]->mask + (1u << fields[2]->shift) : 0;  // red's carry out
    ASSERT_EQ(pixelrule::SatAdd(lay, d, x), Join(lay, want) | above) << std::hex << d << " + " << x;
  }
}

TEST(PixelRules, SaturatingAddMatchesItsChannelDescription) {
  CheckSatAdd(Rgb565Layout{}, 16, false);
  CheckSatAdd(Rgb555Layout{}, 16, true);
  CheckSatAdd(Rgb888Layout{}, 32, true);
}

// Halved add: (d >> 1) + (x >> 1) per channel, doubled, with both lowest bits
// OR-ed in; an overflowing channel becomes its maximum without the lowest bit
// (plus the OR) and carries into the lowest bit of the channel above.
// Halved subtract: 2 * ((d >> 1) - (x >> 1)), or 0.
template <class L>
void CheckHalved(const L& lay, int bits) {
  PixelSource src(13);
  auto fields = Fields(lay);
  for (int i = 0; i < 20000; ++i) {
    uint32_t d = src.Next(bits), x = src.Next(bits);
    auto dc = Split(lay, d), xc = Split(lay, x);
    std::array<uint32_t, 3> add{}, sub{};
    uint32_t carry = 0;
    for (int c = 0; c < 3; ++c) {
      uint32_t max = fields[c]->max;
      uint32_t half = (dc[c] >> 1) + (xc[c] >> 1);
      bool over = half > (max >> 1);
      add[c] = (over ? (max & ~1u) : half << 1) | ((dc[c] | xc[c]) & 1) | carry;
      carry = over;
      sub[c] = (dc[c] >> 1) >= (xc[c] >> 1) ? 2 * ((dc[c] >> 1) - (xc[c] >> 1)) : 0;
    }
    uint32_t pixel = bits == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    uint32_t above = carry ? (fields[2]->mask + (1u << fields[2]->shift)) & ~fields[2]->mask : 0;
    ASSERT_EQ(pixelrule::HalfAdd(lay, d, x) & pixel, (Join(lay, add) | above) & pixel) << std::hex << d << " " << x;
    ASSERT_EQ(pixelrule::HalfSub(lay, d, x) & pixel, Join(lay, sub)) << std::hex << d << " " << x;
  }
  // White plus white stays white; white minus white is black.
  uint32_t white = ChannelBits(lay);
  EXPECT_EQ(pixelrule::HalfAdd(lay, white, white) & white, white);
  EXPECT_EQ(pixelrule::HalfSub(lay, white, white), 0u);
}

TEST(PixelRules, HalvedAddAndSubtractMatchTheirChannelDescriptions) {
  CheckHalved(Rgb565Layout{}, 16);
  CheckHalved(Rgb555Layout{}, 16);
  CheckHalved(Rgb888Layout{}, 32);
}

// F(v, k): the sum over the set bits of k (16, 8, 4, 2, 1) of v >> j per
// channel, each term truncated; with a weight per channel, each its own.
template <class L>
void CheckShiftSums(const L& lay, int bits) {
  PixelSource src(17);
  auto fields = Fields(lay);
  auto sum = [](uint32_t v, int k) {
    uint32_t s = 0;
    for (int j = 0; j < 5; ++j) {
      if (k & (16 >> j)) s += v >> j;
    }
    return s;
  };
  for (int i = 0; i < 4000; ++i) {
    uint32_t v = src.Next(bits);
    int k = 1 + static_cast<int>(src.Below(16));
    std::array<int, 3> kc{static_cast<int>(src.Below(17)), static_cast<int>(src.Below(17)),
                          static_cast<int>(src.Below(17))};
    auto vc = Split(lay, v);
    std::array<uint32_t, 3> one{}, each{};
    for (int c = 0; c < 3; ++c) {
      one[c] = sum(vc[c], k);
      each[c] = sum(vc[c], kc[c]);
      ASSERT_LE(one[c], fields[c]->max);
    }
    ASSERT_EQ(pixelrule::ShiftSum(v, MakeShiftSumMasks(lay, k)), Join(lay, one));
    ASSERT_EQ(pixelrule::ShiftSum(v, MakeChannelShiftSumMasks(lay, kc[2], kc[1], kc[0])), Join(lay, each));
  }
}

TEST(PixelRules, SixteenLevelSumsAreChannelWise) {
  CheckShiftSums(Rgb565Layout{}, 16);
  CheckShiftSums(Rgb555Layout{}, 16);
  CheckShiftSums(Rgb888Layout{}, 32);
}

// On 32-bit pixels each channel's truncation also sees the destination
// channel below it: blue d + (x - d) a / 256, green d + ((x - d) a + d_blue) /
// 256, red d + ((x - d) a + d_green) / 256, each floored, modulo 256.
TEST(PixelRules, LerpTruncatesWithTheDestinationBitsBelow) {
  PixelSource src(19);
  auto floordiv = [](int n) { return n >= 0 ? n / 256 : -((-n + 255) / 256); };
  for (int i = 0; i < 20000; ++i) {
    uint32_t d = src.Next(32), x = src.Next(32), a = src.Below(256);
    int db = d & 0xFF, dg = (d >> 8) & 0xFF, dr = (d >> 16) & 0xFF;
    int xb = x & 0xFF, xg = (x >> 8) & 0xFF, xr = (x >> 16) & 0xFF;
    int ia = static_cast<int>(a);
    uint32_t b = static_cast<uint32_t>(db + floordiv((xb - db) * ia)) & 0xFF;
    uint32_t g = static_cast<uint32_t>(dg + floordiv((xg - dg) * ia + db)) & 0xFF;
    uint32_t r = static_cast<uint32_t>(dr + floordiv((xr - dr) * ia + dg)) & 0xFF;
    ASSERT_EQ(pixelrule::Lerp(Rgb888Layout{}, d, x, a), (r << 16) | (g << 8) | b) << std::hex << d << " " << x;
  }
}

TEST(PixelRules, MultiplyByWhiteKeepsAndByBlackClears) {
  PixelSource src(23);
  Generic16Layout g = Layout444();
  for (int i = 0; i < 1000; ++i) {
    uint32_t v16 = src.Next(16), v32 = src.Next(32);
    EXPECT_EQ(pixelrule::Mul(Rgb565Layout{}, 0xFFFF, v16), v16);
    EXPECT_EQ(pixelrule::Mul(Rgb555Layout{}, 0x7FFF, v16), v16 & 0x7FFF);
    EXPECT_EQ(pixelrule::Mul(Rgb888Layout{}, 0xFFFFFF, v32), v32 & 0xFFFFFF);
    EXPECT_EQ(pixelrule::Mul(g, 0x0FFF, v16), v16 & 0x0FFF);
    EXPECT_EQ(pixelrule::Mul(Rgb565Layout{}, 0, v16), 0u);
  }
}

}  // namespace
