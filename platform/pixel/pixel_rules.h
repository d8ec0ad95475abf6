// The per-pixel rules of the software renderers, one pixel at a time, for
// every layout of pixel_layout.h.  These single-pixel forms are the
// reference: the image and flat-colour loops are built from them, and every
// faster loop (pixel pairs, SSE2) must give exactly their values.
//
// Values are whole pixels held in 32 bits; a 16-bit result is stored as its
// low 16 bits.  `MulRow` is one row of the renderer's multiply table (entry v
// of row i is (i * v) >> 8); channel values index it at their own width.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "platform/pixel/pixel_layout.h"

using MulRow = const int32_t*;

namespace pixelrule {

// A channel value as a table index: never outside its 256-entry row.
constexpr uint32_t Index(const ChannelField& c, uint32_t v) { return c.Get(v) & 0xFFu; }
constexpr uint32_t Row(MulRow row, uint32_t index) { return static_cast<uint32_t>(row[index]); }

template <class L>
constexpr uint32_t Pack(const L& lay, uint32_t r, uint32_t g, uint32_t b) {
  return (r << lay.red.shift) | (g << lay.green.shift) | (b << lay.blue.shift);
}

// Each channel value v replaced by its row's entry: the modulated texel (rows
// of the three modulation bytes) and the table source term (one row thrice).
template <class L>
constexpr uint32_t TableChannels(const L& lay, uint32_t x, MulRow r, MulRow g, MulRow b) {
  return Pack(lay, Row(r, Index(lay.red, x)), Row(g, Index(lay.green, x)), Row(b, Index(lay.blue, x)));
}

// Per channel mask m: (d + (((x & m) - (d & m)) * a >> 8)) & m, with 32-bit
// wrap-around: each channel's truncation also sees the destination bits below
// it.
template <class L>
constexpr uint32_t Lerp(const L& lay, uint32_t d, uint32_t x, uint32_t a) {
  uint32_t out = 0;
  for (uint32_t m : {lay.red.mask, lay.green.mask, lay.blue.mask}) out |= (d + ((((x & m) - (d & m)) * a) >> 8)) & m;
  return out;
}

// Per channel d + floor((x - d) * a / 256).
template <class L>
constexpr uint32_t ExactLerp(const L& lay, uint32_t d, uint32_t x, uint32_t a) {
  auto one = [&](const ChannelField& c) {
    int dc = static_cast<int>(c.Get(d));
    int t = (static_cast<int>(c.Get(x)) - dc) * static_cast<int>(a);
    return static_cast<uint32_t>(dc + (t >> 8));
  };
  return Pack(lay, one(lay.red), one(lay.green), one(lay.blue));
}

// Per channel (x * a + d * (255 - a)) >> 8.
template <class L>
constexpr uint32_t Mix(const L& lay, uint32_t x, uint32_t a, uint32_t d) {
  auto one = [&](const ChannelField& c) { return (c.Get(x) * a + c.Get(d) * (255 - a)) >> 8; };
  return Pack(lay, one(lay.red), one(lay.green), one(lay.blue));
}

// Per channel rowP[x] + rowQ[d], each product truncated by itself.
template <class L>
constexpr uint32_t TableMix(const L& lay, uint32_t x, MulRow rowP, uint32_t d, MulRow rowQ) {
  auto one = [&](const ChannelField& c) { return Row(rowP, Index(c, x)) + Row(rowQ, Index(c, d)); };
  return Pack(lay, one(lay.red), one(lay.green), one(lay.blue));
}

// Per channel (x * a) >> 8.
template <class L>
constexpr uint32_t Scale(const L& lay, uint32_t x, uint32_t a) {
  auto one = [&](const ChannelField& c) { return (c.Get(x) * a) >> 8; };
  return Pack(lay, one(lay.red), one(lay.green), one(lay.blue));
}

// The sixteen-level sum: x * k / 16 per channel, each term truncated.
constexpr uint32_t ShiftSum(uint32_t x, const ShiftSumMasks& s) {
  return (x & s.m[0]) + ((x >> 1) & s.m[1]) + ((x >> 2) & s.m[2]) + ((x >> 3) & s.m[3]) + ((x >> 4) & s.m[4]);
}

template <class L>
constexpr uint32_t Half(const L& lay, uint32_t x, uint32_t d) {
  return ((x >> 1) & lay.sumMask[1]) + ((d >> 1) & lay.sumMask[1]);
}

// The exact average: floor((d + x) / 2) per channel, without a carry between
// channels; bits outside the channels are those of d AND x.
template <class L>
constexpr uint32_t Average(const L& lay, uint32_t d, uint32_t x) {
  return (d & x) + (((d ^ x) >> 1) & lay.sumMask[1]);
}

// x at weight k / 16 plus d at (16 - k) / 16.
constexpr uint32_t BlendK(uint32_t x, uint32_t d, const ShiftSumMasks& k, const ShiftSumMasks& rest) {
  return ShiftSum(x, k) + ShiftSum(d, rest);
}

// Saturating add with guard bits: green and red are added without their
// lowest bits, which are OR-ed back with the carry out of the channel below;
// an overflowing channel becomes all ones.  `orSourceLow` false leaves the
// source's lowest bits of green and red out of the OR.
template <class L>
constexpr uint32_t SatAdd(const L& lay, uint32_t d, uint32_t x, bool orSourceLow = true) {
  uint32_t s = (d & lay.lowMask) + (x & lay.lowMask);
  uint32_t v = s & lay.guard;
  uint32_t z = orSourceLow ? (d | x) : d;
  return lay.SatFill(v) | (z & lay.lowBits) | s;
}

// Saturating subtract: per channel max(d - x', 0), where x' is x without the
// lowest bits of green and red.  The guards sit outside every channel of the
// group they guard, so nothing of one channel reaches another.
template <class L>
constexpr uint32_t SatSub(const L& lay, uint32_t d, uint32_t x) {
  uint32_t xl = x & lay.lowMask;
  if constexpr (std::is_same_v<L, Generic16Layout>) {
    uint32_t out = 0;
    for (const ChannelField* c : {&lay.red, &lay.green, &lay.blue}) {
      uint32_t dc = c->Get(d);
      uint32_t xc = c->Get(xl);
      out |= dc >= xc ? c->Put(dc - xc) : 0;
    }
    return out;
  } else {
    uint32_t ta = ((d & lay.groupA) | lay.guardA) - (xl & lay.groupA);
    uint32_t tb = ((d & lay.groupB) | lay.guardB) - (xl & lay.groupB);
    return (ta & lay.FillA(ta & lay.guardA) & lay.groupA) | (tb & lay.FillB(tb & lay.guardB) & lay.groupB);
  }
}

// Halved saturating add: both halved, added, an overflowing channel filled
// and everything doubled back, with the lowest bits of d and x OR-ed in.
template <class L>
constexpr uint32_t HalfAdd(const L& lay, uint32_t d, uint32_t x) {
  uint32_t h = Half(lay, x, d);
  uint32_t o = h & lay.halfTop;
  return (lay.HalfFill(o) << 1) | ((d | x) & lay.bottomBits) | (h << 1);
}

// Halved saturating subtract: 2 * ((d >> 1) - (x >> 1)) per channel, or 0.
template <class L>
constexpr uint32_t HalfSub(const L& lay, uint32_t d, uint32_t x) {
  uint32_t h = ((d >> 1) | lay.halfTop) - ((x >> 1) & lay.sumMask[1]);
  uint32_t o = h & lay.halfTop;
  return (lay.HalfFill(o) << 1) & (h << 1);
}

// Per channel (s * d) / max, truncated.
template <class L>
constexpr uint32_t Mul(const L& lay, uint32_t s, uint32_t d) {
  auto one = [&](const ChannelField& c) { return c.max == 0 ? 0u : (c.Get(s) * c.Get(d)) / c.max; };
  return Pack(lay, one(lay.red), one(lay.green), one(lay.blue));
}

// The byte-lane blend: every byte of the 32-bit pixel, the top one included,
// (s * p + d * (256 - p)) >> 8.
constexpr uint32_t ByteLaneMix(uint32_t s, uint32_t d, uint32_t p) {
  uint32_t out = 0;
  for (int b = 0; b < 32; b += 8) {
    uint32_t sb = (s >> b) & 0xFF, db = (d >> b) & 0xFF;
    out |= ((sb * p + db * (256 - p)) >> 8) << b;
  }
  return out;
}

// The byte-lane add: every byte min(255, d + ((s * p) >> 8)).
constexpr uint32_t ByteLaneAdd(uint32_t s, uint32_t d, uint32_t p) {
  uint32_t out = 0;
  for (int b = 0; b < 32; b += 8) {
    uint32_t sb = (s >> b) & 0xFF, db = (d >> b) & 0xFF;
    uint32_t t = (sb * p + (db << 8)) >> 8;
    out |= (t > 255 ? 255 : t) << b;
  }
  return out;
}

// The channel-lane blend of 16-bit pixels: (s * p + d * (255 - p)) >> 8.
template <class L>
constexpr uint32_t ChannelLaneMix(const L& lay, uint32_t s, uint32_t d, uint32_t p) {
  auto one = [&](const ChannelField& c) { return (c.Get(s) * p + c.Get(d) * (255 - p)) >> 8; };
  return lay.red.Put(one(lay.red)) | lay.green.Put(one(lay.green)) | lay.blue.Put(one(lay.blue));
}

// The channel-lane add of 16-bit pixels: t = min(65535, s * p + (d << 8)) >> 8,
// the channel's maximum when t reaches past its width, else t.
template <class L>
constexpr uint32_t ChannelLaneAdd(const L& lay, uint32_t s, uint32_t d, uint32_t p) {
  auto one = [&](const ChannelField& c) {
    uint32_t t = c.Get(s) * p + (c.Get(d) << 8);
    t = (t > 65535 ? 65535 : t) >> 8;
    return (t & (1u << c.width)) != 0 ? c.max : (t & c.max);
  };
  return lay.red.Put(one(lay.red)) | lay.green.Put(one(lay.green)) | lay.blue.Put(one(lay.blue));
}

// The exact rules of the single-pixel operation, per channel value (channels
// as table indices, that is at most 8 bits; the multiply at full width).
template <class L>
constexpr uint32_t ExactAlpha(const L& lay, uint32_t s, uint32_t d, uint32_t p) {
  auto one = [&](const ChannelField& c) { return (Index(c, d) * (255 - p) + Index(c, s) * p) >> 8; };
  return Pack(lay, one(lay.red), one(lay.green), one(lay.blue));
}

template <class L>
constexpr uint32_t ExactAdd(const L& lay, uint32_t s, uint32_t d, uint32_t p) {
  auto one = [&](const ChannelField& c) {
    uint32_t v = (Index(c, s) * p + Index(c, d) * 256) >> 8;
    return v > c.max ? c.max : v;
  };
  return Pack(lay, one(lay.red), one(lay.green), one(lay.blue));
}

template <class L>
constexpr uint32_t ExactSub(const L& lay, uint32_t s, uint32_t d, uint32_t p) {
  auto one = [&](const ChannelField& c) {
    uint32_t a = Index(c, d) * 256, b = Index(c, s) * p;
    return a >= b ? (a - b) >> 8 : 0u;
  };
  return Pack(lay, one(lay.red), one(lay.green), one(lay.blue));
}

}  // namespace pixelrule
