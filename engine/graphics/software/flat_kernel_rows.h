// The table of the flat-colour kernels: one row a rule and the calls it is
// chosen for, walked in order (flat_kernels.cpp chooses), and each rule's
// entry points on every layout it has a form for, one pixel at a time and
// at every vector width.  This header only declares the loops:
// flat_kernels.cpp defines those of one pixel (and of pairs), and
// flat_kernel_wide.inc those of each vector width for its own file
// (flat_kernel_w16.cpp, _w32, _w64), where the loops of that width that the
// rows name are made.  Rows name their rules as the pixel library does
// (blend_rules.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/software/flat_kernels.h"
#include "platform/cpu_vectors.h"
#include "platform/pixel/blend_rules.h"
#include "platform/pixel/kernel_table.h"
#include "platform/pixel/wide_for.h"

namespace flatkernel {

// Each loop is declared flattened as it is defined: the table below takes
// the loops' addresses before their definitions, and gcc then keeps the
// attributes of this declaration only.

// The loops of one pixel at a time (flat_kernels.cpp): what rule R works
// out of the colour once per call, its span, its span in pixel pairs, its
// points and its line; and those of 8-bit screens, which store the colour's
// low byte.
template <class L, class R>
void Prepare(FlatBlend* b, const int32_t* table);
template <class L, class R>
[[gnu::flatten]] void Span(const FlatBlend& blend, uint8_t* dest, const uint8_t* read, int count);
template <class L, class R>
[[gnu::flatten]] void PairSpan(const FlatBlend& blend, uint8_t* dest, const uint8_t* read, int count);
template <class L, class R>
[[gnu::flatten]] void Points(const FlatBlend& blend, uint8_t* const* dest, const uint8_t* const* read, int count);
template <class L, class R>
[[gnu::flatten]] void Line(const FlatBlend& blend, uint8_t* dest, const FlatLineSteps& s);
void IndexSpan(const FlatBlend& b, uint8_t* dest, const uint8_t*, int count);
void IndexPoints(const FlatBlend& b, uint8_t* const* dest, const uint8_t* const*, int count);
void IndexLine(const FlatBlend& b, uint8_t* dest, const FlatLineSteps& s);

// The loops of a vector of pixels a step, in the files of each vector width
// (flat_kernel_wide.inc): rule R's span and block of rows, the copy rule's
// fills, and the sixteen-level mean's choice of the loops of the call's
// weight.
#define FLAT_WIDE_LOOPS_OF_WIDTH(ns)                                                                        \
  namespace ns {                                                                                            \
  template <class L, class R>                                                                               \
  [[gnu::flatten]] void RunSpan(const FlatBlend& b, uint8_t* dest, const uint8_t* read, int count);         \
  template <class L, class R>                                                                               \
  [[gnu::flatten]] void RunRows(const FlatBlend& b, const FlatRowSpan* rows, int count, uint8_t* dest,      \
                                ptrdiff_t destPitch, const uint8_t* read, ptrdiff_t readPitch);             \
  template <class L>                                                                                        \
  [[gnu::flatten]] void SixteenAlphaOfWeight(FlatBlend* b);                                                 \
  template <class L>                                                                                        \
  [[gnu::flatten]] void FillSpan(const FlatBlend& b, uint8_t* dest, const uint8_t*, int count);             \
  template <class L>                                                                                        \
  [[gnu::flatten]] void FillSpanRows(const FlatBlend& b, const FlatRowSpan* rows, int count, uint8_t* dest, \
                                     ptrdiff_t destPitch, const uint8_t*, ptrdiff_t);                       \
  }
PIXEL_FOR_EVERY_WIDTH(FLAT_WIDE_LOOPS_OF_WIDTH)
#undef FLAT_WIDE_LOOPS_OF_WIDTH

// Rule R's entry points on layout L one pixel at a time: pixel pairs on the
// 5:6:5 and 5:5:5 layouts for the rules that have a pair form.
template <class L, class R>
constexpr FlatEntry kSingleEntry = [] {
  if constexpr (std::is_same_v<L, blend::Index8Layout>) {
    return FlatEntry{.span = &IndexSpan, .rows = nullptr, .points = &IndexPoints, .line = &IndexLine};
  } else if constexpr (R::kPairs && L::kBytes == 2 && !std::is_same_v<L, Generic16Layout>) {
    return FlatEntry{.span = &PairSpan<L, R>, .rows = nullptr, .points = &Points<L, R>, .line = &Line<L, R>};
  } else {
    return FlatEntry{.span = &Span<L, R>, .rows = nullptr, .points = &Points<L, R>, .line = &Line<L, R>};
  }
}();

// Rule R's entry points on layout L for vectors of `Width`: its wide form
// where it has one on L (the copy's fills on every layout of 16 and 32
// bits; the sixteen-level mean's loops are those of the call's weight, set
// once per call), else those of one pixel at a time.  A line's pixels and
// the points lie one by one: their loops are those of one pixel a step.
template <class L, class R, platform::cpu::VectorWidth Width>
constexpr FlatEntry kEntryAt = [] {
  FlatEntry entry = kSingleEntry<L, R>;
  if constexpr (std::is_same_v<L, blend::Index8Layout>) {
    return entry;
  } else if constexpr (std::is_same_v<R, blend::Copy<L>>) {
    entry.span = PIXEL_WIDE_FOR(Width, FillSpan<L>);
    entry.rows = PIXEL_WIDE_FOR(Width, FillSpanRows<L>);
  } else if constexpr (blend::WideOn<R, L>() && !std::is_same_v<L, Generic16Layout>) {
    entry.span = PIXEL_WIDE_FOR(Width, RunSpan<L, R>);
    entry.rows = PIXEL_WIDE_FOR(Width, RunRows<L, R>);
    if constexpr (std::is_same_v<R, blend::AlphaSixteen<L, blend::NoMod>>) {
      entry.ofWeight = PIXEL_WIDE_FOR(Width, SixteenAlphaOfWeight<L>);
    }
  }
  return entry;
}();

// Rule R (on layout L) with its loops.
template <class R, class L>
constexpr FlatLoop kLoopsOn = [] {
  using platform::cpu::VectorWidth;
  constexpr auto prepare = [] {
    if constexpr (std::is_same_v<L, blend::Index8Layout>) {
      return static_cast<void (*)(FlatBlend*, const int32_t*)>(nullptr);
    } else {
      return &Prepare<L, R>;
    }
  }();
  return FlatLoop{prepare,
                  kSingleEntry<L, R>,
                  {kEntryAt<L, R, VectorWidth::Bytes16>, kEntryAt<L, R, VectorWidth::Bytes32>,
                   kEntryAt<L, R, VectorWidth::Bytes64>},
                  false,
                  false};
}();

// The loops of rule R with parameters P (blend_rules.h) on every layout it
// has a form for.
template <template <class...> class R, class... P>
constexpr kerneltable::LoopsByLayout<const FlatLoop*> kLoops = [] {
  kerneltable::LoopsByLayout<const FlatLoop*> loops{};
  auto put = [&]<class L>(L) {
    if constexpr ((R<L, P...>::kLayouts & LayoutBitOf(L::kLayout)) != 0) {
      loops.Put(L::kLayout, &kLoopsOn<R<L, P...>, L>);
    }
  };
  put(blend::Index8Layout{});
  put(Rgb565Layout{});
  put(Rgb555Layout{});
  put(Generic16Layout{});
  put(Rgb888Layout{});
  return loops;
}();

// The triangle's spans come in two sets: a colour the span did not scale
// (kTrianglePlain) and one it scaled by the modulation colour.
enum SetBit : uint8_t {
  kCircle = 1,
  kShapes = 2,
  kSingle = 4,
  kStrokes = 32,
  kAllSets = kCircle | kShapes | kSingle | kStrokes,
  kTrianglePlain = 8,
  kTriangleScaled = 16,
  kTriangle = kTrianglePlain | kTriangleScaled,
};
constexpr uint8_t kCurves = kCircle | kStrokes;

// The table, in the order it is walked.  Columns: layouts, mode, sixteen
// levels, classes of p, rule sets, outcome.
inline constexpr auto kFlatRows = [] {
  using namespace kerneltable;
  using namespace layoutbit;
  using namespace blend;
  constexpr uint8_t kColor = kFixed | kGen;
#define NOTHING Outcome::Nothing, nullptr, "Nothing"
#define RULE(...) Outcome::Draw, &kLoops<__VA_ARGS__>, kRuleName<__VA_ARGS__>
  return std::to_array<FlatKernelRow>({
      // The triangle's spans: nothing in the modes other than these four, the
      // exact mean only for a colour the span did not scale.
      {{k8, kAnyMode, {Any}, kPAny}, kTriangle, RULE(IndexCopy)},
      {{kColor, BlendNone, {Any}, kPAny}, kTriangle, RULE(Copy)},
      {{kColor, BlendAlpha, {No}, kPZero}, kTriangle, NOTHING},
      {{kColor, BlendAlpha, {Yes}, kPLow}, kTriangle, NOTHING},
      {{kColor, BlendAlpha, {Any}, kPFull}, kTriangle, RULE(Copy)},
      {{kGen, BlendAlpha, {Any}, kPAny}, kTriangle, RULE(AlphaTable, NoMod)},
      {{kFixed, BlendAlpha, {No}, kPAny}, kTriangle, RULE(AlphaTable, NoMod)},
      {{kFixed, BlendAlpha, {Yes}, kPHalfLevel}, kTrianglePlain, RULE(AlphaAverage)},
      {{kFixed, BlendAlpha, {Yes}, kPAny}, kTriangle, RULE(AlphaSixteen, NoMod)},
      {{kColor, BlendAdd, {No}, kPZero}, kTriangle, NOTHING},
      {{kColor, BlendAdd, {Yes}, kPLow}, kTriangle, NOTHING},
      {{kFixed, BlendAdd, {Yes}, kPAny}, kTriangle, RULE(SatSixteen, AddOp, NoMod)},
      {{kColor, BlendAdd, {Any}, kPAny}, kTriangle, RULE(SatTable, AddOp, NoMod)},
      {{kColor, BlendSub, {No}, kPZero}, kTriangle, NOTHING},
      {{kColor, BlendSub, {Yes}, kPLow}, kTriangle, NOTHING},
      {{kFixed, BlendSub, {Yes}, kPAny}, kTriangle, RULE(SatSixteen, SubOp, NoMod)},
      {{kColor, BlendSub, {Any}, kPAny}, kTriangle, RULE(SatTable, SubOp, NoMod)},

      {{k8, kAnyMode, {Any}, kPAny}, kAllSets, RULE(IndexCopy)},
      {{kColor, BlendNone, {Any}, kPAny}, kAllSets, RULE(Copy)},

      {{kColor, BlendAlpha, {Any}, kPFull}, kAllSets, RULE(Copy)},
      {{kColor, BlendAlpha, {No}, kPZero}, kAllSets, NOTHING},
      {{kColor, BlendAlpha, {Yes}, kPLow}, kAllSets, NOTHING},
      {{kColor, BlendAlpha, {Any}, kPAny}, kSingle, RULE(AlphaExact)},
      {{kFixed, BlendAlpha, {Yes}, kPAny}, kCurves | kShapes, RULE(AlphaSixteen, NoMod)},
      {{kFixed, BlendAlpha, {No}, kPAny}, kCurves | kShapes, RULE(AlphaTable, NoMod)},
      {{kGen, BlendAlpha, {Any}, kPAny}, kCurves, RULE(AlphaTable, NoMod)},
      {{kGen, BlendAlpha, {Any}, kPAny}, kShapes, RULE(AlphaExact)},

      {{kColor, BlendAdd, {No}, kPZero}, kAllSets, NOTHING},
      {{kColor, BlendAdd, {Yes}, kPLow}, kAllSets, NOTHING},
      {{kColor, BlendAdd, {Any}, kPAny}, kSingle, RULE(AddExact)},
      {{kFixed, BlendAdd, {Yes}, kPAny}, kCircle, RULE(AddSixteenOwnLow)},
      {{kFixed, BlendAdd, {Yes}, kPAny}, kStrokes, RULE(SatSixteen, AddOp, NoMod)},
      {{kColor, BlendAdd, {Any}, kPAny}, kCurves, RULE(SatTable, AddOp, NoMod)},
      {{kGen, BlendAdd, {Any}, kPAny}, kShapes, RULE(AddExact)},
      {{k888, BlendAdd, {Yes}, kPAny}, kShapes, RULE(SatSixteen, AddOp, NoMod)},
      {{k565 | k555, BlendAdd, {Yes}, kPAny}, kShapes, RULE(Halved, AddOp, NoMod)},
      {{kFixed, BlendAdd, {No}, kPAny}, kShapes, RULE(SatTable, AddOp, NoMod)},

      {{kColor, BlendSub, {No}, kPZero}, kAllSets, NOTHING},
      {{kColor, BlendSub, {Yes}, kPLow}, kAllSets, NOTHING},
      {{kColor, BlendSub, {Any}, kPAny}, kSingle, RULE(SubExact)},
      {{kFixed, BlendSub, {Yes}, kPAny}, kCurves, RULE(SatSixteen, SubOp, NoMod)},
      {{kColor, BlendSub, {Any}, kPAny}, kCurves, RULE(SatTable, SubOp, NoMod)},
      {{kGen, BlendSub, {Any}, kPAny}, kShapes, RULE(SubExact)},
      {{k888, BlendSub, {Yes}, kPAny}, kShapes, RULE(SatSixteen, SubOp, NoMod)},
      {{k565 | k555, BlendSub, {Yes}, kPAny}, kShapes, RULE(Halved, SubOp, NoMod)},
      {{kFixed, BlendSub, {No}, kPAny}, kShapes, RULE(SatTable, SubOp, NoMod)},

      {{kColor, BlendMul, {Any}, kPAny}, kAllSets, RULE(Mul, NoMod)},
  });
#undef NOTHING
#undef RULE
}();

// Every row that draws has a loop for each of its layouts.
static_assert(std::ranges::all_of(kFlatRows, [](const FlatKernelRow& r) {
  return r.outcome != kerneltable::Outcome::Draw || r.loops->Covers(r.gate.layouts);
}));

}  // namespace flatkernel
