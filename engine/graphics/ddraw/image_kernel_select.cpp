// The choice of the image blitter's kernel: one table of entries keyed by
// layout, blend mode, alpha plane, modulation, the sixteen-level flag, the
// byte-lane flag and the class of the blend parameter, walked in order; the
// first entry that matches decides.  An entry may hand the draw to the
// BlendNone entries with the same flags, draw nothing, or ask for the plain
// copy.
#include "engine/graphics/ddraw/image_kernels.h"

#include <algorithm>
#include <iterator>

#include "engine/graphics/draw_screen_state.h"

namespace {

enum Tri : uint8_t { Any, Yes, No };

using namespace layoutbit;

// Classes of the blend parameter p (several can hold at once).
enum ParamBit : uint8_t {
  kPAny = 0,
  kPZero = 1,  // p = 0
  kPLow = 2,   // p <= 14: nothing at sixteen levels
  kPFull = 4,  // p = 255
  kPHalf = 8,  // sixteen-level weight 8
};

enum class Outcome : uint8_t { Rule, Nothing, PlainCopy, AsNone };

struct Entry {
  uint8_t layouts;
  int mode;
  Tri plane;
  Tri mod;
  Tri fast;
  Tri mmx;
  uint8_t params;  // classes that must all hold
  Outcome outcome;
  ImageRule rule;
};

constexpr ImageRule kNoRule = ImageRule::Xor;  // unused where the outcome is not Rule

#define NOTHING Outcome::Nothing, kNoRule
#define PLAIN Outcome::PlainCopy, kNoRule
#define AS_NONE Outcome::AsNone, kNoRule
#define RULE(r) Outcome::Rule, ImageRule::r

constexpr Entry kEntries[] = {
    // BlendNone: reached with an alpha plane or a modulation.
    {kGen, BlendNone, Any, Any, Any, Any, kPAny, PLAIN},
    {kFixed, BlendNone, Yes, Yes, Any, Any, kPAny, RULE(NonePlaneMod)},
    {kFixed, BlendNone, Yes, No, Any, Any, kPAny, RULE(NonePlane)},
    {kFixed, BlendNone, No, Yes, Yes, Any, kPAny, RULE(NoneModSixteen)},
    {kFixed, BlendNone, No, Yes, No, Any, kPAny, RULE(NoneMod)},
    {kFixed, BlendNone, No, No, Any, Any, kPAny, PLAIN},

    // BlendAlpha.
    {kFixed | kGen, BlendAlpha, Any, Any, No, Any, kPZero, NOTHING},
    // The generic layout drops the plane and the modulation.
    {kGen, BlendAlpha, Any, Any, Yes, Any, kPLow, NOTHING},
    {kGen, BlendAlpha, Any, Any, Any, Any, kPFull, PLAIN},
    {kGen, BlendAlpha, Any, Any, No, Yes, kPAny, RULE(AlphaLane)},
    {kGen, BlendAlpha, Any, Any, Any, Any, kPAny, RULE(AlphaTable)},
    // With an alpha plane.
    {kFixed, BlendAlpha, Yes, Any, No, Any, kPFull, AS_NONE},
    {kFixed, BlendAlpha, Yes, Yes, Any, Any, kPAny, RULE(AlphaPlaneMod)},
    {kFixed, BlendAlpha, Yes, No, No, Any, kPAny, RULE(AlphaPlane)},
    {kFixed, BlendAlpha, Yes, No, Yes, Any, kPFull, AS_NONE},
    {kFixed, BlendAlpha, Yes, No, Yes, Any, kPLow, NOTHING},
    {kFixed, BlendAlpha, Yes, No, Yes, Any, kPHalf, RULE(AlphaPlaneHalf)},
    {kFixed, BlendAlpha, Yes, No, Yes, Any, kPAny, RULE(AlphaPlaneSixteen)},
    // Without.
    {kFixed, BlendAlpha, No, Any, Yes, Any, kPLow, NOTHING},
    {kFixed, BlendAlpha, No, Yes, Any, Any, kPFull, AS_NONE},
    {kFixed, BlendAlpha, No, Yes, Yes, Any, kPAny, RULE(AlphaModSixteen)},
    {kFixed, BlendAlpha, No, Yes, No, Any, kPAny, RULE(AlphaMod)},
    {kFixed, BlendAlpha, No, No, Any, Any, kPFull, PLAIN},
    {kFixed, BlendAlpha, No, No, No, Yes, kPAny, RULE(AlphaLane)},
    {kFixed, BlendAlpha, No, No, No, No, kPAny, RULE(AlphaTable)},
    {kFixed, BlendAlpha, No, No, Yes, Any, kPAny, RULE(AlphaSixteen)},

    // BlendAdd.
    {kGen, BlendAdd, Any, Any, No, Any, kPZero, NOTHING},
    {kGen, BlendAdd, Any, Any, Yes, Any, kPLow, NOTHING},
    {kGen, BlendAdd, Any, Any, No, Yes, kPAny, RULE(AddLane)},
    {kGen, BlendAdd, Any, Any, Any, Any, kPAny, RULE(AddTable)},
    {kFixed, BlendAdd, Yes, Any, Any, Any, kPZero, NOTHING},
    {kFixed, BlendAdd, Yes, Yes, Any, Any, kPAny, RULE(AddPlaneMod)},
    {kFixed, BlendAdd, Yes, No, No, Any, kPAny, RULE(AddPlane)},
    {kFixed, BlendAdd, Yes, No, Yes, Any, kPLow, NOTHING},
    {kFixed, BlendAdd, Yes, No, Yes, Any, kPFull, RULE(AddPlaneFull)},
    {kFixed, BlendAdd, Yes, No, Yes, Any, kPAny, RULE(AddPlaneSixteen)},
    {kFixed, BlendAdd, No, Any, No, Any, kPZero, NOTHING},
    {kFixed, BlendAdd, No, Any, Yes, Any, kPLow, NOTHING},
    {kFixed, BlendAdd, No, Yes, Yes, Any, kPAny, RULE(AddModHalved)},
    {kFixed, BlendAdd, No, Yes, No, Any, kPAny, RULE(AddMod)},
    {kFixed, BlendAdd, No, No, No, Yes, kPAny, RULE(AddLane)},
    {kFixed, BlendAdd, No, No, No, No, kPAny, RULE(AddTable)},
    {kFixed, BlendAdd, No, No, Yes, Any, kPAny, RULE(AddHalved)},

    // BlendSub: as BlendAdd, without a byte-lane loop.
    {kGen, BlendSub, Any, Any, No, Any, kPZero, NOTHING},
    {kGen, BlendSub, Any, Any, Yes, Any, kPLow, NOTHING},
    {kGen, BlendSub, Any, Any, Any, Any, kPAny, RULE(SubTable)},
    {kFixed, BlendSub, Yes, Any, Any, Any, kPZero, NOTHING},
    {kFixed, BlendSub, Yes, Yes, Any, Any, kPAny, RULE(SubPlaneMod)},
    {kFixed, BlendSub, Yes, No, No, Any, kPAny, RULE(SubPlane)},
    {kFixed, BlendSub, Yes, No, Yes, Any, kPLow, NOTHING},
    {kFixed, BlendSub, Yes, No, Yes, Any, kPFull, RULE(SubPlaneFull)},
    {kFixed, BlendSub, Yes, No, Yes, Any, kPAny, RULE(SubPlaneSixteen)},
    {kFixed, BlendSub, No, Any, No, Any, kPZero, NOTHING},
    {kFixed, BlendSub, No, Any, Yes, Any, kPLow, NOTHING},
    {kFixed, BlendSub, No, Yes, Yes, Any, kPAny, RULE(SubModHalved)},
    {kFixed, BlendSub, No, Yes, No, Any, kPAny, RULE(SubMod)},
    {kFixed, BlendSub, No, No, No, Any, kPAny, RULE(SubTable)},
    {kFixed, BlendSub, No, No, Yes, Any, kPAny, RULE(SubHalved)},

    // BlendMul reads neither the key, the plane, p nor the sixteen-level flag.
    {kGen, BlendMul, Any, Any, Any, Any, kPAny, RULE(Mul)},
    {kFixed, BlendMul, Any, Yes, Any, Any, kPAny, RULE(MulMod)},
    {kFixed, BlendMul, Any, No, Any, Any, kPAny, RULE(Mul)},

    // BlendXor on 16-bit screens only.
    {kAll16, BlendXor, Any, Any, Any, Any, kPAny, RULE(Xor)},
};

#undef NOTHING
#undef PLAIN
#undef AS_NONE
#undef RULE

bool Matches(Tri want, bool have) { return want == Any || (want == Yes) == have; }

uint8_t ParamClasses(int p) {
  uint8_t c = 0;
  if (p == 0) c |= kPZero;
  if (p <= 14) c |= kPLow;
  if (p == 255) c |= kPFull;
  if (((p + 1) & 0x1F0) == 128) c |= kPHalf;
  return c;
}

const Entry* Find(uint8_t layout, int mode, const ImageBlit& b) {
  bool plane = b.alpha != nullptr;
  bool mod = b.modulateColor != 0xFFFFFFFFu;
  uint8_t params = ParamClasses(std::clamp(b.blendParam, 0, 255));
  for (const Entry& e : kEntries) {
    if ((e.layouts & layout) == 0 || e.mode != mode) continue;
    if (!Matches(e.plane, plane) || !Matches(e.mod, mod)) continue;
    if (!Matches(e.fast, b.fastBlend != 0) || !Matches(e.mmx, b.mmx != 0)) continue;
    if ((params & e.params) != e.params) continue;
    return &e;
  }
  return nullptr;
}

}  // namespace

