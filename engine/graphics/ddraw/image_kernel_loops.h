// The loops and rules of the image blitter's kernels, as templates over the
// pixel layout; the kernel table (image_kernel_select.cpp) instantiates them,
// one loop function per rule and layout (kLoops).  A rule gives the value of
// a texel at full strength (no plane, or alpha 255) and, where it reads the
// plane, at partial strength: these single-pixel forms are the reference.
// Rules with a two-pixel form also give the value of a pair of 16-bit pixels
// held in one 32-bit word, and rules with SSE2 forms that of sixteen bytes of
// pixels.  The loops only test the key, the alpha byte and the counters.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "engine/graphics/ddraw/image_kernels.h"
#include "platform/pixel/kernel_table.h"
#include "platform/pixel/pixel_access.h"
#include "platform/pixel/pixel_pairs.h"
#include "platform/pixel/pixel_rules.h"
#include "platform/pixel/vector_width.h"
#include "platform/cpu_vectors.h"

namespace imagekernel {

using pixelaccess::Load;
using pixelaccess::Store;

// What every rule reads of a call, prepared once.
template <class L>
struct CallValues {
  L lay;
  uint32_t p;
  uint32_t q;               // the destination's weight: 256 - p on 32-bit screens, 255 - p on 16-bit ones, at most 255
  MulRow rowP;              // row p
  MulRow rowQ;              // row 256 - p on 32-bit screens, 255 - p on 16-bit ones
  MulRow rowR, rowG, rowB;  // the rows of the modulation bytes
  ShiftSumMasks k;          // weight k of p at sixteen levels
  ShiftSumMasks rest;       // weight 16 - k
  ShiftSumMasks mod;        // the per-channel weights of the modulation

  CallValues(const L& layout, const ImageBlit& b) : lay(layout) {
    p = static_cast<uint32_t>(std::clamp(b.blendParam, 0, 255));
    const int32_t* t = b.multiplyTable;
    q = (L::kBytes == 4 ? 256u : 255u) - p;
    q = q > 255 ? 255 : q;  // 256 only for p = 0, which no table rule runs
    rowP = t + p * 256;
    rowQ = t + q * 256;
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
  }

  uint32_t Modulated(uint32_t s) const { return pixelrule::TableChannels(lay, s, rowR, rowG, rowB); }
  uint32_t TableTerm(uint32_t s) const { return pixelrule::TableChannels(lay, s, rowP, rowP, rowP); }
  uint32_t PlaneStrength(uint32_t a) const { return (a * p) >> 8; }
};

// The rule of a choice, copied out of its values so that no store to the
// destination can alias it.
template <class R>
R RuleIn(const void* values) {
  static_assert(std::is_trivially_copyable_v<R> && sizeof(R) <= kImageValueBytes);
  return *std::launder(reinterpret_cast<const R*>(values));
}

// ---------------------------------------------------------------------------
// Rules.  kLayouts: the layouts (layoutbit) the rule has a form for; kPlane:
// reads the alpha plane; kKey: honours the key; kPairs: has a pair form.
// Full (s, d) and Partial (s, d, a) return the value written.

struct RuleTraits {
  static constexpr uint8_t kLayouts = layoutbit::kFixed;
  static constexpr bool kPlane = false;
  static constexpr bool kKey = true;
  static constexpr bool kPairs = false;
  static constexpr bool kWide = false;  // has wide forms (image_kernel_wide.inc)
};

// The rules that also run on the generic 16-bit layout.
struct AnyLayoutTraits : RuleTraits {
  static constexpr uint8_t kLayouts = layoutbit::kFixed | layoutbit::kGen;
};

// The fixed layouts have wide forms of the common rules.
template <class L>
constexpr bool kHasWide = !std::is_same_v<L, Generic16Layout>;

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
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::TableMix(v.lay, v.Modulated(s), v.rowP, d, v.rowQ); }
};

template <class L>
struct AlphaLane : AnyLayoutTraits {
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
struct AlphaTable : AnyLayoutTraits {
  static constexpr bool kWide = kHasWide<L>;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::TableMix(v.lay, s, v.rowP, d, v.rowQ); }
};

// The table mix at p = 128 on 32-bit pixels, where T[128][x] + T[128][d] is
// (x >> 1) + (d >> 1) per channel: the wide loop takes the halving sum,
// cheaper.
template <class L>
struct AlphaTableHalf : RuleTraits {
  static constexpr uint8_t kLayouts = layoutbit::k888;
  static constexpr bool kWide = kHasWide<L>;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::TableMix(v.lay, s, v.rowP, d, v.rowQ); }
};

