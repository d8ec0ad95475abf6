// The loops and rules of the image blitter's kernels, as templates over the
// pixel layout; image_kernels_16.cpp and image_kernels_32.cpp instantiate
// them.  A rule gives the value of a texel at full strength (no plane, or
// alpha 255) and, where it reads the plane, at partial strength; rules with
// a two-pixel form also give the value of a pair of 16-bit pixels held in one
// 32-bit word.  The loops only test the key, the alpha byte and the counters.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/graphics/ddraw/image_kernels.h"
#include "engine/graphics/pixel/pixel_access.h"
#include "engine/graphics/pixel/pixel_rules.h"
#include "engine/graphics/pixel/pixel_rules_sse2.h"

namespace imagekernel {

using pixelaccess::Load;
using pixelaccess::Store;

// What every rule reads of a call, prepared once.
template <class L>
struct CallValues {
  L lay;
  uint32_t p;
  MulRow rowP;  // row p
  MulRow rowQ;  // row 256 - p on 32-bit screens, 255 - p on 16-bit ones
  MulRow rowR, rowG, rowB;  // the rows of the modulation bytes
  ShiftSumMasks k;          // weight k of p at sixteen levels
  ShiftSumMasks rest;       // weight 16 - k
  ShiftSumMasks mod;        // the per-channel weights of the modulation
#if defined(__SSE2__)
  __m128i p8;  // p << 8 and the destination's weight << 8 in every 16-bit lane
  __m128i q8;
  __m128i p16;
#endif

  CallValues(const L& layout, const ImageBlit& b) : lay(layout) {
    p = static_cast<uint32_t>(std::clamp(b.blendParam, 0, 255));
    const int32_t* t = b.multiplyTable;
    uint32_t q = (L::kBytes == 4 ? 256u : 255u) - p;
    rowP = t + p * 256;
    rowQ = t + (q > 255 ? 255 : q) * 256;  // q = 256 only for p = 0, which no table rule runs
    uint32_t m = b.modulateColor;
    rowR = t + ((m >> 16) & 0xFF) * 256;
    rowG = t + ((m >> 8) & 0xFF) * 256;
    rowB = t + (m & 0xFF) * 256;
    int kp = static_cast<int>(((p + 1) & 0x1F0) >> 4);
    k = MakeShiftSumMasks(lay, kp);
    rest = MakeShiftSumMasks(lay, 16 - kp);
    mod = MakeChannelShiftSumMasks(lay, static_cast<int>((((m >> 16) & 0xFF) + 1) >> 4),
                                   static_cast<int>((((m >> 8) & 0xFF) + 1) >> 4),
                                   static_cast<int>(((m & 0xFF) + 1) >> 4));
#if defined(__SSE2__)
    p8 = pixelsse2::Set16(p << 8);
    q8 = pixelsse2::Set16((q > 255 ? 255 : q) << 8);
    p16 = pixelsse2::Set16(p);
#endif
  }

