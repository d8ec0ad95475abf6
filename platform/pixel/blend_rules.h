// The blend rules of the software renderers, one vocabulary for every kernel
// family (images, image transforms, flat colours).  A rule splits its work
// in two: Texel(s) is what depends on the source pixel alone (the modulated
// texel, its table term, ...), worked out once per texel or, for a flat
// colour, once per call; Pixel(t, d) is the value written over d and, for
// the rules that read an alpha plane, Pixel(t, d, a) with a from 1 to 255.
// Rules with a pair form give PairTexel and PairPixel over two 16-bit pixels
// held in one 32-bit word; rules with a wide form have it in
// blend_rules_wide.inc.  Every value comes from the single-pixel rules of
// pixel_rules.h.
//
// What the families differ in is a parameter, not a rule: the destination's
// weight (255 - p, or 256 - p on 32-bit pixels) is chosen when the values
// of a call are made, the modulation of the texel (none, through the table,
// at sixteen levels) is the rule's second template parameter, and the
// layouts a family draws a rule on are its table rows' business.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/pixel/pixel_layout.h"
#include "platform/pixel/pixel_pairs.h"
#include "platform/pixel/pixel_rules.h"

namespace blend {

using pixelrule::AddOp;
using pixelrule::SubOp;

// 8-bit screens: pixels are palette indices, copied as they are.
struct Index8Layout {
  using Pixel = uint8_t;
  static constexpr int kBytes = 1;
  static constexpr PixelLayout kLayout = PixelLayout::Index8;
};

// The destination's weight q beside the source's p.
enum class DestWeight : uint8_t {
  Complement255,         // 255 - p
  Complement256On32Bit,  // 256 - p on 32-bit pixels (at most 255), 255 - p on 16-bit ones
};

// What a call brings to the rules.
struct BlendInputs {
  int blendParam;                // read clamped to 0..255
  uint32_t modulateColor;        // 0xFFFFFFFF: none
  const int32_t* multiplyTable;  // 256 x 256, entry [i][j] = (i * j) >> 8
  DestWeight destWeight;
};

// What every rule reads of a call, made once.
template <class L>
struct BlendValues {
  L lay{};
  uint32_t p = 0;
  uint32_t q = 0;                                         // the destination's weight
  MulRow rowP = nullptr;                                  // row p
  MulRow rowQ = nullptr;                                  // row q
  MulRow rowR = nullptr, rowG = nullptr, rowB = nullptr;  // the rows of the modulation bytes
  ShiftSumMasks level{};                                  // the sixteen-level weight k = (p + 1) >> 4 (0 to 16)
  ShiftSumMasks rest{};                                   // weight 16 - k
  ShiftSumMasks mod{};                                    // the per-channel sixteen-level weights of the modulation
  ShiftSumMasks level2{}, rest2{}, mod2{};                // the three doubled, for two 16-bit pixels in one word

  constexpr BlendValues() = default;

  constexpr BlendValues(const L& layout, const BlendInputs& in) : lay(layout) {
    p = static_cast<uint32_t>(std::clamp(in.blendParam, 0, 255));
    const bool from256 = in.destWeight == DestWeight::Complement256On32Bit && L::kBytes == 4;
    q = std::min((from256 ? 256u : 255u) - p, 255u);  // 256 only for p = 0, which no rule runs
    const int32_t* t = in.multiplyTable;
    rowP = t + p * 256;
    rowQ = t + q * 256;
    const uint32_t m = in.modulateColor;
    rowR = t + ((m >> 16) & 0xFF) * 256;
    rowG = t + ((m >> 8) & 0xFF) * 256;
    rowB = t + (m & 0xFF) * 256;
    const int k = static_cast<int>((p + 1) >> 4);
    level = MakeShiftSumMasks(lay, k);
    rest = MakeShiftSumMasks(lay, 16 - k);
    mod = MakeChannelShiftSumMasks(lay, static_cast<int>((((m >> 16) & 0xFF) + 1) >> 4),
                                   static_cast<int>((((m >> 8) & 0xFF) + 1) >> 4),
                                   static_cast<int>(((m & 0xFF) + 1) >> 4));
    // Made here once: a pair loop would make them again for every pair.
    level2 = DoubledMasks(level);
    rest2 = DoubledMasks(rest);
    mod2 = DoubledMasks(mod);
  }

