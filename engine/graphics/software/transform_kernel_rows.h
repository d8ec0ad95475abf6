// The table of the image-transform kernels: one row a rule and the walkers
// and flags it is chosen for, walked in order (transform_kernel_select.cpp
// chooses), and each rule's loops on every layout it has a form for, at
// every vector width.  This header only declares the loops:
// transform_kernel_loops.h defines those of one pixel at a time for the
// choosing file, and transform_wide.inc those of each vector width for its
// own files (transform_stretch_w16.cpp, transform_span32_w16.cpp,
// transform_span565_w16.cpp and transform_span555_w16.cpp, and the same for
// _w32 and _w64), where the loops of that width that the rows name are made.
// Rows name their rules as the pixel library does (blend_rules.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/software/transform_kernels.h"
#include "platform/cpu_vectors.h"
#include "platform/pixel/blend_rules.h"
#include "platform/pixel/kernel_table.h"
#include "platform/pixel/wide_for.h"

namespace transformkernel {

// The layouts with wide forms: 32-bit, 5:6:5 and 5:5:5.
template <class L>
constexpr bool kWideLayout =
    std::is_same_v<L, Rgb888Layout> || std::is_same_v<L, Rgb565Layout> || std::is_same_v<L, Rgb555Layout>;

// Rules with wide span forms, on the layouts that have them: the texels of a
// vector of pixels gathered, then blended a vector at a time.
template <class L, class R>
constexpr bool kWideSpan = kWideLayout<L>&& blend::WideOn<R, L>();

// Rules with wide rows of the stretched walk: those without modulation, on
// the layouts with wide forms.  Their texels are spread one per pixel, then
// blended a vector at a time.
template <class R>
constexpr bool kWideRows = [] {
  if constexpr (R::kWide) {
    using L = decltype(R::v.lay);
    return std::is_same_v<typename R::Mod, blend::NoMod> && kWideLayout<L> && blend::WideOn<R, L>();
  } else {
    return false;
  }
}();

// Each loop is declared flattened as it is defined: the table below takes
// the loops' addresses before their definitions, and gcc then keeps the
// attributes of this declaration only.

// The walks one pixel at a time (transform_kernel_loops.h), and what a rule
// prepares for a call.
template <class L, class R, bool Keyed>
[[gnu::flatten]] void StretchLoop(const TransformKernel& kernel, const StretchWalk& walk);
template <class L, class R, bool Keyed>
[[gnu::flatten]] void SpanLoop(const TransformKernel& kernel, const TransformSpan& span);
template <class R, class L>
void Prepare(void* values, PixelLayout layout, const TransformCall& call);

// The walks of the rules with wide forms, a vector of pixels a step, in the
// files of each vector width (transform_wide.inc); the spans of each layout
// under names of their own, each made in a file of its own.
#define TRANSFORM_WIDE_WALKS_OF_WIDTH(ns)                                                          \
  namespace ns {                                                                                   \
  template <class L, class R, bool Keyed>                                                          \
  [[gnu::flatten]] void WideStretchLoop(const TransformKernel& kernel, const StretchWalk& walk);   \
  template <class L, class R, bool Keyed>                                                          \
  [[gnu::flatten]] void WideSpanLoop32(const TransformKernel& kernel, const TransformSpan& span);  \
  template <class L, class R, bool Keyed>                                                          \
  [[gnu::flatten]] void WideSpanLoop565(const TransformKernel& kernel, const TransformSpan& span); \
  template <class L, class R, bool Keyed>                                                          \
  [[gnu::flatten]] void WideSpanLoop555(const TransformKernel& kernel, const TransformSpan& span); \
  }
PIXEL_FOR_EVERY_WIDTH(TRANSFORM_WIDE_WALKS_OF_WIDTH)
#undef TRANSFORM_WIDE_WALKS_OF_WIDTH

// Rule R's walks on layout L with the vectors of `Width`, unkeyed and
// keyed: the wide ones where it has them.
template <class L, class R, platform::cpu::VectorWidth Width>
constexpr TransformEntry kEntry = [] {
  TransformEntry e{};
  if constexpr (kWideRows<R>) {
    e.stretch[0] = PIXEL_WIDE_FOR(Width, WideStretchLoop<L, R, false>);
    e.stretch[1] = PIXEL_WIDE_FOR(Width, WideStretchLoop<L, R, true>);
  } else {
    e.stretch[0] = &StretchLoop<L, R, false>;
    e.stretch[1] = &StretchLoop<L, R, true>;
  }
  if constexpr (kWideSpan<L, R>) {
    if constexpr (L::kBytes == 4) {
      e.span[0] = PIXEL_WIDE_FOR(Width, WideSpanLoop32<L, R, false>);
      e.span[1] = PIXEL_WIDE_FOR(Width, WideSpanLoop32<L, R, true>);
    } else if constexpr (std::is_same_v<L, Rgb565Layout>) {
      e.span[0] = PIXEL_WIDE_FOR(Width, WideSpanLoop565<L, R, false>);
      e.span[1] = PIXEL_WIDE_FOR(Width, WideSpanLoop565<L, R, true>);
    } else {
      e.span[0] = PIXEL_WIDE_FOR(Width, WideSpanLoop555<L, R, false>);
      e.span[1] = PIXEL_WIDE_FOR(Width, WideSpanLoop555<L, R, true>);
    }
  } else {
    e.span[0] = &SpanLoop<L, R, false>;
    e.span[1] = &SpanLoop<L, R, true>;
  }
  return e;
}();

// Rule R (on layout L) with its loops.
template <class R, class L>
constexpr TransformLoops kLoopsOn = [] {
  using platform::cpu::VectorWidth;
  return TransformLoops{
      &Prepare<R, L>,
      kEntry<L, R, VectorWidth::Bytes16>,
      {kEntry<L, R, VectorWidth::Bytes16>, kEntry<L, R, VectorWidth::Bytes32>, kEntry<L, R, VectorWidth::Bytes64>},
      R::kKey,
      R::kPlainKey,
  };
}();

// The loops of rule R with parameters P (blend_rules.h) on every layout it
// has a form for.
template <template <class...> class R, class... P>
constexpr kerneltable::LoopsByLayout<const TransformLoops*> kLoops = [] {
  kerneltable::LoopsByLayout<const TransformLoops*> loops{};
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

// The walkers a row serves (TransformWalker bits).
constexpr uint8_t kAllWalkers = 7;
constexpr uint8_t kAffine =
    static_cast<uint8_t>(TransformWalker::Triangle) | static_cast<uint8_t>(TransformWalker::Rotate);

// The table, in the order it is walked.  Columns: layouts, mode, alpha
// plane, modulation, sixteen levels, classes of p, walkers, outcome.
inline constexpr auto kTransformRows = [] {
  using namespace kerneltable;
  using namespace layoutbit;
  using namespace blend;
  constexpr uint8_t kAllLayouts = kFixed | kGen;
#define NOTHING Outcome::Nothing, nullptr, nullptr
#define AS_NONE Outcome::AsNone, nullptr, nullptr
#define RULE(...) Outcome::Draw, &kLoops<__VA_ARGS__>, kRuleName<__VA_ARGS__>
  return std::to_array<TransformKernelRow>({
      // 8-bit screens copy the indices whatever the mode.
      {{k8, kAnyMode, {Any, Any, Any}, kPAny}, kAllWalkers, RULE(IndexCopy)},

      // BlendNone.  The generic layout does not modulate without a plane.
      {{kAllLayouts, BlendNone, {Yes, Yes, Any}, kPAny}, kAllWalkers, RULE(NonePlaneExact, TableMod)},
      {{kAllLayouts, BlendNone, {Yes, No, Any}, kPAny}, kAllWalkers, RULE(NonePlaneExact, NoMod)},
      {{kGen, BlendNone, {No, Any, Any}, kPAny}, kAllWalkers, RULE(Copy)},
      {{kFixed, BlendNone, {No, No, Any}, kPAny}, kAllWalkers, RULE(Copy)},
      {{kFixed, BlendNone, {No, Yes, Yes}, kPAny}, kAllWalkers, RULE(Store, FastMod)},
      {{kFixed, BlendNone, {No, Yes, No}, kPAny}, kAllWalkers, RULE(Store, TableMod)},

      // BlendAlpha with a plane: the sixteen-level flag is not read.
      {{kAllLayouts, BlendAlpha, {Yes, Any, Any}, kPZero}, kAllWalkers, NOTHING},
      {{kAllLayouts, BlendAlpha, {Yes, Any, Any}, kPFull}, kAllWalkers, AS_NONE},
      {{kGen, BlendAlpha, {Yes, Yes, Any}, kPAny}, kAffine, NOTHING},
      {{kAllLayouts, BlendAlpha, {Yes, Yes, Any}, kPAny}, kAllWalkers, RULE(AlphaPlaneExact, TableMod)},
      {{kAllLayouts, BlendAlpha, {Yes, No, Any}, kPAny}, kAllWalkers, RULE(AlphaPlaneExact, NoMod)},
      // Without: the generic layout neither modulates nor blends at sixteen
      // levels, though the flag still gates p.
      {{kAllLayouts, BlendAlpha, {No, Any, No}, kPZero}, kAllWalkers, NOTHING},
      {{kAllLayouts, BlendAlpha, {No, Any, Yes}, kPLow}, kAllWalkers, NOTHING},
      {{kAllLayouts, BlendAlpha, {No, Any, Any}, kPFull}, kAllWalkers, AS_NONE},
      {{kGen, BlendAlpha, {No, Any, Any}, kPAny}, kAllWalkers, RULE(AlphaTable, NoMod)},
      {{kFixed, BlendAlpha, {No, Yes, No}, kPAny}, kAllWalkers, RULE(AlphaTable, TableMod)},
      {{kFixed, BlendAlpha, {No, Yes, Yes}, kPAny}, kAllWalkers, RULE(AlphaSixteen, FastMod)},
      {{kFixed, BlendAlpha, {No, No, No}, kPAny}, kAllWalkers, RULE(AlphaTable, NoMod)},
      {{kFixed, BlendAlpha, {No, No, Yes}, kPHalfLevel}, kAllWalkers, RULE(AlphaAverage)},
      {{kFixed, BlendAlpha, {No, No, Yes}, kPAny}, kAllWalkers, RULE(AlphaSixteen, NoMod)},

      // BlendAdd.
      {{kAllLayouts, BlendAdd, {Yes, Any, Any}, kPZero}, kAllWalkers, NOTHING},
      {{kGen, BlendAdd, {Yes, Yes, Any}, kPAny}, kAffine, NOTHING},
      {{kAllLayouts, BlendAdd, {Yes, Yes, Any}, kPAny}, kAllWalkers, RULE(SatPlaneOfTerm, AddOp, TableMod)},
      {{kAllLayouts, BlendAdd, {Yes, No, Any}, kPAny}, kAllWalkers, RULE(SatPlaneOfTerm, AddOp, NoMod)},
      {{kAllLayouts, BlendAdd, {No, Any, No}, kPZero}, kAllWalkers, NOTHING},
      {{kAllLayouts, BlendAdd, {No, Any, Yes}, kPLow}, kAllWalkers, NOTHING},
      {{kGen, BlendAdd, {No, Any, Any}, kPAny}, kAllWalkers, RULE(SatTable, AddOp, NoMod)},
      {{kFixed, BlendAdd, {No, Yes, No}, kPAny}, kAllWalkers, RULE(SatTable, AddOp, TableMod)},
      {{kFixed, BlendAdd, {No, Yes, Yes}, kPAny}, kAllWalkers, RULE(SatSixteen, AddOp, FastMod)},
      {{kFixed, BlendAdd, {No, No, No}, kPAny}, kAllWalkers, RULE(SatTable, AddOp, NoMod)},
      {{kFixed, BlendAdd, {No, No, Yes}, kPAny}, kAllWalkers, RULE(SatSixteen, AddOp, NoMod)},

      // BlendSub, as BlendAdd.
      {{kAllLayouts, BlendSub, {Yes, Any, Any}, kPZero}, kAllWalkers, NOTHING},
      {{kGen, BlendSub, {Yes, Yes, Any}, kPAny}, kAffine, NOTHING},
      {{kAllLayouts, BlendSub, {Yes, Yes, Any}, kPAny}, kAllWalkers, RULE(SatPlaneOfTerm, SubOp, TableMod)},
      {{kAllLayouts, BlendSub, {Yes, No, Any}, kPAny}, kAllWalkers, RULE(SatPlaneOfTerm, SubOp, NoMod)},
      {{kAllLayouts, BlendSub, {No, Any, No}, kPZero}, kAllWalkers, NOTHING},
      {{kAllLayouts, BlendSub, {No, Any, Yes}, kPLow}, kAllWalkers, NOTHING},
      {{kGen, BlendSub, {No, Any, Any}, kPAny}, kAllWalkers, RULE(SatTable, SubOp, NoMod)},
      {{kFixed, BlendSub, {No, Yes, No}, kPAny}, kAllWalkers, RULE(SatTable, SubOp, TableMod)},
      {{kFixed, BlendSub, {No, Yes, Yes}, kPAny}, kAllWalkers, RULE(SatSixteen, SubOp, FastMod)},
      {{kFixed, BlendSub, {No, No, No}, kPAny}, kAllWalkers, RULE(SatTable, SubOp, NoMod)},
      {{kFixed, BlendSub, {No, No, Yes}, kPAny}, kAllWalkers, RULE(SatSixteen, SubOp, NoMod)},

      // BlendMul reads neither the key, the plane, p nor the sixteen-level
      // flag; the generic layout does not modulate.
      {{kGen, BlendMul, {Any, Any, Any}, kPAny}, kAllWalkers, RULE(Mul, NoMod)},
      {{kFixed, BlendMul, {Any, Yes, Any}, kPAny}, kAllWalkers, RULE(Mul, TableMod)},
      {{kFixed, BlendMul, {Any, No, Any}, kPAny}, kAllWalkers, RULE(Mul, NoMod)},
  });
#undef NOTHING
#undef AS_NONE
#undef RULE
}();

// Every row that draws has a loop for each of its layouts.
static_assert(std::ranges::all_of(kTransformRows, [](const TransformKernelRow& r) {
  return r.outcome != kerneltable::Outcome::Draw || r.loops->Covers(r.gate.layouts);
}));

}  // namespace transformkernel