  uint32_t Modulated(uint32_t s) const { return pixelrule::TableChannels(lay, s, rowR, rowG, rowB); }
  uint32_t TableTerm(uint32_t s) const { return pixelrule::TableChannels(lay, s, rowP, rowP, rowP); }
  uint32_t PlaneStrength(uint32_t a) const { return (a * p) >> 8; }
};

// The masks of a rule doubled for pixel pairs.
inline ShiftSumMasks DoubledMasks(const ShiftSumMasks& s) {
  ShiftSumMasks d{};
  for (int j = 0; j < 5; ++j) d.m[j] = Doubled(s.m[j]);
  return d;
}

// Pair forms of the halved add and subtract: the constants doubled; the add
// keeps the carry out of the first pixel's red from reaching the second.
template <class L>
inline uint32_t HalfAddPair(uint32_t d, uint32_t x) {
  uint32_t m1 = Doubled(L::sumMask[1]);
  uint32_t h = ((x >> 1) & m1) + ((d >> 1) & m1);
  uint32_t o = h & Doubled(L::halfTop);
  return (L::HalfFill(o) << 1) | ((d | x) & Doubled(L::bottomBits)) | ((h & 0x7FFF7FFFu) << 1);
}

template <class L>
inline uint32_t HalfSubPair(uint32_t d, uint32_t x) {
  uint32_t h = ((d >> 1) | Doubled(L::halfTop)) - ((x >> 1) & Doubled(L::sumMask[1]));
  uint32_t o = h & Doubled(L::halfTop);
  return (L::HalfFill(o) << 1) & (h << 1);
}

// ---------------------------------------------------------------------------
// Rules.  kPlane: reads the alpha plane; kKey: honours the key; kPairs: has a
// pair form.  Full (s, d) and Partial (s, d, a) return the value written.

struct RuleTraits {
  static constexpr bool kPlane = false;
  static constexpr bool kKey = true;
  static constexpr bool kPairs = false;
  static constexpr bool kWide = false;  // has SSE2 forms WideFull (and WidePartial)
};

// The fixed layouts have SSE2 forms of the common rules.
template <class L>
constexpr bool kHasWide =
#if defined(__SSE2__)
    !std::is_same_v<L, Generic16Layout>;
#else
    false;
#endif

#if defined(__SSE2__)
namespace wide {
using namespace pixelsse2;
template <class L>
__m128i TableTerm(__m128i x, __m128i p8) {
  if constexpr (L::kBytes == 4) {
    return TableTerm32(x, p8);
  } else {
    return TableTerm16<L>(x, p8);
  }
}
template <class L>
__m128i TableMix(__m128i x, __m128i d, __m128i p8, __m128i q8) {
  if constexpr (L::kBytes == 4) {
    return TableMix32(x, d, p8, q8);
  } else {
    return TableMix16<L>(x, d, p8, q8);
  }
}
template <class L>
__m128i Lerp(__m128i d, __m128i x, __m128i a) {
  if constexpr (L::kBytes == 4) {
    return Lerp32(d, x, a);
  } else {
    return Lerp16<L>(d, x, a);
  }
}
// (a * p) >> 8 per lane.
template <class L>
__m128i Strength(__m128i a, __m128i p16) {
  if constexpr (L::kBytes == 4) {
    return _mm_srli_epi32(_mm_mullo_epi16(a, p16), 8);
  } else {
    return _mm_srli_epi16(_mm_mullo_epi16(a, p16), 8);
  }
}
template <class L>
__m128i SatAdd(__m128i d, __m128i x) {
  if constexpr (L::kBytes == 4) {
    return SatAdd32(d, x);
  } else {
    return SatAdd16<L>(d, x);
  }
}
template <class L>
__m128i SatSub(__m128i d, __m128i x) {
  if constexpr (L::kBytes == 4) {
    return SatSub32(d, x);
  } else {
    return SatSub16<L>(d, x);
  }
}
template <class L>
__m128i Mul(__m128i s, __m128i d) {
  if constexpr (L::kBytes == 4) {
    return Mul32(s, d);
  } else {
    return Mul16<L>(s, d);
  }
}
}  // namespace wide
#endif

template <class L>
struct NonePlaneMod : RuleTraits {
  static constexpr bool kPlane = true;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t) const { return v.Modulated(s); }
  uint32_t Partial(uint32_t s, uint32_t d, uint32_t a) const {
    return pixelrule::ExactLerp(v.lay, d, v.Modulated(s), a);
  }
};

template <class L>
struct NonePlane : RuleTraits {
  static constexpr bool kPlane = true;
  static constexpr bool kWide = kHasWide<L>;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t) const { return s; }
  uint32_t Partial(uint32_t s, uint32_t d, uint32_t a) const { return pixelrule::Lerp(v.lay, d, s, a); }
#if defined(__SSE2__)
  __m128i WideFull(__m128i s, __m128i) const { return s; }
  __m128i WidePartial(__m128i s, __m128i d, __m128i a) const { return wide::Lerp<L>(d, s, a); }
#endif
};

template <class L>
struct NoneModSixteen : RuleTraits {
  static constexpr bool kPairs = true;
  CallValues<L> v;
  ShiftSumMasks mod2 = DoubledMasks(v.mod);
  uint32_t Full(uint32_t s, uint32_t) const { return pixelrule::ShiftSum(s, v.mod); }
  uint32_t Pair(uint32_t s, uint32_t) const { return pixelrule::ShiftSum(s, mod2); }
};