  constexpr uint32_t TableTerm(uint32_t x) const { return pixelrule::TableChannels(lay, x, rowP, rowP, rowP); }
  constexpr uint32_t DestTerm(uint32_t d) const { return pixelrule::TableChannels(lay, d, rowQ, rowQ, rowQ); }
  // (a * p) >> 8: a plane byte's strength at the call's p.
  constexpr uint32_t PlaneStrength(uint32_t a) const { return (a * p) >> 8; }
};

template <>
struct BlendValues<Index8Layout> {
  constexpr BlendValues() = default;
  constexpr BlendValues(const Index8Layout&, const BlendInputs&) {}
};

// The value of texel s over d where a loop uses each texel once: the rule's
// Once(s, d) where it has one, the same value in fewer steps, else
// Pixel(Texel(s), d).
template <class R>
constexpr uint32_t Once(const R& rule, uint32_t s, uint32_t d) {
  if constexpr (requires { rule.Once(s, d); }) {
    return rule.Once(s, d);
  } else {
    return rule.Pixel(rule.Texel(s), d);
  }
}

// Rule R with the values of a call.
template <class R, class L>
constexpr R WithValues(const BlendValues<L>& values) {
  R rule{};
  rule.v = values;
  return rule;
}

// The modulated texel s': none, through the table rows of the modulation
// bytes, or at sixteen levels.
struct NoMod {
  static constexpr std::string_view kName = "NoMod";
  template <class V>
  static constexpr uint32_t Apply(const V&, uint32_t s) {
    return s;
  }
};
struct TableMod {
  static constexpr std::string_view kName = "TableMod";
  template <class V>
  static constexpr uint32_t Apply(const V& v, uint32_t s) {
    return pixelrule::TableChannels(v.lay, s, v.rowR, v.rowG, v.rowB);
  }
};
struct FastMod {
  static constexpr std::string_view kName = "FastMod";
  template <class V>
  static constexpr uint32_t Apply(const V& v, uint32_t s) {
    return pixelrule::ShiftSum(s, v.mod);
  }
};

// kLayouts: the layouts (layoutbit) the rule has a form for; kPlane: reads
// the alpha plane; kKey: honours the key; kReads: the value reads d;
// kPairs: has a pair form; kWide: has a wide form, on the layouts of
// kWideLayouts (WideOn); kPlainKey: a stretched draw keys it on bit 0 of its
// flag.  Mod: the modulation of the texel.
template <class M>
struct RuleTraits {
  using Mod = M;
  static constexpr uint8_t kLayouts = layoutbit::kFixed;
  static constexpr bool kPlane = false;
  static constexpr bool kKey = true;
  static constexpr bool kReads = true;
  static constexpr bool kPairs = false;
  static constexpr bool kWide = false;
  static constexpr uint8_t kWideLayouts = layoutbit::kFixed;
  static constexpr bool kPlainKey = false;
};

// Whether rule R has a wide form on layout L.
template <class R, class L>
constexpr bool WideOn() {
  if constexpr (R::kWide) {
    return (R::kWideLayouts & LayoutBitOf(L::kLayout)) != 0;
  } else {
    return false;
  }
}

template <class M>
struct AnyLayoutTraits : RuleTraits<M> {
  static constexpr uint8_t kLayouts = layoutbit::kFixed | layoutbit::kGen;
};

// ---------------------------------------------------------------------------
// Stores: the value does not read d.

// The texel as it is, every bit of it (8-bit indices too).
template <class L>
struct Copy : AnyLayoutTraits<NoMod> {
  static constexpr std::string_view kName = "Copy";
  static constexpr bool kReads = false;
  static constexpr bool kPlainKey = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t) const { return t; }
};

// The palette index as it is, on 8-bit screens.
template <class L>
struct IndexCopy : Copy<L> {
  static constexpr std::string_view kName = "IndexCopy";
  static constexpr uint8_t kLayouts = layoutbit::k8;
};

