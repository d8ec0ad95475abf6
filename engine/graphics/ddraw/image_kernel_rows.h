// The table of the image blitter's kernels: one row a rule and the flags it
// is chosen for, walked in order (image_kernel_select.cpp chooses), and each
// rule's loops on every layout it has a form for, one pixel at a time, in
// pairs and at every vector width.  This header only declares the loops:
// image_kernel_loops.h defines those of one pixel and of pairs for the
// choosing file, and image_kernel_wide.inc those of each vector width for
// its own file (image_kernel_w16.cpp, _w32, _w64), where the loops of that
// width that the rows name are made.  Rows name their rules as the pixel
// library does (blend_rules.h).
#pragma once

#include <algorithm>
#include <array>
#include <type_traits>

#include "engine/graphics/ddraw/image_kernels.h"
#include "engine/graphics/draw_state.h"
#include "platform/cpu_vectors.h"
#include "platform/pixel/blend_rules.h"
#include "platform/pixel/kernel_table.h"
#include "platform/pixel/wide_for.h"

namespace imagekernel {

// The rules with wide forms the wide loop runs: those of the fixed layouts
// whose texel is not modulated.
template <class L, class R>
constexpr bool kWideImage =
    !std::is_same_v<L, Generic16Layout> && std::is_same_v<typename R::Mod, blend::NoMod> && blend::WideOn<R, L>();

// Each loop is declared flattened as it is defined: the table below takes
// the loops' addresses before their definitions, and gcc then keeps the
// attributes of this declaration only.

// The loops (image_kernel_loops.h): one pixel at a time, and two 16-bit
// pixels a step.
template <class L, class R, bool Keyed>
[[gnu::flatten]] void SingleLoop(const ImageBlit& call, const void* values);
template <class L, class R>
[[gnu::flatten]] void PairLoop(const ImageBlit& call, const void* values);
// A vector of pixels a step, in the files of each vector width
// (image_kernel_wide.inc).
#define IMAGE_WIDE_LOOPS_OF_WIDTH(ns)                                        \
  namespace ns {                                                             \
  template <class L, class R, bool Keyed>                                    \
  [[gnu::flatten]] void WideLoop(const ImageBlit& call, const void* values); \
  }
PIXEL_FOR_EVERY_WIDTH(IMAGE_WIDE_LOOPS_OF_WIDTH)
#undef IMAGE_WIDE_LOOPS_OF_WIDTH

// What a rule prepares for a call (image_kernel_loops.h): its values on a
// fixed layout; the generic layout's loops make theirs at every call
// (WithOwnValues) and prepare nothing.
template <class R, class L>
void Prepare(void* values, const ImageBlit& b);
template <class R, ImageLoop Loop>
void WithOwnValues(const ImageBlit& b, const void*);
void PrepareNothing(void*, const ImageBlit&);

// The fastest loop of rule R on layout L, unkeyed or keyed, with the vectors
// of `Width`: pixel pairs (16-bit layouts, unkeyed), else the wide loop,
// else one pixel at a time.
template <class L, class R, bool Keyed, platform::cpu::VectorWidth Width>
constexpr ImageLoop FastLoop() {
  if constexpr (R::kPairs && L::kBytes == 2 && !Keyed) {
    return &PairLoop<L, R>;
  } else if constexpr (kWideImage<L, R>) {
    return PIXEL_WIDE_FOR(Width, WideLoop<L, R, Keyed>);
  } else {
    return &SingleLoop<L, R, Keyed>;
  }
}

// Loop as the choice runs it on layout L.
template <class R, class L, ImageLoop Loop>
constexpr ImageLoop Chosen() {
  if constexpr (std::is_same_v<L, Generic16Layout>) {
    return &WithOwnValues<R, Loop>;
  } else {
    return Loop;
  }
}

// Rule R's fastest loops on layout L with the vectors of `Width`, unkeyed
// and keyed.
template <class R, class L, platform::cpu::VectorWidth Width>
constexpr ImageEntry kFastEntry = {
    {Chosen<R, L, FastLoop<L, R, false, Width>()>(), Chosen<R, L, FastLoop<L, R, true, Width>()>()}};

// Rule R (on layout L) with its loops.
template <class R, class L>
constexpr ImageLoops kLoopsOn = [] {
  using platform::cpu::VectorWidth;
  ImagePrepareFn prepare = nullptr;
  if constexpr (std::is_same_v<L, Generic16Layout>) {
    prepare = &PrepareNothing;
  } else {
    prepare = &Prepare<R, L>;
  }
  return ImageLoops{
      prepare,
      {{Chosen<R, L, &SingleLoop<L, R, false>>(), Chosen<R, L, &SingleLoop<L, R, true>>()}},
      {kFastEntry<R, L, VectorWidth::Bytes16>, kFastEntry<R, L, VectorWidth::Bytes32>,
       kFastEntry<R, L, VectorWidth::Bytes64>},
      R::kKey,
      R::kPlainKey,
  };
}();

// The loops of rule R with parameters P (blend_rules.h) on every layout it
// has a form for.
template <template <class...> class R, class... P>
constexpr kerneltable::LoopsByLayout<const ImageLoops*> kLoops = [] {
  kerneltable::LoopsByLayout<const ImageLoops*> loops{};
  auto put = [&]<class L>(L) {
    if constexpr ((R<L, P...>::kLayouts & LayoutBitOf(L::kLayout)) != 0) {
      loops.Put(L::kLayout, &kLoopsOn<R<L, P...>, L>);
    }
  };
  put(Rgb565Layout{});
  put(Rgb555Layout{});
  put(Generic16Layout{});
  put(Rgb888Layout{});
  return loops;
}();

// The table, in the order it is walked.  Columns: layouts, mode, alpha
// plane, modulation, sixteen levels, byte lanes, classes of p, outcome;
// every row serves every caller.
inline constexpr auto kImageRows = [] {
  using namespace kerneltable;
  using namespace layoutbit;
  using namespace blend;
#define NOTHING kEveryCaller, Outcome::Nothing, nullptr, nullptr
#define PLAIN kEveryCaller, Outcome::PlainCopy, nullptr, nullptr
#define AS_NONE kEveryCaller, Outcome::AsNone, nullptr, nullptr
#define RULE(...) kEveryCaller, Outcome::Draw, &kLoops<__VA_ARGS__>, kRuleName<__VA_ARGS__>
  return std::to_array<ImageKernelRow>({
      // BlendNone: reached with an alpha plane or a modulation.
      {kGen, BlendNone, Any, Any, Any, Any, kPAny, PLAIN},
      {kFixed, BlendNone, Yes, Yes, Any, Any, kPAny, RULE(NonePlaneExact, TableMod)},
      {kFixed, BlendNone, Yes, No, Any, Any, kPAny, RULE(NonePlaneLerp)},
      {kFixed, BlendNone, No, Yes, Yes, Any, kPAny, RULE(Store, FastMod)},
      {kFixed, BlendNone, No, Yes, No, Any, kPAny, RULE(Store, TableMod)},
      {kFixed, BlendNone, No, No, Any, Any, kPAny, PLAIN},

      // BlendAlpha.
      {kFixed | kGen, BlendAlpha, Any, Any, No, Any, kPZero, NOTHING},
      // The generic layout drops the plane and the modulation.
      {kGen, BlendAlpha, Any, Any, Yes, Any, kPLow, NOTHING},
      {kGen, BlendAlpha, Any, Any, Any, Any, kPFull, PLAIN},
      {kGen, BlendAlpha, Any, Any, No, Yes, kPAny, RULE(AlphaLane)},
      {kGen, BlendAlpha, Any, Any, Any, Any, kPAny, RULE(AlphaTable, NoMod)},
      // With an alpha plane.
      {kFixed, BlendAlpha, Yes, Any, No, Any, kPFull, AS_NONE},
      {kFixed, BlendAlpha, Yes, Yes, Any, Any, kPAny, RULE(AlphaPlaneMix, TableMod)},
      {kFixed, BlendAlpha, Yes, No, No, Any, kPAny, RULE(AlphaPlaneLerp)},
      {kFixed, BlendAlpha, Yes, No, Yes, Any, kPFull, AS_NONE},
      {kFixed, BlendAlpha, Yes, No, Yes, Any, kPLow, NOTHING},
      {kFixed, BlendAlpha, Yes, No, Yes, Any, kPHalfLevel, RULE(AlphaPlaneHalf)},
      {kFixed, BlendAlpha, Yes, No, Yes, Any, kPAny, RULE(AlphaPlaneSixteen)},
      // Without.
      {kFixed, BlendAlpha, No, Any, Yes, Any, kPLow, NOTHING},
      {kFixed, BlendAlpha, No, Yes, Any, Any, kPFull, AS_NONE},
      {kFixed, BlendAlpha, No, Yes, Yes, Any, kPAny, RULE(AlphaSixteen, FastMod)},
      {kFixed, BlendAlpha, No, Yes, No, Any, kPAny, RULE(AlphaTable, TableMod)},
      {kFixed, BlendAlpha, No, No, Any, Any, kPFull, PLAIN},
      {kFixed, BlendAlpha, No, No, No, Yes, kPAny, RULE(AlphaLane)},
      {k888, BlendAlpha, No, No, No, No, kPHalf, RULE(AlphaTableHalf)},
      {kFixed, BlendAlpha, No, No, No, No, kPAny, RULE(AlphaTable, NoMod)},
      {kFixed, BlendAlpha, No, No, Yes, Any, kPAny, RULE(AlphaSixteen, NoMod)},

      // BlendAdd.
      {kGen, BlendAdd, Any, Any, No, Any, kPZero, NOTHING},
      {kGen, BlendAdd, Any, Any, Yes, Any, kPLow, NOTHING},
      {kGen, BlendAdd, Any, Any, No, Yes, kPAny, RULE(AddLane)},
      {kGen, BlendAdd, Any, Any, Any, Any, kPAny, RULE(SatTable, AddOp, NoMod)},
      {kFixed, BlendAdd, Yes, Any, Any, Any, kPZero, NOTHING},
      {kFixed, BlendAdd, Yes, Yes, Any, Any, kPAny, RULE(SatPlaneScaled, AddOp, TableMod)},
      {kFixed, BlendAdd, Yes, No, No, Any, kPAny, RULE(SatPlaneTable, AddOp)},
      {kFixed, BlendAdd, Yes, No, Yes, Any, kPLow, NOTHING},
      {kFixed, BlendAdd, Yes, No, Yes, Any, kPFull, RULE(SatPlaneFull, AddOp)},
      {kFixed, BlendAdd, Yes, No, Yes, Any, kPAny, RULE(SatPlaneSixteen, AddOp)},
      {kFixed, BlendAdd, No, Any, No, Any, kPZero, NOTHING},
      {kFixed, BlendAdd, No, Any, Yes, Any, kPLow, NOTHING},
      {kFixed, BlendAdd, No, Yes, Yes, Any, kPAny, RULE(Halved, AddOp, FastMod)},
      {kFixed, BlendAdd, No, Yes, No, Any, kPAny, RULE(SatTable, AddOp, TableMod)},
      {kFixed, BlendAdd, No, No, No, Yes, kPAny, RULE(AddLane)},
      {kFixed, BlendAdd, No, No, No, No, kPAny, RULE(SatTable, AddOp, NoMod)},
      {kFixed, BlendAdd, No, No, Yes, Any, kPAny, RULE(Halved, AddOp, NoMod)},

      // BlendSub: as BlendAdd, without a byte-lane loop.
      {kGen, BlendSub, Any, Any, No, Any, kPZero, NOTHING},
      {kGen, BlendSub, Any, Any, Yes, Any, kPLow, NOTHING},
      {kGen, BlendSub, Any, Any, Any, Any, kPAny, RULE(SatTable, SubOp, NoMod)},
      {kFixed, BlendSub, Yes, Any, Any, Any, kPZero, NOTHING},
      {kFixed, BlendSub, Yes, Yes, Any, Any, kPAny, RULE(SatPlaneScaled, SubOp, TableMod)},
      {kFixed, BlendSub, Yes, No, No, Any, kPAny, RULE(SatPlaneTable, SubOp)},
      {kFixed, BlendSub, Yes, No, Yes, Any, kPLow, NOTHING},
      {kFixed, BlendSub, Yes, No, Yes, Any, kPFull, RULE(SatPlaneFull, SubOp)},
      {kFixed, BlendSub, Yes, No, Yes, Any, kPAny, RULE(SatPlaneSixteen, SubOp)},
      {kFixed, BlendSub, No, Any, No, Any, kPZero, NOTHING},
      {kFixed, BlendSub, No, Any, Yes, Any, kPLow, NOTHING},
      {kFixed, BlendSub, No, Yes, Yes, Any, kPAny, RULE(Halved, SubOp, FastMod)},
      {kFixed, BlendSub, No, Yes, No, Any, kPAny, RULE(SatTable, SubOp, TableMod)},
      {kFixed, BlendSub, No, No, No, Any, kPAny, RULE(SatTable, SubOp, NoMod)},
      {kFixed, BlendSub, No, No, Yes, Any, kPAny, RULE(Halved, SubOp, NoMod)},

      // BlendMul reads neither the key, the plane, p nor the sixteen-level flag.
      {kGen, BlendMul, Any, Any, Any, Any, kPAny, RULE(Mul, NoMod)},
      {kFixed, BlendMul, Any, Yes, Any, Any, kPAny, RULE(Mul, TableMod)},
      {kFixed, BlendMul, Any, No, Any, Any, kPAny, RULE(Mul, NoMod)},

      // BlendXor on 16-bit screens only.
      {kAll16, BlendXor, Any, Any, Any, Any, kPAny, RULE(Xor)},
  });
#undef NOTHING
#undef PLAIN
#undef AS_NONE
#undef RULE
}();

// Every row that draws has a loop for each of its layouts.
static_assert(std::ranges::all_of(kImageRows, [](const ImageKernelRow& r) {
  return r.outcome != kerneltable::Outcome::Draw || r.loops->Covers(r.gate.layouts);
}));

}  // namespace imagekernel