template <class L>
struct NoneMod : RuleTraits {
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t) const { return v.Modulated(s); }
};

template <class L>
struct AlphaPlaneMod : RuleTraits {
  static constexpr bool kPlane = true;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return Partial(s, d, 255); }
  uint32_t Partial(uint32_t s, uint32_t d, uint32_t a) const {
    return pixelrule::Mix(v.lay, v.Modulated(s), v.PlaneStrength(a), d);
  }
};

template <class L>
struct AlphaPlane : RuleTraits {
  static constexpr bool kPlane = true;
  static constexpr bool kWide = kHasWide<L>;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::TableMix(v.lay, s, v.rowP, d, v.rowQ); }
  uint32_t Partial(uint32_t s, uint32_t d, uint32_t a) const {
    return pixelrule::Lerp(v.lay, d, s, v.PlaneStrength(a));
  }
#if defined(__SSE2__)
  __m128i WideFull(__m128i s, __m128i d) const { return wide::TableMix<L>(s, d, v.p8, v.q8); }
  __m128i WidePartial(__m128i s, __m128i d, __m128i a) const {
    return wide::Lerp<L>(d, s, wide::Strength<L>(a, v.p16));
  }
#endif
};

template <class L>
struct AlphaPlaneHalf : RuleTraits {
  static constexpr bool kPlane = true;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::Half(v.lay, s, d); }
  uint32_t Partial(uint32_t s, uint32_t d, uint32_t a) const { return pixelrule::Lerp(v.lay, d, s, a >> 1); }
};

template <class L>
struct AlphaPlaneSixteen : RuleTraits {
  static constexpr bool kPlane = true;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::BlendK(s, d, v.k, v.rest); }
  uint32_t Partial(uint32_t s, uint32_t d, uint32_t a) const {
    return pixelrule::Lerp(v.lay, d, s, v.PlaneStrength(a));
  }
};

template <class L>
struct AlphaModSixteen : RuleTraits {
  static constexpr bool kPairs = true;
  CallValues<L> v;
  ShiftSumMasks mod2 = DoubledMasks(v.mod), k2 = DoubledMasks(v.k), rest2 = DoubledMasks(v.rest);
  uint32_t Full(uint32_t s, uint32_t d) const {
    return pixelrule::BlendK(pixelrule::ShiftSum(s, v.mod), d, v.k, v.rest);
  }
  uint32_t Pair(uint32_t s, uint32_t d) const { return pixelrule::BlendK(pixelrule::ShiftSum(s, mod2), d, k2, rest2); }
};

template <class L>
struct AlphaMod : RuleTraits {
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const {
    return pixelrule::TableMix(v.lay, v.Modulated(s), v.rowP, d, v.rowQ);
  }
};

template <class L>
struct AlphaLane : RuleTraits {
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const {
    if constexpr (L::kBytes == 4) {
      return pixelrule::ByteLaneMix(s, d, v.p);
    } else {
      return pixelrule::ChannelLaneMix(v.lay, s, d, v.p);
    }
  }
};

template <class L>
struct AlphaTable : RuleTraits {
  static constexpr bool kWide = kHasWide<L>;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::TableMix(v.lay, s, v.rowP, d, v.rowQ); }
#if defined(__SSE2__)
  __m128i WideFull(__m128i s, __m128i d) const { return wide::TableMix<L>(s, d, v.p8, v.q8); }
#endif
};

// At p = 128 on 32-bit pixels T[128][x] + T[128][d] is (x >> 1) + (d >> 1)
// per channel: the halving sum is the table mix, cheaper.
struct AlphaTableHalf32 : RuleTraits {
  static constexpr bool kWide = kHasWide<Rgb888Layout>;
  CallValues<Rgb888Layout> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::Half(v.lay, s, d); }
#if defined(__SSE2__)
  __m128i WideFull(__m128i s, __m128i d) const { return pixelsse2::Half32(s, d); }
#endif
};