// The modulated texel.
template <class L, class M>
struct Store : RuleTraits<M> {
  static constexpr std::string_view kName = "Store";
  static constexpr bool kReads = false;
  static constexpr bool kPairs = std::is_same_v<M, FastMod>;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return M::Apply(v, s); }
  constexpr uint32_t Pixel(uint32_t t, uint32_t) const { return t; }
  // Only the sixteen-level modulation has a pair form.
  constexpr uint32_t PairTexel(uint32_t s) const requires std::is_same_v<M, FastMod> {
    return pixelrule::ShiftSum(s, v.mod2);
  }
  constexpr uint32_t PairPixel(uint32_t t, uint32_t) const { return t; }
};

// ---------------------------------------------------------------------------
// BlendNone with an alpha plane.

// a = 255 stores s', else the exact per-channel d + floor((s' - d) * a / 256).
template <class L, class M>
struct NonePlaneExact : AnyLayoutTraits<M> {
  static constexpr std::string_view kName = "NonePlaneExact";
  static constexpr bool kPlane = true;
  static constexpr bool kWide = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return M::Apply(v, s); }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d, uint32_t a) const {
    return a == 255 ? t : pixelrule::ExactLerp(v.lay, d, t, a);
  }
};

// a = 255 stores s, else the wrap-around lerp of pixel_rules.h.
template <class L>
struct NonePlaneLerp : RuleTraits<NoMod> {
  static constexpr std::string_view kName = "NonePlaneLerp";
  static constexpr bool kPlane = true;
  static constexpr bool kWide = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d, uint32_t a) const {
    return a == 255 ? t : pixelrule::Lerp(v.lay, d, t, a);
  }
};

// ---------------------------------------------------------------------------
// BlendAlpha.

// With the plane: a = 255 takes the table mix Tp[s'] + Tq[d], else the exact
// lerp at strength (a * p) >> 8.
struct TexelAndTerm {
  uint32_t texel;  // s'
  uint32_t table;  // Tp[s'] per channel
};

template <class L, class M>
struct AlphaPlaneExact : AnyLayoutTraits<M> {
  static constexpr std::string_view kName = "AlphaPlaneExact";
  static constexpr bool kPlane = true;
  static constexpr bool kWide = true;
  BlendValues<L> v;
  constexpr TexelAndTerm Texel(uint32_t s) const {
    uint32_t t = M::Apply(v, s);
    return {t, v.TableTerm(t)};
  }
  constexpr uint32_t Pixel(const TexelAndTerm& t, uint32_t d, uint32_t a) const {
    if (a == 255) return t.table + v.DestTerm(d);
    return pixelrule::ExactLerp(v.lay, d, t.texel, v.PlaneStrength(a));
  }
};

// With the plane: a = 255 takes the table mix, else the wrap-around lerp at
// strength (a * p) >> 8.
template <class L>
struct AlphaPlaneLerp : RuleTraits<NoMod> {
  static constexpr std::string_view kName = "AlphaPlaneLerp";
  static constexpr bool kPlane = true;
  static constexpr bool kWide = true;
  BlendValues<L> v;
  constexpr TexelAndTerm Texel(uint32_t s) const { return {s, v.TableTerm(s)}; }
  constexpr uint32_t Pixel(const TexelAndTerm& t, uint32_t d, uint32_t a) const {
    if (a == 255) return t.table + v.DestTerm(d);
    return pixelrule::Lerp(v.lay, d, t.texel, v.PlaneStrength(a));
  }
};

// With the plane: per channel (s' * a' + d * (255 - a')) >> 8 at strength
// a' = (a * p) >> 8, a = 255 included.
template <class L, class M>
struct AlphaPlaneMix : RuleTraits<M> {
  static constexpr std::string_view kName = "AlphaPlaneMix";
  static constexpr bool kPlane = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return M::Apply(v, s); }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d, uint32_t a) const {
    return pixelrule::Mix(v.lay, t, v.PlaneStrength(a), d);
  }
};

