// The choice of the image-transform kernel: one table of rows keyed by
// layout, blend mode, the walker, alpha plane, modulation, the sixteen-level
// flag and the class of the blend parameter, walked in order; the first row
// that matches decides.  A row draws with its rule's loops, hands the draw
// to the BlendNone rows with the same flags, or draws nothing.  The loops of
// every rule and layout are instantiated here.
#include <algorithm>
#include <cstring>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/software/transform_kernel_loops.h"
#include "engine/graphics/software/transform_kernels.h"
#include "platform/cpu_vectors.h"

namespace {

using namespace kerneltable;
using namespace layoutbit;
using namespace transformkernel;

// The rules by the names the table gives them: the blend rules with the
// modulation each row applies.
using blend::AddOp;
using blend::FastMod;
using blend::NoMod;
using blend::SubOp;
using blend::TableMod;
template <class L>
using IndexCopy = blend::IndexCopy<L>;
template <class L>
using Copy = blend::Copy<L>;
template <class L>
using StoreMod = blend::Store<L, TableMod>;
template <class L>
using StoreModFast = blend::Store<L, FastMod>;
template <class L>
using NonePlane = blend::NonePlaneExact<L, NoMod>;
template <class L>
using NonePlaneMod = blend::NonePlaneExact<L, TableMod>;
template <class L>
using AlphaPlane = blend::AlphaPlaneExact<L, NoMod>;
template <class L>
using AlphaPlaneMod = blend::AlphaPlaneExact<L, TableMod>;
template <class L>
using AlphaTable = blend::AlphaTable<L, NoMod>;
template <class L>
using AlphaTableMod = blend::AlphaTable<L, TableMod>;
template <class L>
using AlphaSixteen = blend::AlphaSixteen<L, NoMod>;
template <class L>
using AlphaSixteenMod = blend::AlphaSixteen<L, FastMod>;
template <class L>
using AlphaAverage = blend::AlphaAverage<L>;
template <class L>
using AddPlane = blend::SatPlaneOfTerm<L, AddOp, NoMod>;
template <class L>
using AddPlaneMod = blend::SatPlaneOfTerm<L, AddOp, TableMod>;
template <class L>
using AddTable = blend::SatTable<L, AddOp, NoMod>;
template <class L>
using AddTableMod = blend::SatTable<L, AddOp, TableMod>;
template <class L>
using AddSixteen = blend::SatSixteen<L, AddOp, NoMod>;
template <class L>
using AddSixteenMod = blend::SatSixteen<L, AddOp, FastMod>;
template <class L>
using SubPlane = blend::SatPlaneOfTerm<L, SubOp, NoMod>;
template <class L>
using SubPlaneMod = blend::SatPlaneOfTerm<L, SubOp, TableMod>;
template <class L>
using SubTable = blend::SatTable<L, SubOp, NoMod>;
template <class L>
using SubTableMod = blend::SatTable<L, SubOp, TableMod>;
template <class L>
using SubSixteen = blend::SatSixteen<L, SubOp, NoMod>;
template <class L>
using SubSixteenMod = blend::SatSixteen<L, SubOp, FastMod>;
template <class L>
using Mul = blend::Mul<L, NoMod>;
template <class L>
using MulMod = blend::Mul<L, TableMod>;

constexpr uint8_t kAllLayouts = kFixed | kGen;
constexpr uint8_t kAllWalkers = 7;
// The triangle and rotated walkers.
constexpr uint8_t kAffine =
    static_cast<uint8_t>(TransformWalker::Triangle) | static_cast<uint8_t>(TransformWalker::Rotate);

#define NOTHING Outcome::Nothing, nullptr, nullptr
#define AS_NONE Outcome::AsNone, nullptr, nullptr
#define RULE(r) Outcome::Draw, &kLoops<r>, #r

// Columns: layouts, mode, alpha plane, modulation, sixteen levels, classes
// of p, walkers, outcome.
constexpr TransformKernelRow kRows[] = {
    // 8-bit screens copy the indices whatever the mode.
    {{k8, kAnyMode, {Any, Any, Any}, kPAny}, kAllWalkers, RULE(IndexCopy)},

    // BlendNone.  The generic layout does not modulate without a plane.
    {{kAllLayouts, BlendNone, {Yes, Yes, Any}, kPAny}, kAllWalkers, RULE(NonePlaneMod)},
    {{kAllLayouts, BlendNone, {Yes, No, Any}, kPAny}, kAllWalkers, RULE(NonePlane)},
    {{kGen, BlendNone, {No, Any, Any}, kPAny}, kAllWalkers, RULE(Copy)},
    {{kFixed, BlendNone, {No, No, Any}, kPAny}, kAllWalkers, RULE(Copy)},
    {{kFixed, BlendNone, {No, Yes, Yes}, kPAny}, kAllWalkers, RULE(StoreModFast)},
    {{kFixed, BlendNone, {No, Yes, No}, kPAny}, kAllWalkers, RULE(StoreMod)},

    // BlendAlpha with a plane: the sixteen-level flag is not read.
    {{kAllLayouts, BlendAlpha, {Yes, Any, Any}, kPZero}, kAllWalkers, NOTHING},
    {{kAllLayouts, BlendAlpha, {Yes, Any, Any}, kPFull}, kAllWalkers, AS_NONE},
    {{kGen, BlendAlpha, {Yes, Yes, Any}, kPAny}, kAffine, NOTHING},
    {{kAllLayouts, BlendAlpha, {Yes, Yes, Any}, kPAny}, kAllWalkers, RULE(AlphaPlaneMod)},
    {{kAllLayouts, BlendAlpha, {Yes, No, Any}, kPAny}, kAllWalkers, RULE(AlphaPlane)},
    // Without: the generic layout neither modulates nor blends at sixteen
    // levels, though the flag still gates p.
    {{kAllLayouts, BlendAlpha, {No, Any, No}, kPZero}, kAllWalkers, NOTHING},
    {{kAllLayouts, BlendAlpha, {No, Any, Yes}, kPLow}, kAllWalkers, NOTHING},
    {{kAllLayouts, BlendAlpha, {No, Any, Any}, kPFull}, kAllWalkers, AS_NONE},
    {{kGen, BlendAlpha, {No, Any, Any}, kPAny}, kAllWalkers, RULE(AlphaTable)},
    {{kFixed, BlendAlpha, {No, Yes, No}, kPAny}, kAllWalkers, RULE(AlphaTableMod)},
    {{kFixed, BlendAlpha, {No, Yes, Yes}, kPAny}, kAllWalkers, RULE(AlphaSixteenMod)},
    {{kFixed, BlendAlpha, {No, No, No}, kPAny}, kAllWalkers, RULE(AlphaTable)},
    {{kFixed, BlendAlpha, {No, No, Yes}, kPHalfLevel}, kAllWalkers, RULE(AlphaAverage)},
    {{kFixed, BlendAlpha, {No, No, Yes}, kPAny}, kAllWalkers, RULE(AlphaSixteen)},

    // BlendAdd.
    {{kAllLayouts, BlendAdd, {Yes, Any, Any}, kPZero}, kAllWalkers, NOTHING},
    {{kGen, BlendAdd, {Yes, Yes, Any}, kPAny}, kAffine, NOTHING},
    {{kAllLayouts, BlendAdd, {Yes, Yes, Any}, kPAny}, kAllWalkers, RULE(AddPlaneMod)},
    {{kAllLayouts, BlendAdd, {Yes, No, Any}, kPAny}, kAllWalkers, RULE(AddPlane)},
    {{kAllLayouts, BlendAdd, {No, Any, No}, kPZero}, kAllWalkers, NOTHING},
    {{kAllLayouts, BlendAdd, {No, Any, Yes}, kPLow}, kAllWalkers, NOTHING},
    {{kGen, BlendAdd, {No, Any, Any}, kPAny}, kAllWalkers, RULE(AddTable)},
    {{kFixed, BlendAdd, {No, Yes, No}, kPAny}, kAllWalkers, RULE(AddTableMod)},
    {{kFixed, BlendAdd, {No, Yes, Yes}, kPAny}, kAllWalkers, RULE(AddSixteenMod)},
    {{kFixed, BlendAdd, {No, No, No}, kPAny}, kAllWalkers, RULE(AddTable)},
    {{kFixed, BlendAdd, {No, No, Yes}, kPAny}, kAllWalkers, RULE(AddSixteen)},

    // BlendSub, as BlendAdd.
    {{kAllLayouts, BlendSub, {Yes, Any, Any}, kPZero}, kAllWalkers, NOTHING},
    {{kGen, BlendSub, {Yes, Yes, Any}, kPAny}, kAffine, NOTHING},
    {{kAllLayouts, BlendSub, {Yes, Yes, Any}, kPAny}, kAllWalkers, RULE(SubPlaneMod)},
    {{kAllLayouts, BlendSub, {Yes, No, Any}, kPAny}, kAllWalkers, RULE(SubPlane)},
    {{kAllLayouts, BlendSub, {No, Any, No}, kPZero}, kAllWalkers, NOTHING},
    {{kAllLayouts, BlendSub, {No, Any, Yes}, kPLow}, kAllWalkers, NOTHING},
    {{kGen, BlendSub, {No, Any, Any}, kPAny}, kAllWalkers, RULE(SubTable)},
    {{kFixed, BlendSub, {No, Yes, No}, kPAny}, kAllWalkers, RULE(SubTableMod)},
    {{kFixed, BlendSub, {No, Yes, Yes}, kPAny}, kAllWalkers, RULE(SubSixteenMod)},
    {{kFixed, BlendSub, {No, No, No}, kPAny}, kAllWalkers, RULE(SubTable)},
    {{kFixed, BlendSub, {No, No, Yes}, kPAny}, kAllWalkers, RULE(SubSixteen)},

    // BlendMul reads neither the key, the plane, p nor the sixteen-level
    // flag; the generic layout does not modulate.
    {{kGen, BlendMul, {Any, Any, Any}, kPAny}, kAllWalkers, RULE(Mul)},
    {{kFixed, BlendMul, {Any, Yes, Any}, kPAny}, kAllWalkers, RULE(MulMod)},
    {{kFixed, BlendMul, {Any, No, Any}, kPAny}, kAllWalkers, RULE(Mul)},
};

#undef NOTHING
#undef AS_NONE
#undef RULE

// Every row that draws has a loop for each of its layouts.
static_assert(std::ranges::all_of(kRows, [](const TransformKernelRow& r) {
  return r.outcome != Outcome::Draw || r.loops->Covers(r.gate.layouts);
}));

using Key = KernelKey<kTransformFlags>;

struct KeyWithWalker {
  Key key;
  uint8_t walker;
  constexpr bool operator==(const KeyWithWalker&) const = default;
};

const TransformKernelRow* Decide(const KeyWithWalker& k) {
  auto byWalker = [&](const TransformKernelRow& r) { return (r.callers & k.walker) != 0; };
  const TransformKernelRow* row = k.key.layout != 0 ? FirstRow(kRows, k.key, byWalker) : nullptr;
  if (row != nullptr && row->outcome == Outcome::AsNone) {
    Key none = k.key;
    none.mode = BlendNone;
    row = FirstRow(kRows, none, byWalker);
  }
  return row;
}

bool KeyTest(TransformWalker walker, const TransformLoops& loops, int transparent) {
  if (!loops.keyed) return false;
  if (walker != TransformWalker::Stretch) return transparent == 1;
  return loops.plainKey ? (transparent & 1) != 0 : transparent != 0;
}

// The last row chosen: the walk, the loops and the values are taken from
// it per call.
LastChoice<KeyWithWalker, const TransformKernelRow*> g_lastTransformRow;

[[gnu::noinline]] const TransformKernelRow* Remade(const KeyWithWalker& k) {
  return *g_lastTransformRow.Remake(k) = Decide(k);
}

}  // namespace