template <class L>
struct AlphaSixteen : RuleTraits {
  static constexpr bool kPairs = true;
  CallValues<L> v;
  ShiftSumMasks k2 = DoubledMasks(v.k), rest2 = DoubledMasks(v.rest);
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::BlendK(s, d, v.k, v.rest); }
  uint32_t Pair(uint32_t s, uint32_t d) const { return pixelrule::BlendK(s, d, k2, rest2); }
};

// The add and subtract families share their shapes; Op is one of these two.
struct AddOp {
  template <class L>
  static uint32_t Sat(const L& lay, uint32_t d, uint32_t x) {
    return pixelrule::SatAdd(lay, d, x);
  }
  template <class L>
  static uint32_t Halved(const L& lay, uint32_t d, uint32_t x) {
    return pixelrule::HalfAdd(lay, d, x);
  }
  template <class L>
  static uint32_t HalvedPair(uint32_t d, uint32_t x) {
    return HalfAddPair<L>(d, x);
  }
};

struct SubOp {
  template <class L>
  static uint32_t Sat(const L& lay, uint32_t d, uint32_t x) {
    return pixelrule::SatSub(lay, d, x);
  }
  template <class L>
  static uint32_t Halved(const L& lay, uint32_t d, uint32_t x) {
    return pixelrule::HalfSub(lay, d, x);
  }
  template <class L>
  static uint32_t HalvedPair(uint32_t d, uint32_t x) {
    return HalfSubPair<L>(d, x);
  }
};

template <class L, class Op>
struct SatPlaneMod : RuleTraits {
  static constexpr bool kPlane = true;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return Partial(s, d, 255); }
  uint32_t Partial(uint32_t s, uint32_t d, uint32_t a) const {
    return Op::Sat(v.lay, d, pixelrule::Scale(v.lay, v.Modulated(s), v.PlaneStrength(a)));
  }
};

template <class L, class Op>
struct SatPlane : RuleTraits {
  static constexpr bool kPlane = true;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return Op::Sat(v.lay, d, v.TableTerm(s)); }
  uint32_t Partial(uint32_t s, uint32_t d, uint32_t a) const {
    return Op::Sat(v.lay, d, pixelrule::Scale(v.lay, s, v.PlaneStrength(a)));
  }
};

template <class L, class Op>
struct SatPlaneFull : RuleTraits {
  static constexpr bool kPlane = true;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return Op::Sat(v.lay, d, s); }
  uint32_t Partial(uint32_t s, uint32_t d, uint32_t a) const {
    return Op::Sat(v.lay, d, pixelrule::Scale(v.lay, s, a));
  }
};

template <class L, class Op>
struct SatPlaneSixteen : RuleTraits {
  static constexpr bool kPlane = true;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return Op::Sat(v.lay, d, pixelrule::ShiftSum(s, v.k)); }
  uint32_t Partial(uint32_t s, uint32_t d, uint32_t a) const {
    return Op::Sat(v.lay, d, pixelrule::Scale(v.lay, s, v.PlaneStrength(a)));
  }
};

template <class L, class Op>
struct HalvedMod : RuleTraits {
  static constexpr bool kPairs = true;
  CallValues<L> v;
  ShiftSumMasks mod2 = DoubledMasks(v.mod), k2 = DoubledMasks(v.k);
  uint32_t Full(uint32_t s, uint32_t d) const {
    return Op::Halved(v.lay, d, pixelrule::ShiftSum(pixelrule::ShiftSum(s, v.mod), v.k));
  }
  uint32_t Pair(uint32_t s, uint32_t d) const {
    return Op::template HalvedPair<L>(d, pixelrule::ShiftSum(pixelrule::ShiftSum(s, mod2), k2));
  }
};

template <class L, class Op>
struct SatMod : RuleTraits {
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return Op::Sat(v.lay, d, v.TableTerm(v.Modulated(s))); }
};

template <class L>
struct AddLane : RuleTraits {
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const {
    if constexpr (L::kBytes == 4) {
      return pixelrule::ByteLaneAdd(s, d, v.p);
    } else {
      return pixelrule::ChannelLaneAdd(v.lay, s, d, v.p);
    }
  }
};

template <class L, class Op>
struct SatTable : RuleTraits {
  static constexpr bool kWide = kHasWide<L>;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return Op::Sat(v.lay, d, v.TableTerm(s)); }
