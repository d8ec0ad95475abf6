// The rules of the image-transform kernels, as templates over the pixel
// layout.  A rule splits its work in two: Texel(s) is what depends on the
// texel alone (the modulated texel, the blend amount, the texel's table
// term), worked out once per texel, and Pixel(term, d) or, for rules that
// read the alpha plane, Pixel(term, d, a) with a from 1 to 255, the value
// written over d.  The loops (transform_kernel_loops.h) test the key and
// a = 0 themselves.  Every value comes from the rules of pixel_rules.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "platform/pixel/pixel_layout.h"
#include "platform/pixel/pixel_pairs.h"
#include "platform/pixel/pixel_rules.h"
#include "engine/graphics/software/transform_kernels.h"

namespace transformkernel {

// 8-bit screens: texels are palette indices, copied as they are.
struct Index8Layout {
  using Pixel = uint8_t;
  static constexpr int kBytes = 1;
  static constexpr PixelLayout kLayout = PixelLayout::Index8;
};

// What every rule reads of a call, prepared once.
template <class L>
struct CallValues {
  L lay;
  uint32_t p;
  MulRow rowP;              // row p
  MulRow rowQ;              // row 255 - p
  MulRow rowR, rowG, rowB;  // the rows of the modulation bytes
  ShiftSumMasks level;      // the sixteen-level weight k = (p + 1) >> 4 (1 to 16)
  ShiftSumMasks rest;       // weight 16 - k
  ShiftSumMasks mod;        // the per-channel weights of the modulation

  CallValues(const L& layout, const TransformCall& c) : lay(layout) {
    p = static_cast<uint32_t>(std::clamp(c.blendParam, 0, 255));
    const int32_t* t = c.multiplyTable;
    rowP = t + p * 256;
    rowQ = t + (255 - p) * 256;
    uint32_t m = c.modulateColor;
    rowR = t + ((m >> 16) & 0xFF) * 256;
    rowG = t + ((m >> 8) & 0xFF) * 256;
    rowB = t + (m & 0xFF) * 256;
    int k = static_cast<int>((p + 1) >> 4);
    level = MakeShiftSumMasks(lay, k);
    rest = MakeShiftSumMasks(lay, 16 - k);
    mod = MakeChannelShiftSumMasks(lay, static_cast<int>((((m >> 16) & 0xFF) + 1) >> 4),
                                   static_cast<int>((((m >> 8) & 0xFF) + 1) >> 4),
                                   static_cast<int>(((m & 0xFF) + 1) >> 4));
  }