TransformKernel ChooseTransformKernel(TransformWalker walker, PixelLayout layout, int blendMode,
                                      const TransformCall& call) {
  KeyWithWalker k{};
  k.key.layout = LayoutBitOf(layout);
  k.key.mode = blendMode;
  k.key.flags[kTransformPlane] = call.plane;
  k.key.flags[kTransformModulate] = call.modulateColor != 0xFFFFFFFFu;
  k.key.flags[kTransformSixteen] = call.fastBlend != 0;
  k.key.params = ParamClassesOf(std::clamp(call.blendParam, 0, 255));
  k.walker = static_cast<uint8_t>(walker);
  const TransformKernelRow* const* kept = g_lastTransformRow.Kept(k);
  const TransformKernelRow* row = kept != nullptr ? *kept : Remade(k);

  TransformKernel kernel{};
  kernel.rule = "Nothing";
  if (row == nullptr || row->outcome != Outcome::Draw) return kernel;
  const TransformLoops* loops = row->loops->For(layout);
  if (loops == nullptr) return kernel;
  int keyed = KeyTest(walker, *loops, call.transparent) ? 1 : 0;
  kernel.rule = row->rule;
  const TransformEntry& entry = loops->For(platform::cpu::widestVectors());
  kernel.stretch = entry.stretch[keyed];
  kernel.span = entry.span[keyed];
  kernel.key = call.key;
  loops->prepare(kernel.values, layout, call);
  return kernel;
}