#if defined(__SSE2__)
  __m128i WideFull(__m128i s, __m128i d) const {
    if constexpr (std::is_same_v<Op, AddOp>) {
      return wide::SatAdd<L>(d, wide::TableTerm<L>(s, v.p8));
    } else {
      return wide::SatSub<L>(d, wide::TableTerm<L>(s, v.p8));
    }
  }
#endif
};

template <class L, class Op>
struct Halved : RuleTraits {
  static constexpr bool kPairs = true;
  CallValues<L> v;
  ShiftSumMasks k2 = DoubledMasks(v.k);
  uint32_t Full(uint32_t s, uint32_t d) const { return Op::Halved(v.lay, d, pixelrule::ShiftSum(s, v.k)); }
  uint32_t Pair(uint32_t s, uint32_t d) const {
    return Op::template HalvedPair<L>(d, pixelrule::ShiftSum(s, k2));
  }
};

template <class L>
struct Mul : RuleTraits {
  static constexpr bool kKey = false;
  static constexpr bool kWide = kHasWide<L>;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::Mul(v.lay, s, d); }
#if defined(__SSE2__)
  __m128i WideFull(__m128i s, __m128i d) const { return wide::Mul<L>(s, d); }
#endif
};

template <class L>
struct MulMod : RuleTraits {
  static constexpr bool kKey = false;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::Mul(v.lay, v.Modulated(s), d); }
};

template <class L>
struct Xor : RuleTraits {
  static constexpr bool kPairs = true;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return s ^ d; }
  uint32_t Pair(uint32_t s, uint32_t d) const { return s ^ d; }
};

// ---------------------------------------------------------------------------
// Loops.

struct Rows {
  uint8_t* dest;
  const uint8_t* source;
  const uint8_t* back;
  const uint8_t* alpha;
};

inline Rows RowsAt(const ImageBlit& b, int y) {
  ptrdiff_t yy = y;
  return {b.dest + yy * b.destPitch, b.source + yy * b.sourcePitch, b.back + yy * b.backPitch,
          b.alpha != nullptr ? b.alpha + yy * b.alphaPitch : nullptr};
}

// One texel at column x of a row.
template <class L, class R, bool Keyed>
inline void OnePixel(const Rows& r, int x, uint32_t key, const R& rule) {
  using P = typename L::Pixel;
  size_t o = static_cast<size_t>(x) * sizeof(P);
  uint32_t s = Load<P>(r.source + o);
  if constexpr (Keyed) {
    if (s == key) return;
  }
  uint32_t out;
  if constexpr (R::kPlane) {
    uint32_t a = r.alpha[x];
    if (a == 0) return;
    uint32_t d = Load<P>(r.back + o);
    out = a == 255 ? rule.Full(s, d) : rule.Partial(s, d, a);
  } else {
    out = rule.Full(s, Load<P>(r.back + o));
  }
  Store<P>(r.dest + o, out);
}

template <class L, class R, bool Keyed>
void SingleLoop(const ImageBlit& b, const R& rule) {
  const uint32_t key = static_cast<typename L::Pixel>(b.key);
  for (int y = 0; y < b.height; ++y) {
    Rows r = RowsAt(b, y);
    for (int x = 0; x < b.width; ++x) OnePixel<L, R, Keyed>(r, x, key, rule);
  }
}