// With the plane at sixteen levels of weight 8: a = 255 takes the halving
// sum, else the wrap-around lerp at strength a >> 1.
template <class L>
struct AlphaPlaneHalf : RuleTraits<NoMod> {
  static constexpr std::string_view kName = "AlphaPlaneHalf";
  static constexpr bool kPlane = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d, uint32_t a) const {
    return a == 255 ? pixelrule::Half(v.lay, t, d) : pixelrule::Lerp(v.lay, d, t, a >> 1);
  }
};

// With the plane at sixteen levels: a = 255 takes S16(s, k) + S16(d, 16 - k),
// else the wrap-around lerp at strength (a * p) >> 8.
template <class L>
struct AlphaPlaneSixteen : RuleTraits<NoMod> {
  static constexpr std::string_view kName = "AlphaPlaneSixteen";
  static constexpr bool kPlane = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d, uint32_t a) const {
    return a == 255 ? pixelrule::BlendK(t, d, v.level, v.rest) : pixelrule::Lerp(v.lay, d, t, v.PlaneStrength(a));
  }
};

// The table rule: Tp[s'] + Tq[d] per channel, each product truncated by
// itself.  The sum never reaches past a channel, so the two packed terms add
// as whole pixels.
template <class L, class M>
struct AlphaTable : AnyLayoutTraits<M> {
  static constexpr std::string_view kName = "AlphaTable";
  static constexpr bool kWide = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return v.TableTerm(M::Apply(v, s)); }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const { return t + v.DestTerm(d); }
  // Pixel(Texel(s), d) in one step: the two terms of a channel added before
  // they are packed.
  constexpr uint32_t Once(uint32_t s, uint32_t d) const {
    return pixelrule::TableMix(v.lay, M::Apply(v, s), v.rowP, d, v.rowQ);
  }
};

// The table rule at p = 128 on 32-bit pixels, where Tp[s] + Tq[d] is
// (s >> 1) + (d >> 1) per channel: its wide form takes the halving sum.
template <class L>
struct AlphaTableHalf : AlphaTable<L, NoMod> {
  static constexpr std::string_view kName = "AlphaTableHalf";
  static constexpr uint8_t kLayouts = layoutbit::k888;
};

// The sixteen-level rule: S16(s', k) + S16(d, 16 - k).
template <class L, class M>
struct AlphaSixteen : RuleTraits<M> {
  static constexpr std::string_view kName = "AlphaSixteen";
  static constexpr bool kPairs = true;
  static constexpr bool kWide = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return pixelrule::ShiftSum(M::Apply(v, s), v.level); }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const { return t + pixelrule::ShiftSum(d, v.rest); }
  constexpr uint32_t PairTexel(uint32_t s) const {
    uint32_t m = s;
    if constexpr (std::is_same_v<M, FastMod>) m = pixelrule::ShiftSum(s, v.mod2);
    static_assert(!std::is_same_v<M, TableMod>, "the table modulation has no pair form");
    return pixelrule::ShiftSum(m, v.level2);
  }
  constexpr uint32_t PairPixel(uint32_t t, uint32_t d) const { return t + pixelrule::ShiftSum(d, v.rest2); }
};

// Weight 8 without modulation: the exact average of s and d.
template <class L>
struct AlphaAverage : RuleTraits<NoMod> {
  static constexpr std::string_view kName = "AlphaAverage";
  static constexpr bool kPairs = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const { return pixelrule::Average(v.lay, d, t); }
  constexpr uint32_t PairTexel(uint32_t s) const { return s; }
  constexpr uint32_t PairPixel(uint32_t t, uint32_t d) const {
    return (d & t) + (((d ^ t) >> 1) & Doubled(L::sumMask[1]));
  }
};

// (d * (255 - p) + s * p) >> 8 per channel, exactly.
template <class L>
struct AlphaExact : AnyLayoutTraits<NoMod> {
  static constexpr std::string_view kName = "AlphaExact";
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const { return pixelrule::ExactAlpha(v.lay, t, d, v.p); }
};

// The byte-lane blend (channel lanes on 16-bit pixels).
template <class L>
struct AlphaLane : AnyLayoutTraits<NoMod> {
  static constexpr std::string_view kName = "AlphaLane";
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const {
    if constexpr (L::kBytes == 4) {
      return pixelrule::ByteLaneMix(t, d, v.p);
    } else {
      return pixelrule::ChannelLaneMix(v.lay, t, d, v.p);
    }
  }
};

