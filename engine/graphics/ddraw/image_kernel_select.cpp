// The choice of the image blitter's kernel: one table of rows keyed by
// layout, blend mode, alpha plane, modulation, the sixteen-level flag, the
// byte-lane flag and the class of the blend parameter, walked in order; the
// first row that matches decides.  A row may draw with its rule's loops,
// hand the draw to the BlendNone rows with the same flags, draw nothing, or
// ask for the plain copy.  Rows name their rules as the pixel library does
// (blend_rules.h).  The loops of every rule and layout are instantiated here.
#include "engine/graphics/ddraw/image_kernels.h"

#include <algorithm>
#include <iterator>

#include "engine/graphics/ddraw/image_kernel_loops.h"
#include "engine/graphics/ddraw/image_kernels_testing.h"
#include "engine/graphics/draw_state.h"

namespace {

using namespace kerneltable;
using namespace layoutbit;
using namespace blend;

// Every row serves every caller.
#define NOTHING kEveryCaller, Outcome::Nothing, nullptr, nullptr
#define PLAIN kEveryCaller, Outcome::PlainCopy, nullptr, nullptr
#define AS_NONE kEveryCaller, Outcome::AsNone, nullptr, nullptr
#define RULE(...) kEveryCaller, Outcome::Draw, &imagekernel::kLoops<__VA_ARGS__>, kRuleName<__VA_ARGS__>

// Columns: layouts, mode, alpha plane, modulation, sixteen levels, byte
// lanes, classes of p, outcome.
constexpr ImageKernelRow kRows[] = {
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
};

#undef NOTHING
#undef PLAIN
#undef AS_NONE
#undef RULE

// Every row that draws has a loop for each of its layouts.
static_assert(std::ranges::all_of(kRows, [](const ImageKernelRow& r) {
  return r.outcome != Outcome::Draw || r.loops->Covers(r.gate.layouts);
}));

using Key = KernelKey<kImageFlags>;

Key KeyOf(PixelLayout layout, int mode, const ImageBlit& b) {
  Key k{};
  k.layout = LayoutBitOf(layout);
  k.mode = mode;
  k.flags[kImagePlane] = b.alpha != nullptr;
  k.flags[kImageModulate] = b.modulateColor != 0xFFFFFFFFu;
  k.flags[kImageSixteen] = b.fastBlend != 0;
  k.flags[kImageLane] = b.mmx != 0;
  k.params = ParamClassesOf(std::clamp(b.blendParam, 0, 255));
  return k;
}

// The loop of a rule's loops for a call with vectors of `width`.
ImageLoop LoopFor(const ImageLoops& loops, const ImageBlit& b, platform::cpu::VectorWidth width) {
  const int keyed = loops.keyed && b.transparent != 0 ? 1 : 0;
  return (b.singlePixelsOnly != 0 ? loops.single : loops.For(width)).loop[keyed];
}

void Decide(ImageChoice* choice, const Key& key, PixelLayout layout, const ImageBlit& b,
            platform::cpu::VectorWidth width) {
  const ImageKernelRow* row = key.layout != 0 ? FirstRow(kRows, key) : nullptr;
  if (row != nullptr && row->outcome == Outcome::AsNone) {
    Key none = key;
    none.mode = BlendNone;
    row = FirstRow(kRows, none);
  }
  choice->loop = nullptr;
  choice->rule = nullptr;
  choice->row = nullptr;
  if (row == nullptr || row->outcome == Outcome::Nothing) {
    choice->result = ImageKernelResult::Nothing;
  } else if (row->outcome == Outcome::PlainCopy) {
    choice->result = ImageKernelResult::PlainCopy;
  } else {
    const ImageLoops& loops = *row->loops->For(layout);
    choice->result = ImageKernelResult::Drawn;
    choice->rule = row->rule;
    choice->row = row;
    choice->loop = LoopFor(loops, b, width);
    loops.prepare(choice->values, b);
  }
}

// What the choice and the rule's values are made of, as the call brings
// them: the blend mode and parameter unclamped, the modulation, the layout
// with the flags as tested, and the multiply table the values point into,
// and the vector width of the loop, packed into words so that a run of
// draws with one setting compares them and nothing else.  The generic
// layout's loops read the screen's pixel format at every call.
struct RawInputs {
  uint64_t modeAndParam;
  uint64_t modulationAndFlags;
  const int32_t* multiplyTable;

  bool operator==(const RawInputs&) const = default;
};

__attribute__((always_inline)) inline RawInputs RawInputsOf(PixelLayout layout, int mode, const ImageBlit& b,
                                                            platform::cpu::VectorWidth width) {
  const uint32_t flags = (b.alpha != nullptr ? 1u : 0u) | (b.transparent != 0 ? 2u : 0u) |
                         (b.singlePixelsOnly != 0 ? 4u : 0u) | (b.fastBlend != 0 ? 8u : 0u) | (b.mmx != 0 ? 16u : 0u) |
                         static_cast<uint32_t>(layout) << 8 | static_cast<uint32_t>(width) << 16;
  return {static_cast<uint32_t>(mode) | (static_cast<uint64_t>(static_cast<uint32_t>(b.blendParam)) << 32),
          b.modulateColor | (static_cast<uint64_t>(flags) << 32), b.multiplyTable};
}

}  // namespace

std::span<const ImageKernelRow> ImageKernelRows() { return kRows; }

void RunImageRow(const ImageKernelRow& row, PixelLayout layout, const ImageBlit& blit,
                 platform::cpu::VectorWidth width) {
  const ImageLoops* loops = row.loops != nullptr ? row.loops->For(layout) : nullptr;
  if (loops == nullptr) return;
  alignas(16) unsigned char values[kImageValueBytes];
  loops->prepare(values, blit);
  LoopFor(*loops, blit, width)(blit, values);
}

namespace {

// The choices of the last few settings: a run of draws with one setting, or
// draws that take turns between a few, choose and prepare once and then
// draw straight through.
LastChoice<RawInputs, ImageChoice> g_imageChoices;

[[gnu::noinline]] const ImageChoice& Remade(const RawInputs& raw, PixelLayout layout, int blendMode,
                                            const ImageBlit& blit, platform::cpu::VectorWidth width) {
  ImageChoice* choice = g_imageChoices.Remake(raw);
  Decide(choice, KeyOf(layout, blendMode, blit), layout, blit, width);
  return *choice;
}

__attribute__((always_inline)) inline const ImageChoice& Chosen(PixelLayout layout, int blendMode,
                                                                const ImageBlit& blit) {
  const platform::cpu::VectorWidth width = platform::cpu::widestVectors();
  const RawInputs raw = RawInputsOf(layout, blendMode, blit, width);
  if (const ImageChoice* kept = g_imageChoices.Kept(raw)) return *kept;
  return Remade(raw, layout, blendMode, blit, width);
}

}  // namespace

ImageChoice ChooseImageKernel(PixelLayout layout, int blendMode, const ImageBlit& blit) {
  return Chosen(layout, blendMode, blit);
}

uint64_t ImageKernelChoicesMade() { return g_imageChoices.Remakes(); }

void ForgetImageKernelChoices() { g_imageChoices.Forget(); }

ImageKernelResult RunImageKernel(PixelLayout layout, int blendMode, const ImageBlit& blit) {
  const ImageChoice& choice = Chosen(layout, blendMode, blit);
  if (choice.result == ImageKernelResult::Drawn && blit.width > 0 && blit.height > 0) choice.loop(blit, choice.values);
  return choice.result;
}