#if defined(__SSE2__)
// Sixteen bytes of texels a step (four 32-bit or eight 16-bit pixels): the
// rule's wide forms for every lane, then the lanes whose texel is skipped
// (alpha 0, the key) keep the destination.  The last pixels of a row go one
// by one.
template <class L, class R, bool Keyed>
void WideLoop(const ImageBlit& b, const R& rule) {
  constexpr int kLanes = 16 / L::kBytes;
  const uint32_t key = static_cast<typename L::Pixel>(b.key);
  const bool inPlace = b.back == b.dest;
  const __m128i zero = _mm_setzero_si128();
  __m128i keyLanes, opaque;
  if constexpr (L::kBytes == 4) {
    keyLanes = pixelsse2::Set32(key);
    opaque = pixelsse2::Set32(255);
  } else {
    keyLanes = pixelsse2::Set16(key);
    opaque = pixelsse2::Set16(255);
  }
  auto equal = [](__m128i x, __m128i y) {
    if constexpr (L::kBytes == 4) {
      return _mm_cmpeq_epi32(x, y);
    } else {
      return _mm_cmpeq_epi16(x, y);
    }
  };
  for (int y = 0; y < b.height; ++y) {
    Rows r = RowsAt(b, y);
    int x = 0;
    for (; x + kLanes <= b.width; x += kLanes) {
      size_t o = static_cast<size_t>(x) * L::kBytes;
      __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.source + o));
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.back + o));
      __m128i out;
      __m128i keep = zero;
      if constexpr (R::kPlane) {
        __m128i a;
        if constexpr (L::kBytes == 4) {
          uint32_t four;
          std::memcpy(&four, r.alpha + x, 4);
          a = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero), zero);
        } else {
          uint64_t eight;
          std::memcpy(&eight, r.alpha + x, 8);
          a = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(eight)), zero);
        }
        out = pixelsse2::Select(equal(a, opaque), rule.WidePartial(s, d, a), rule.WideFull(s, d));
        keep = equal(a, zero);
      } else {
        out = rule.WideFull(s, d);
      }
      if constexpr (Keyed) keep = _mm_or_si128(keep, equal(s, keyLanes));
      if (_mm_movemask_epi8(keep) != 0) {
        __m128i now = inPlace ? d : _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.dest + o));
        out = pixelsse2::Select(keep, out, now);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r.dest + o), out);
    }
    for (; x < b.width; ++x) OnePixel<L, R, Keyed>(r, x, key, rule);
  }
}
#endif

// Two 16-bit pixels a step: one single pixel first when the first row's
// destination does not start on a 4-byte boundary (the same for every row),
// then pairs, then one single pixel when one is left.
template <class L, class R>
void PairLoop(const ImageBlit& b, const R& rule) {
  static_assert(L::kBytes == 2);
  bool lead = (reinterpret_cast<uintptr_t>(b.dest) & 3u) != 0;
  for (int y = 0; y < b.height; ++y) {
    Rows r = RowsAt(b, y);
    int x = 0;
    if (lead) {
      Store<uint16_t>(r.dest, rule.Full(Load<uint16_t>(r.source), Load<uint16_t>(r.back)));
      x = 1;
    }
    for (; x + 1 < b.width; x += 2) {
      size_t o = static_cast<size_t>(x) * 2;
      Store<uint32_t>(r.dest + o, rule.Pair(Load<uint32_t>(r.source + o), Load<uint32_t>(r.back + o)));
    }
    if (x < b.width) {
      size_t o = static_cast<size_t>(x) * 2;
      Store<uint16_t>(r.dest + o, rule.Full(Load<uint16_t>(r.source + o), Load<uint16_t>(r.back + o)));
    }
  }
}

// Runs a rule: keyed or not, in pairs where the rule and the call allow.
template <class L, class R>
void Run(const ImageBlit& b, const R& rule) {
  bool keyed = R::kKey && b.transparent != 0;
  if constexpr (R::kPairs && L::kBytes == 2) {
    if (!keyed && !b.singlePixelsOnly && b.width > 0) {
      PairLoop<L, R>(b, rule);
      return;
    }
  }
#if defined(__SSE2__)
  if constexpr (R::kWide) {
    if (!b.singlePixelsOnly) {
      if (keyed) {
        WideLoop<L, R, true>(b, rule);
      } else {
        WideLoop<L, R, false>(b, rule);
      }
      return;
    }
  }
#endif
  if (keyed) {
    SingleLoop<L, R, true>(b, rule);
  } else {
    SingleLoop<L, R, false>(b, rule);
  }
}

template <template <class> class R, class L>
void RunRule(const L& lay, const ImageBlit& b) {
  R<L> rule{{}, CallValues<L>(lay, b)};
  Run<L>(b, rule);
}

template <template <class, class> class R, class Op, class L>
void RunOpRule(const L& lay, const ImageBlit& b) {
  R<L, Op> rule{{}, CallValues<L>(lay, b)};
  Run<L>(b, rule);
}