ImageChoice ChooseImageKernel(ScreenLayout layout, int blendMode, const ImageBlit& blit) {
  uint8_t bit = LayoutBitOf(layout);
  const Entry* e = bit != 0 ? Find(bit, blendMode, blit) : nullptr;
  if (e != nullptr && e->outcome == Outcome::AsNone) e = Find(bit, BlendNone, blit);
  if (e == nullptr || e->outcome == Outcome::Nothing) return {ImageChoiceKind::Nothing, kNoRule};
  if (e->outcome == Outcome::PlainCopy) return {ImageChoiceKind::PlainCopy, kNoRule};
  return {ImageChoiceKind::Rule, e->rule};
}

ImageKernelResult RunImageKernel(ScreenLayout layout, int blendMode, const ImageBlit& blit) {
  ImageChoice choice = ChooseImageKernel(layout, blendMode, blit);
  if (choice.kind == ImageChoiceKind::Nothing) return ImageKernelResult::Nothing;
  if (choice.kind == ImageChoiceKind::PlainCopy) return ImageKernelResult::PlainCopy;
  if (blit.width <= 0 || blit.height <= 0) return ImageKernelResult::Drawn;
  switch (layout) {
    case ScreenLayout::Rgb565:
      RunImageRule565(choice.rule, blit);
      break;
    case ScreenLayout::Rgb555:
      RunImageRule555(choice.rule, blit);
      break;
    case ScreenLayout::Generic16:
      RunImageRuleGeneric16(choice.rule, blit);
      break;
    default:
      RunImageRule888(choice.rule, blit);
      break;
  }
  return ImageKernelResult::Drawn;
}