// ---------------------------------------------------------------------------
// BlendAdd and BlendSub: Op is AddOp or SubOp (the packed saturating rules).

// With the plane: A = Tp[s'] per channel; a = 255 applies A, else
// (a * A_c) >> 8 per channel.
template <class L, class Op, class M>
struct SatPlaneOfTerm : AnyLayoutTraits<M> {
  static constexpr std::string_view kName = "SatPlaneOfTerm";
  static constexpr bool kPlane = true;
  static constexpr bool kWide = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return v.TableTerm(M::Apply(v, s)); }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d, uint32_t a) const {
    return Op::Sat(v.lay, d, a == 255 ? t : pixelrule::Scale(v.lay, t, a));
  }
};

// With the plane: s' scaled by (a * p) >> 8 per channel, a = 255 included.
template <class L, class Op, class M>
struct SatPlaneScaled : RuleTraits<M> {
  static constexpr std::string_view kName = "SatPlaneScaled";
  static constexpr bool kPlane = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return M::Apply(v, s); }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d, uint32_t a) const {
    return Op::Sat(v.lay, d, pixelrule::Scale(v.lay, t, v.PlaneStrength(a)));
  }
};

// With the plane: a = 255 applies Tp[s], else s scaled by (a * p) >> 8.
template <class L, class Op>
struct SatPlaneTable : RuleTraits<NoMod> {
  static constexpr std::string_view kName = "SatPlaneTable";
  static constexpr bool kPlane = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d, uint32_t a) const {
    return Op::Sat(v.lay, d, a == 255 ? v.TableTerm(t) : pixelrule::Scale(v.lay, t, v.PlaneStrength(a)));
  }
};

// With the plane at p = 255: a = 255 applies s, else s scaled by a.
template <class L, class Op>
struct SatPlaneFull : RuleTraits<NoMod> {
  static constexpr std::string_view kName = "SatPlaneFull";
  static constexpr bool kPlane = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d, uint32_t a) const {
    return Op::Sat(v.lay, d, a == 255 ? t : pixelrule::Scale(v.lay, t, a));
  }
};

// With the plane at sixteen levels: a = 255 applies S16(s, k), else s
// scaled by (a * p) >> 8.
template <class L, class Op>
struct SatPlaneSixteen : RuleTraits<NoMod> {
  static constexpr std::string_view kName = "SatPlaneSixteen";
  static constexpr bool kPlane = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d, uint32_t a) const {
    return Op::Sat(v.lay, d,
                   a == 255 ? pixelrule::ShiftSum(t, v.level) : pixelrule::Scale(v.lay, t, v.PlaneStrength(a)));
  }
};

// Without the plane: A = Tp[s'] per channel.
template <class L, class Op, class M>
struct SatTable : AnyLayoutTraits<M> {
  static constexpr std::string_view kName = "SatTable";
  static constexpr bool kWide = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return v.TableTerm(M::Apply(v, s)); }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const { return Op::Sat(v.lay, d, t); }
};

// Sixteen levels: A = S16(s', k), k from 1 to 16 (16 takes s' whole).
template <class L, class Op, class M>
struct SatSixteen : RuleTraits<M> {
  static constexpr std::string_view kName = "SatSixteen";
  static constexpr bool kWide = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return pixelrule::ShiftSum(M::Apply(v, s), v.level); }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const { return Op::Sat(v.lay, d, t); }
};

// The sixteen-level add OR-ing only the destination's lowest bits of green
// and red.
template <class L>
struct AddSixteenOwnLow : RuleTraits<NoMod> {
  static constexpr std::string_view kName = "AddSixteenOwnLow";
  static constexpr bool kWide = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return pixelrule::ShiftSum(s, v.level); }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const { return pixelrule::SatAdd(v.lay, d, t, false); }
};