// Every rule the table may name for a layout; the generic layout names only
// the table, lane, multiply and XOR rules.
template <class L>
void RunAnyRule(const L& lay, ImageRule id, const ImageBlit& b) {
  switch (id) {
    case ImageRule::AlphaLane:
      return RunRule<AlphaLane>(lay, b);
    case ImageRule::AlphaTable:
      if constexpr (std::is_same_v<L, Rgb888Layout>) {
        if (b.blendParam == 128 && !b.singlePixelsOnly) {
          AlphaTableHalf32 rule{{}, CallValues<L>(lay, b)};
          return Run<L>(b, rule);
        }
      }
      return RunRule<AlphaTable>(lay, b);
    case ImageRule::AddLane:
      return RunRule<AddLane>(lay, b);
    case ImageRule::AddTable:
      return RunOpRule<SatTable, AddOp>(lay, b);
    case ImageRule::SubTable:
      return RunOpRule<SatTable, SubOp>(lay, b);
    case ImageRule::Mul:
      return RunRule<Mul>(lay, b);
    case ImageRule::Xor:
      return RunRule<Xor>(lay, b);
    default:
      break;
  }
  if constexpr (!std::is_same_v<L, Generic16Layout>) {
    switch (id) {
      case ImageRule::NonePlaneMod:
        return RunRule<NonePlaneMod>(lay, b);
      case ImageRule::NonePlane:
        return RunRule<NonePlane>(lay, b);
      case ImageRule::NoneModSixteen:
        return RunRule<NoneModSixteen>(lay, b);
      case ImageRule::NoneMod:
        return RunRule<NoneMod>(lay, b);
      case ImageRule::AlphaPlaneMod:
        return RunRule<AlphaPlaneMod>(lay, b);
      case ImageRule::AlphaPlane:
        return RunRule<AlphaPlane>(lay, b);
      case ImageRule::AlphaPlaneHalf:
        return RunRule<AlphaPlaneHalf>(lay, b);
      case ImageRule::AlphaPlaneSixteen:
        return RunRule<AlphaPlaneSixteen>(lay, b);
      case ImageRule::AlphaModSixteen:
        return RunRule<AlphaModSixteen>(lay, b);
      case ImageRule::AlphaMod:
        return RunRule<AlphaMod>(lay, b);
      case ImageRule::AlphaSixteen:
        return RunRule<AlphaSixteen>(lay, b);
      case ImageRule::AddPlaneMod:
        return RunOpRule<SatPlaneMod, AddOp>(lay, b);
      case ImageRule::AddPlane:
        return RunOpRule<SatPlane, AddOp>(lay, b);
      case ImageRule::AddPlaneFull:
        return RunOpRule<SatPlaneFull, AddOp>(lay, b);
      case ImageRule::AddPlaneSixteen:
        return RunOpRule<SatPlaneSixteen, AddOp>(lay, b);
      case ImageRule::AddModHalved:
        return RunOpRule<HalvedMod, AddOp>(lay, b);
      case ImageRule::AddMod:
        return RunOpRule<SatMod, AddOp>(lay, b);
      case ImageRule::AddHalved:
        return RunOpRule<Halved, AddOp>(lay, b);
      case ImageRule::SubPlaneMod:
        return RunOpRule<SatPlaneMod, SubOp>(lay, b);
      case ImageRule::SubPlane:
        return RunOpRule<SatPlane, SubOp>(lay, b);
      case ImageRule::SubPlaneFull:
        return RunOpRule<SatPlaneFull, SubOp>(lay, b);
      case ImageRule::SubPlaneSixteen:
        return RunOpRule<SatPlaneSixteen, SubOp>(lay, b);
      case ImageRule::SubModHalved:
        return RunOpRule<HalvedMod, SubOp>(lay, b);
      case ImageRule::SubMod:
        return RunOpRule<SatMod, SubOp>(lay, b);
      case ImageRule::SubHalved:
        return RunOpRule<Halved, SubOp>(lay, b);
      case ImageRule::MulMod:
        return RunRule<MulMod>(lay, b);
      default:
        break;
    }
  }
}

}  // namespace imagekernel