template <class L>
struct AlphaSixteen : RuleTraits {
  static constexpr bool kPairs = true;
  CallValues<L> v;
  ShiftSumMasks k2 = DoubledMasks(v.k), rest2 = DoubledMasks(v.rest);
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::BlendK(s, d, v.k, v.rest); }
  uint32_t Pair(uint32_t s, uint32_t d) const { return pixelrule::BlendK(s, d, k2, rest2); }
};

// The add and subtract families share their shapes; Op is pixelrule::AddOp
// or pixelrule::SubOp.
using pixelrule::AddOp;
using pixelrule::SubOp;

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
struct AddLane : AnyLayoutTraits {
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
struct SatTable : AnyLayoutTraits {
  static constexpr bool kWide = kHasWide<L>;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return Op::Sat(v.lay, d, v.TableTerm(s)); }
};

template <class L, class Op>
struct Halved : RuleTraits {
  static constexpr bool kPairs = true;
  CallValues<L> v;
  ShiftSumMasks k2 = DoubledMasks(v.k);
  uint32_t Full(uint32_t s, uint32_t d) const { return Op::Halved(v.lay, d, pixelrule::ShiftSum(s, v.k)); }
  uint32_t Pair(uint32_t s, uint32_t d) const { return Op::template HalvedPair<L>(d, pixelrule::ShiftSum(s, k2)); }
};

// The add and subtract rules by name.
template <class L>
using AddPlaneMod = SatPlaneMod<L, AddOp>;
template <class L>
using AddPlane = SatPlane<L, AddOp>;
template <class L>
using AddPlaneFull = SatPlaneFull<L, AddOp>;
template <class L>
using AddPlaneSixteen = SatPlaneSixteen<L, AddOp>;
template <class L>
using AddModHalved = HalvedMod<L, AddOp>;
template <class L>
using AddMod = SatMod<L, AddOp>;
template <class L>
using AddTable = SatTable<L, AddOp>;
template <class L>
using AddHalved = Halved<L, AddOp>;
template <class L>
using SubPlaneMod = SatPlaneMod<L, SubOp>;
template <class L>
using SubPlane = SatPlane<L, SubOp>;
template <class L>
using SubPlaneFull = SatPlaneFull<L, SubOp>;
template <class L>
using SubPlaneSixteen = SatPlaneSixteen<L, SubOp>;
template <class L>
using SubModHalved = HalvedMod<L, SubOp>;
template <class L>
using SubMod = SatMod<L, SubOp>;
template <class L>
using SubTable = SatTable<L, SubOp>;
template <class L>
using SubHalved = Halved<L, SubOp>;

template <class L>
struct Mul : AnyLayoutTraits {
  static constexpr bool kKey = false;
  static constexpr bool kWide = kHasWide<L>;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::Mul(v.lay, s, d); }
};

template <class L>
struct MulMod : RuleTraits {
  static constexpr bool kKey = false;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return pixelrule::Mul(v.lay, v.Modulated(s), d); }
};

template <class L>
struct Xor : RuleTraits {
  static constexpr uint8_t kLayouts = layoutbit::kAll16;
  static constexpr bool kPairs = true;
  CallValues<L> v;
  uint32_t Full(uint32_t s, uint32_t d) const { return s ^ d; }
  uint32_t Pair(uint32_t s, uint32_t d) const { return s ^ d; }
};

// ---------------------------------------------------------------------------
// Loops.  Each is flattened: the rule's per-pixel work is inlined into it
// whatever the inliner's budget for the unit that instantiates every rule.
// Each works on its own copies of the call and the rule, which no store to
// the destination can alias, so that their values stay in registers.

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
[[gnu::flatten]] void SingleLoop(const ImageBlit& call, const void* values) {
  const ImageBlit b = call;
  const R rule = RuleIn<R>(values);
  const uint32_t key = static_cast<typename L::Pixel>(b.key);
  for (int y = 0; y < b.height; ++y) {
    Rows r = RowsAt(b, y);
    for (int x = 0; x < b.width; ++x) OnePixel<L, R, Keyed>(r, x, key, rule);
  }
}

// The wide loops, once per vector width (16 and 32 bytes).
#define PIXEL_WIDE_LOOPS_FILE "engine/graphics/ddraw/image_kernel_wide.inc"
#include "platform/pixel/wide_widths.inc"

