// The choice of the image-transform kernel: one table of rows keyed by
// layout, blend mode, the walker, alpha plane, modulation, the sixteen-level
// flag and the class of the blend parameter, walked in order; the first row
// that matches decides.  A row draws with its rule's loops, hands the draw
// to the BlendNone rows with the same flags, or draws nothing.  Rows name
// their rules as the pixel library does (blend_rules.h).  The loops of every
// rule and layout are instantiated here.
#include <algorithm>
#include <cstring>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/software/transform_kernel_loops.h"
#include "engine/graphics/software/transform_kernels.h"
#include "engine/graphics/software/transform_kernels_testing.h"
#include "platform/cpu_vectors.h"

namespace {

using namespace kerneltable;
using namespace layoutbit;
using namespace blend;
using transformkernel::kLoops;

constexpr uint8_t kAllLayouts = kFixed | kGen;
constexpr uint8_t kAllWalkers = 7;
// The triangle and rotated walkers.
constexpr uint8_t kAffine =
    static_cast<uint8_t>(TransformWalker::Triangle) | static_cast<uint8_t>(TransformWalker::Rotate);

#define NOTHING Outcome::Nothing, nullptr, nullptr
#define AS_NONE Outcome::AsNone, nullptr, nullptr
#define RULE(...) Outcome::Draw, &kLoops<__VA_ARGS__>, kRuleName<__VA_ARGS__>

// Columns: layouts, mode, alpha plane, modulation, sixteen levels, classes
// of p, walkers, outcome.
constexpr TransformKernelRow kRows[] = {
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

// What a kernel is made of, as the call brings it, packed into words: the
// blend mode and parameter unclamped, the modulation, the walker, the
// layout, the alpha plane, the sixteen-level flag, the three ways of
// reading the key flag, the vector width of the loops, the multiply table
// the values point into and the generic layout's channel masks.  (The key
// itself is copied into the kernel at every call.)
struct RawInputs {
  uint64_t modeAndParam;
  uint64_t modulationAndFlags;
  const int32_t* multiplyTable;
  uint64_t redGreen;
  uint64_t blue;

  bool operator==(const RawInputs&) const = default;
};

RawInputs RawInputsOf(TransformWalker walker, PixelLayout layout, int mode, const TransformCall& call,
                      platform::cpu::VectorWidth width) {
  const int t = call.transparent;
  const uint32_t flags = (call.plane ? 1u : 0u) | (call.fastBlend != 0 ? 2u : 0u) | (t == 1 ? 4u : 0u) |
                         ((t & 1) != 0 ? 8u : 0u) | (t != 0 ? 16u : 0u) | static_cast<uint32_t>(walker) << 8 |
                         static_cast<uint32_t>(layout) << 16 | static_cast<uint32_t>(width) << 24;
  RawInputs raw{static_cast<uint32_t>(mode) | (static_cast<uint64_t>(static_cast<uint32_t>(call.blendParam)) << 32),
                call.modulateColor | (static_cast<uint64_t>(flags) << 32), call.multiplyTable, 0, 0};
  if (layout == PixelLayout::Generic16 && call.screenFormat != nullptr) {
    raw.redGreen = call.screenFormat->redMask | uint64_t{call.screenFormat->greenMask} << 32;
    raw.blue = call.screenFormat->blueMask;
  }
  return raw;
}

// The kernels of the last few calls, their values prepared: draws that
// repeat a setting, or take turns between a few, choose and prepare once.
LastChoice<RawInputs, TransformKernel> g_transformKernels;

[[gnu::noinline]] const TransformKernel& Made(const RawInputs& raw, TransformWalker walker, PixelLayout layout,
                                              int blendMode, const TransformCall& call,
                                              platform::cpu::VectorWidth width) {
  KeyWithWalker k{};
  k.key.layout = LayoutBitOf(layout);
  k.key.mode = blendMode;
  k.key.flags[kTransformPlane] = call.plane;
  k.key.flags[kTransformModulate] = call.modulateColor != 0xFFFFFFFFu;
  k.key.flags[kTransformSixteen] = call.fastBlend != 0;
  k.key.params = ParamClassesOf(std::clamp(call.blendParam, 0, 255));
  k.walker = static_cast<uint8_t>(walker);
  const TransformKernelRow* row = Decide(k);

  TransformKernel& kernel = *g_transformKernels.Remake(raw);
  kernel = TransformKernel{};
  kernel.rule = "Nothing";
  const TransformLoops* loops = row != nullptr && row->outcome == Outcome::Draw ? row->loops->For(layout) : nullptr;
  if (loops == nullptr) return kernel;
  int keyed = KeyTest(walker, *loops, call.transparent) ? 1 : 0;
  kernel.rule = row->rule;
  const TransformEntry& entry = loops->For(width);
  kernel.stretch = entry.stretch[keyed];
  kernel.span = entry.span[keyed];
  loops->prepare(kernel.values, layout, call);
  return kernel;
}

}  // namespace

TransformKernel ChooseTransformKernel(TransformWalker walker, PixelLayout layout, int blendMode,
                                      const TransformCall& call) {
  const platform::cpu::VectorWidth width = platform::cpu::widestVectors();
  const RawInputs raw = RawInputsOf(walker, layout, blendMode, call, width);
  const TransformKernel* kept = g_transformKernels.Kept(raw);
  TransformKernel kernel = kept != nullptr ? *kept : Made(raw, walker, layout, blendMode, call, width);
  kernel.key = call.key;
  return kernel;
}

uint64_t TransformKernelsMade() { return g_transformKernels.Remakes(); }

void ForgetTransformKernels() { g_transformKernels.Forget(); }