// Halved packed add or subtract of S16(s', k) (16-bit pixels).
template <class L, class Op, class M>
struct Halved : RuleTraits<M> {
  static constexpr std::string_view kName = "Halved";
  static constexpr bool kPairs = true;
  static constexpr bool kWide = true;
  static constexpr uint8_t kWideLayouts = layoutbit::k565 | layoutbit::k555;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return pixelrule::ShiftSum(M::Apply(v, s), v.level); }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const { return Op::Halved(v.lay, d, t); }
  constexpr uint32_t PairTexel(uint32_t s) const {
    uint32_t m = s;
    if constexpr (std::is_same_v<M, FastMod>) m = pixelrule::ShiftSum(s, v.mod2);
    static_assert(!std::is_same_v<M, TableMod>, "the table modulation has no pair form");
    return pixelrule::ShiftSum(m, v.level2);
  }
  constexpr uint32_t PairPixel(uint32_t t, uint32_t d) const { return Op::template HalvedPair<L>(d, t); }
};

// The byte-lane add (channel lanes on 16-bit pixels).
template <class L>
struct AddLane : AnyLayoutTraits<NoMod> {
  static constexpr std::string_view kName = "AddLane";
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const {
    if constexpr (L::kBytes == 4) {
      return pixelrule::ByteLaneAdd(t, d, v.p);
    } else {
      return pixelrule::ChannelLaneAdd(v.lay, t, d, v.p);
    }
  }
};

// The exact add and subtract of (s * p) >> 8 per channel.
template <class L>
struct AddExact : AnyLayoutTraits<NoMod> {
  static constexpr std::string_view kName = "AddExact";
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const { return pixelrule::ExactAdd(v.lay, t, d, v.p); }
};
template <class L>
struct SubExact : AnyLayoutTraits<NoMod> {
  static constexpr std::string_view kName = "SubExact";
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const { return pixelrule::ExactSub(v.lay, t, d, v.p); }
};

// ---------------------------------------------------------------------------
// BlendMul and BlendXor: every pixel is written, the key is not read.

// d_c * s'_c / max_c.
template <class L, class M>
struct Mul : AnyLayoutTraits<M> {
  static constexpr std::string_view kName = "Mul";
  static constexpr bool kKey = false;
  static constexpr bool kWide = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return M::Apply(v, s); }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const { return pixelrule::Mul(v.lay, t, d); }
};

template <class L>
struct Xor : RuleTraits<NoMod> {
  static constexpr std::string_view kName = "Xor";
  static constexpr uint8_t kLayouts = layoutbit::kAll16;
  static constexpr bool kPairs = true;
  BlendValues<L> v;
  constexpr uint32_t Texel(uint32_t s) const { return s; }
  constexpr uint32_t Pixel(uint32_t t, uint32_t d) const { return t ^ d; }
  constexpr uint32_t PairTexel(uint32_t s) const { return s; }
  constexpr uint32_t PairPixel(uint32_t t, uint32_t d) const { return t ^ d; }
};

// ---------------------------------------------------------------------------
// Names.  Every table names a rule as this file does: the template's name
// and its parameters but the layout, e.g. "SatTable<AddOp, NoMod>", so that
// a row that fails its test names the same arithmetic in every family.

namespace detail {

template <template <class...> class R, class... P>
constexpr size_t RuleNameLength() {
  size_t n = R<Rgb565Layout, P...>::kName.size();
  if constexpr (sizeof...(P) > 0) n += 2 * sizeof...(P) + (P::kName.size() + ...);  // "<", ", " between, ">"
  return n;
}

template <template <class...> class R, class... P>
constexpr std::array<char, RuleNameLength<R, P...>() + 1> RuleNameText() {
  std::array<char, RuleNameLength<R, P...>() + 1> text{};
  size_t at = 0;
  auto put = [&](std::string_view part) {
    for (char c : part) text[at++] = c;
  };
  put(R<Rgb565Layout, P...>::kName);
  if constexpr (sizeof...(P) > 0) {
    bool first = true;
    put("<");
    ((put(first ? "" : ", "), put(P::kName), first = false), ...);
    put(">");
  }
  return text;
}

template <template <class...> class R, class... P>
inline constexpr auto kRuleNameText = RuleNameText<R, P...>();

}  // namespace detail

// The name of rule R with parameters P (all but the layout).
template <template <class...> class R, class... P>
inline constexpr const char* kRuleName = detail::kRuleNameText<R, P...>.data();

}  // namespace blend