// Two 16-bit pixels a step, where the first row's destination tells whether
// a single pixel goes first (the same for every row).
template <class L, class R>
[[gnu::flatten]] void PairLoop(const ImageBlit& call, const void* values) {
  static_assert(L::kBytes == 2);
  const ImageBlit b = call;
  const R rule = RuleIn<R>(values);
  const bool lead = pixelpairs::LeadsWithOne(b.dest);
  for (int y = 0; y < b.height; ++y) {
    Rows r = RowsAt(b, y);
    pixelpairs::WalkRow(
        lead, b.width,
        [&](int x) {
          size_t o = static_cast<size_t>(x) * 2;
          Store<uint16_t>(r.dest + o, rule.Full(Load<uint16_t>(r.source + o), Load<uint16_t>(r.back + o)));
        },
        [&](int x) {
          size_t o = static_cast<size_t>(x) * 2;
          Store<uint32_t>(r.dest + o, rule.Pair(Load<uint32_t>(r.source + o), Load<uint32_t>(r.back + o)));
        });
  }
}

// The fastest loop of rule R on layout L, unkeyed or keyed, with the vectors
// of `Width`: pixel pairs (16-bit layouts, unkeyed), else the wide loop,
// else one pixel at a time.
template <class L, class R, bool Keyed, platform::cpu::VectorWidth Width>
constexpr ImageLoop FastLoop() {
  if constexpr (R::kPairs && L::kBytes == 2 && !Keyed) {
    return &PairLoop<L, R>;
  } else if constexpr (R::kWide) {
    return PIXEL_WIDE_FOR(Width, WideLoop<L, R, Keyed>);
  } else {
    return &SingleLoop<L, R, Keyed>;
  }
}

// The values of rule R on layout L for a call, built in place.
template <template <class> class R, class L>
void Prepare(void* values, const ImageBlit& b) {
  ::new (values) R<L>{{}, CallValues<L>(L{}, b)};
}

// The generic layout's values are read from the screen's pixel format,
// which the choice does not hold: its loops make them at every call, and
// draw nothing without a format.
template <template <class> class R, ImageLoop Loop>
void WithOwnValues(const ImageBlit& b, const void*) {
  if (b.screenFormat == nullptr) return;
  alignas(16) unsigned char values[kImageValueBytes];
  ::new (values) R<Generic16Layout>{{}, CallValues<Generic16Layout>(MakeGeneric16Layout(*b.screenFormat), b)};
  Loop(b, values);
}

inline void PrepareNothing(void*, const ImageBlit&) {}

// Loop as the choice runs it on layout L.
template <template <class> class R, class L, ImageLoop Loop>
constexpr ImageLoop Chosen() {
  if constexpr (std::is_same_v<L, Generic16Layout>) {
    return &WithOwnValues<R, Loop>;
  } else {
    return Loop;
  }
}

template <template <class> class R, class L>
constexpr ImageLoops kLoopsOn = [] {
  using Rule = R<L>;
  using platform::cpu::VectorWidth;
  ImageLoops loops{};
  if constexpr (std::is_same_v<L, Generic16Layout>) {
    loops.prepare = &PrepareNothing;
  } else {
    loops.prepare = &Prepare<R, L>;
  }
  loops.keyed = Rule::kKey;
  loops.single[0] = Chosen<R, L, &SingleLoop<L, Rule, false>>();
  loops.single[1] = Chosen<R, L, &SingleLoop<L, Rule, true>>();
  loops.fast[0][0] = Chosen<R, L, FastLoop<L, Rule, false, VectorWidth::Bytes16>()>();
  loops.fast[0][1] = Chosen<R, L, FastLoop<L, Rule, true, VectorWidth::Bytes16>()>();
  loops.fast[1][0] = Chosen<R, L, FastLoop<L, Rule, false, VectorWidth::Bytes32>()>();
  loops.fast[1][1] = Chosen<R, L, FastLoop<L, Rule, true, VectorWidth::Bytes32>()>();
  loops.fast[2][0] = Chosen<R, L, FastLoop<L, Rule, false, VectorWidth::Bytes64>()>();
  loops.fast[2][1] = Chosen<R, L, FastLoop<L, Rule, true, VectorWidth::Bytes64>()>();
  return loops;
}();

// Rule R's loops on every layout it has a form for.
template <template <class> class R>
constexpr kerneltable::LoopsByLayout<const ImageLoops*> kLoops = [] {
  kerneltable::LoopsByLayout<const ImageLoops*> loops{};
  auto put = [&]<class L>(L) {
    if constexpr ((R<L>::kLayouts & LayoutBitOf(L::kLayout)) != 0) loops.Put(L::kLayout, &kLoopsOn<R, L>);
  };
  put(Rgb565Layout{});
  put(Rgb555Layout{});
  put(Generic16Layout{});
  put(Rgb888Layout{});
  return loops;
}();

}  // namespace imagekernel