  uint32_t TableTerm(uint32_t x) const { return pixelrule::TableChannels(lay, x, rowP, rowP, rowP); }
  uint32_t DestTerm(uint32_t d) const { return pixelrule::TableChannels(lay, d, rowQ, rowQ, rowQ); }
};

template <>
struct CallValues<Index8Layout> {
  CallValues(const Index8Layout&, const TransformCall&) {}
};

// The modulated texel s': none, the table form or the sixteen-level form.
struct NoMod {
  template <class V>
  static uint32_t Apply(const V&, uint32_t s) {
    return s;
  }
};
struct TableMod {
  template <class V>
  static uint32_t Apply(const V& v, uint32_t s) {
    return pixelrule::TableChannels(v.lay, s, v.rowR, v.rowG, v.rowB);
  }
};
struct FastMod {
  template <class V>
  static uint32_t Apply(const V& v, uint32_t s) {
    return pixelrule::ShiftSum(s, v.mod);
  }
};

// kLayouts: the layouts (layoutbit) the rule has a form for; kPlane: reads
// the alpha plane; kKey: honours the key; kPlainKey: the stretched walk's key
// test reads bit 0 only; kStores: the value does not depend on d.
struct RuleTraits {
  static constexpr uint8_t kLayouts = layoutbit::kFixed;
  static constexpr bool kPlane = false;
  static constexpr bool kKey = true;
  static constexpr bool kPlainKey = false;
  static constexpr bool kStores = false;
};

struct AllLayoutTraits : RuleTraits {
  static constexpr uint8_t kLayouts = layoutbit::kFixed | layoutbit::kGen;
};

// The texel copied as it is, every bit of it.
template <class L>
struct Copy : AllLayoutTraits {
  static constexpr bool kPlainKey = true;
  static constexpr bool kStores = true;
  CallValues<L> v;
  uint32_t Texel(uint32_t s) const { return s; }
  uint32_t Pixel(uint32_t t, uint32_t) const { return t; }
};

struct IndexTraits : RuleTraits {
  static constexpr uint8_t kLayouts = layoutbit::k8;
  static constexpr bool kPlainKey = true;
  static constexpr bool kStores = true;
};

template <class L>
struct IndexCopy : IndexTraits {
  CallValues<L> v;
  uint32_t Texel(uint32_t s) const { return s; }
  uint32_t Pixel(uint32_t t, uint32_t) const { return t; }
};

// The modulated texel stored.
template <class L, class M>
struct StoreT : RuleTraits {
  static constexpr bool kStores = true;
  CallValues<L> v;
  uint32_t Texel(uint32_t s) const { return M::Apply(v, s); }
  uint32_t Pixel(uint32_t t, uint32_t) const { return t; }
};

// BlendNone with the plane: a = 255 stores s', else the exact per-channel
// d + floor((s' - d) * a / 256).
template <class L, class M>
struct NonePlaneT : AllLayoutTraits {
  static constexpr bool kPlane = true;
  CallValues<L> v;
  uint32_t Texel(uint32_t s) const { return M::Apply(v, s); }
  uint32_t Pixel(uint32_t t, uint32_t d, uint32_t a) const {
    return a == 255 ? t : pixelrule::ExactLerp(v.lay, d, t, a);
  }
};

// BlendAlpha with the plane: a = 255 takes the table mix Tq[d] + Tp[s'],
// else the exact lerp at strength (a * p) >> 8.
struct AlphaPlaneTerm {
  uint32_t texel;  // s'
  uint32_t table;  // Tp[s'] per channel
};

template <class L, class M>
struct AlphaPlaneT : AllLayoutTraits {
  static constexpr bool kPlane = true;
  CallValues<L> v;
  AlphaPlaneTerm Texel(uint32_t s) const {
    uint32_t t = M::Apply(v, s);
    return {t, v.TableTerm(t)};
  }
  uint32_t Pixel(const AlphaPlaneTerm& t, uint32_t d, uint32_t a) const {
    if (a == 255) return t.table + v.DestTerm(d);
    return pixelrule::ExactLerp(v.lay, d, t.texel, (a * v.p) >> 8);
  }
};

// The table alpha rule: Tp[s'] + Tq[d] per channel, each product truncated
// by itself.  The sum never reaches past a channel, so the two packed terms
// add as whole pixels.
template <class L, class M>
struct AlphaTableT : AllLayoutTraits {
  CallValues<L> v;
  uint32_t Texel(uint32_t s) const { return v.TableTerm(M::Apply(v, s)); }
  uint32_t Pixel(uint32_t t, uint32_t d) const { return t + v.DestTerm(d); }
};

// The sixteen-level alpha rule: S16(s', k) + S16(d, 16 - k).
template <class L, class M>
struct AlphaSixteenT : RuleTraits {
  CallValues<L> v;
  uint32_t Texel(uint32_t s) const { return pixelrule::ShiftSum(M::Apply(v, s), v.level); }
  uint32_t Pixel(uint32_t t, uint32_t d) const { return t + pixelrule::ShiftSum(d, v.rest); }
};

// Weight 8 without modulation: the exact average of s and d.
template <class L>
struct AlphaAverage : RuleTraits {
  CallValues<L> v;
  uint32_t Texel(uint32_t s) const { return s; }
  uint32_t Pixel(uint32_t t, uint32_t d) const { return pixelrule::Average(v.lay, d, t); }
};

// Add and subtract: the amount A is worked out per texel; Op is
// pixelrule::AddOp or pixelrule::SubOp (the packed saturating rules).
using pixelrule::AddOp;
using pixelrule::SubOp;

// With the plane: A = Tp[s'] per channel; a = 255 applies A, else
// (a * A_c) >> 8 per channel.
template <class L, class Op, class M>
struct SatPlaneT : AllLayoutTraits {
  static constexpr bool kPlane = true;
  CallValues<L> v;
  uint32_t Texel(uint32_t s) const { return v.TableTerm(M::Apply(v, s)); }
  uint32_t Pixel(uint32_t t, uint32_t d, uint32_t a) const {
    return Op::Sat(v.lay, d, a == 255 ? t : pixelrule::Scale(v.lay, t, a));
  }
};

// Without the plane: A = Tp[s'] per channel.
template <class L, class Op, class M>
struct SatTableT : AllLayoutTraits {
  CallValues<L> v;
  uint32_t Texel(uint32_t s) const { return v.TableTerm(M::Apply(v, s)); }
  uint32_t Pixel(uint32_t t, uint32_t d) const { return Op::Sat(v.lay, d, t); }
};

// Sixteen levels: A = S16(s', k), k from 1 to 16 (16 takes s' whole).
template <class L, class Op, class M>
struct SatSixteenT : RuleTraits {
  CallValues<L> v;
  uint32_t Texel(uint32_t s) const { return pixelrule::ShiftSum(M::Apply(v, s), v.level); }
  uint32_t Pixel(uint32_t t, uint32_t d) const { return Op::Sat(v.lay, d, t); }
};

// BlendMul: d_c * s'_c / max_c; every pixel is written.
template <class L, class M>
struct MulT : AllLayoutTraits {
  static constexpr bool kKey = false;
  CallValues<L> v;
  uint32_t Texel(uint32_t s) const { return M::Apply(v, s); }
  uint32_t Pixel(uint32_t t, uint32_t d) const { return pixelrule::Mul(v.lay, t, d); }
};

// The rules by name.
template <class L>
using StoreMod = StoreT<L, TableMod>;
template <class L>
using StoreModFast = StoreT<L, FastMod>;
template <class L>
using NonePlane = NonePlaneT<L, NoMod>;
template <class L>
using NonePlaneMod = NonePlaneT<L, TableMod>;
template <class L>
using AlphaPlane = AlphaPlaneT<L, NoMod>;
template <class L>
using AlphaPlaneMod = AlphaPlaneT<L, TableMod>;
template <class L>
using AlphaTable = AlphaTableT<L, NoMod>;
template <class L>
using AlphaTableMod = AlphaTableT<L, TableMod>;
template <class L>
using AlphaSixteen = AlphaSixteenT<L, NoMod>;
template <class L>
using AlphaSixteenMod = AlphaSixteenT<L, FastMod>;
template <class L>
using AddPlane = SatPlaneT<L, AddOp, NoMod>;
template <class L>
using AddPlaneMod = SatPlaneT<L, AddOp, TableMod>;
template <class L>
using AddTable = SatTableT<L, AddOp, NoMod>;
template <class L>
using AddTableMod = SatTableT<L, AddOp, TableMod>;
template <class L>
using AddSixteen = SatSixteenT<L, AddOp, NoMod>;
template <class L>
using AddSixteenMod = SatSixteenT<L, AddOp, FastMod>;
template <class L>
using SubPlane = SatPlaneT<L, SubOp, NoMod>;
template <class L>
using SubPlaneMod = SatPlaneT<L, SubOp, TableMod>;
template <class L>
using SubTable = SatTableT<L, SubOp, NoMod>;
template <class L>
using SubTableMod = SatTableT<L, SubOp, TableMod>;
template <class L>
using SubSixteen = SatSixteenT<L, SubOp, NoMod>;
template <class L>
using SubSixteenMod = SatSixteenT<L, SubOp, FastMod>;
template <class L>
using Mul = MulT<L, NoMod>;
template <class L>
using MulMod = MulT<L, TableMod>;

}  // namespace transformkernel
