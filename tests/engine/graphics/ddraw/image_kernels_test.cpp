// The image blitter's kernels on plain memory: the kernel each combination of
// layout, mode, alpha plane, modulation, sixteen-level and byte-lane flags
// and blend parameter takes; the worked values of the 32- and 16-bit kernels;
// and every optimised loop (pixel pairs, wide loops at every vector width the
// processor has) of every row of the table against the single-pixel loop of
// its rule on random pixels.
#include "engine/graphics/ddraw/image_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/ddraw/image_kernels_testing.h"
#include "engine/graphics/draw_state.h"
#include "platform/cpu_vectors.h"
#include "support/pixel_rule_support.h"

namespace {

using testsupport::MultiplyTable;
using testsupport::PixelSource;

PixelFormat Format16(uint32_t r, uint32_t g, uint32_t b) {
  PixelFormat f;
  BuildPixelFormatFromMasks(&f, 16, r, g, b, 0);
  return f;
}

const PixelFormat k444 = Format16(0x0F00, 0x00F0, 0x000F);

struct Flags {
  bool plane = false;
  uint32_t mod = 0xFFFFFFFFu;
  int fast = 0;
  int mmx = 0;
  int p = 128;
  int transparent = 0;
  uint32_t key = 0;
  const PixelFormat* format = &k444;  // the screen's, read on the generic layout
  const int32_t* table = nullptr;     // null: the multiply table
  int singlePixelsOnly = 0;
};

const PixelFormat kBgr444 = Format16(0x000F, 0x00F0, 0x0F00);
const PixelFormat kHigh444 = Format16(0xF000, 0x0F00, 0x00F0);

// A multiply table of zeros: every table term vanishes.
const std::vector<int32_t>& ZeroTable() {
  static const std::vector<int32_t> table(256 * 256, 0);
  return table;
}

ImageBlit BlitOf(const Flags& f) {
  static const uint8_t kAlpha[1] = {128};
  ImageBlit b{};
  b.alpha = f.plane ? kAlpha : nullptr;
  b.modulateColor = f.mod;
  b.fastBlend = f.fast;
  b.mmx = f.mmx;
  b.blendParam = f.p;
  b.transparent = f.transparent;
  b.key = f.key;
  b.multiplyTable = f.table != nullptr ? f.table : MultiplyTable().data();
  b.screenFormat = f.format;
  b.singlePixelsOnly = f.singlePixelsOnly;
  return b;
}

struct ChoiceCase {
  PixelLayout layout;
  int mode;
  Flags flags;
  const char* want;  // the rule, "nothing" or "plain copy"
};

std::string Described(const ImageChoice& c) {
  switch (c.result) {
    case ImageKernelResult::Nothing:
      return "nothing";
    case ImageKernelResult::PlainCopy:
      return "plain copy";
    default:
      return c.rule;
  }
}

TEST(ImageKernels, ChoiceFollowsModeFlagsAndParameter) {
  const char* nothing = "nothing";
  const char* plain = "plain copy";
  const PixelLayout k32 = PixelLayout::Rgb888, k565 = PixelLayout::Rgb565, kGen = PixelLayout::Generic16;
  const uint32_t mod = 0x00FF8040;
  const ChoiceCase cases[] = {
      // BlendNone.
      {k32, BlendNone, {.plane = true, .mod = mod}, "NonePlaneExact<TableMod>"},
      {k32, BlendNone, {.plane = true}, "NonePlaneLerp"},
      {k565, BlendNone, {.mod = mod, .fast = 1}, "Store<FastMod>"},
      {k565, BlendNone, {.mod = mod}, "Store<TableMod>"},
      {kGen, BlendNone, {.plane = true, .mod = mod}, plain},
      // BlendAlpha with an alpha plane.
      {k32, BlendAlpha, {.plane = true, .p = 0}, nothing},
      {k32, BlendAlpha, {.plane = true, .p = 255}, "NonePlaneLerp"},
      {k32, BlendAlpha, {.plane = true, .mod = mod, .fast = 1, .p = 255}, "AlphaPlaneMix<TableMod>"},
      {k32, BlendAlpha, {.plane = true}, "AlphaPlaneLerp"},
      {k32, BlendAlpha, {.plane = true, .fast = 1, .p = 255}, "NonePlaneLerp"},
      {k32, BlendAlpha, {.plane = true, .fast = 1, .p = 14}, nothing},
      {k32, BlendAlpha, {.plane = true, .fast = 1, .p = 127}, "AlphaPlaneHalf"},
      {k32, BlendAlpha, {.plane = true, .fast = 1, .p = 143}, "AlphaPlaneSixteen"},
      // BlendAlpha without.
      {k32, BlendAlpha, {.fast = 1, .p = 14}, nothing},
      {k32, BlendAlpha, {.mod = mod, .p = 255}, "Store<TableMod>"},
      {k32, BlendAlpha, {.mod = mod, .fast = 1, .p = 255}, "Store<FastMod>"},
      {k32, BlendAlpha, {.mod = mod, .fast = 1}, "AlphaSixteen<FastMod>"},
      {k32, BlendAlpha, {.mod = mod}, "AlphaTable<TableMod>"},
      {k32, BlendAlpha, {.p = 255}, plain},
      {k32, BlendAlpha, {.fast = 1, .p = 255}, plain},
      {k32, BlendAlpha, {.mmx = 1}, "AlphaLane"},
      {k32, BlendAlpha, {.p = 100}, "AlphaTable<NoMod>"},
      {k32, BlendAlpha, {}, "AlphaTableHalf"},  // p = 128
      {k565, BlendAlpha, {}, "AlphaTable<NoMod>"},
      {k565, BlendAlpha, {.fast = 1, .mmx = 1}, "AlphaSixteen<NoMod>"},
      // The generic layout ignores plane and modulation.
      {kGen, BlendAlpha, {.plane = true, .mod = mod, .p = 1}, "AlphaTable<NoMod>"},
      {kGen, BlendAlpha, {.plane = true, .fast = 1, .p = 255}, plain},
      {kGen, BlendAlpha, {.fast = 1, .p = 14}, nothing},
      {kGen, BlendAlpha, {.mmx = 1}, "AlphaLane"},
      // BlendAdd and BlendSub.
      {k32, BlendAdd, {.plane = true, .fast = 1, .p = 0}, nothing},
      {k32, BlendAdd, {.plane = true, .mod = mod, .fast = 1, .p = 3}, "SatPlaneScaled<AddOp, TableMod>"},
      {k32, BlendAdd, {.plane = true}, "SatPlaneTable<AddOp>"},
      {k32, BlendAdd, {.plane = true, .fast = 1, .p = 14}, nothing},
      {k32, BlendAdd, {.plane = true, .fast = 1, .p = 255}, "SatPlaneFull<AddOp>"},
      {k32, BlendAdd, {.plane = true, .fast = 1}, "SatPlaneSixteen<AddOp>"},
      {k32, BlendAdd, {.p = 0}, nothing},
      {k32, BlendAdd, {.mod = mod, .fast = 1, .p = 255}, "Halved<AddOp, FastMod>"},
      {k32, BlendAdd, {.mod = mod, .mmx = 1}, "SatTable<AddOp, TableMod>"},
      {k32, BlendAdd, {.mmx = 1}, "AddLane"},
      {k32, BlendAdd, {.p = 255}, "SatTable<AddOp, NoMod>"},
      {k565, BlendAdd, {.fast = 1, .p = 255}, "Halved<AddOp, NoMod>"},
      {kGen, BlendAdd, {.plane = true, .mod = mod, .fast = 1}, "SatTable<AddOp, NoMod>"},
      {kGen, BlendAdd, {.mmx = 1}, "AddLane"},
      {k32, BlendSub, {.mmx = 1}, "SatTable<SubOp, NoMod>"},
      {k32, BlendSub, {.plane = true, .fast = 1, .p = 255}, "SatPlaneFull<SubOp>"},
      {k565, BlendSub, {.mod = mod, .fast = 1}, "Halved<SubOp, FastMod>"},
      {kGen, BlendSub, {.fast = 1, .p = 14}, nothing},
      // BlendMul, BlendXor and the modes that draw nothing.
      {k32, BlendMul, {.plane = true, .mod = mod, .p = 0}, "Mul<TableMod>"},
      {kGen, BlendMul, {.mod = mod}, "Mul<NoMod>"},
      {k565, BlendXor, {.plane = true}, "Xor"},
      {k32, BlendXor, {}, nothing},
      {k565, BlendAddPass, {}, nothing},
      {k565, 6, {}, nothing},
      {k565, BlendTextureAlpha, {}, nothing},
      {PixelLayout::Unsupported, BlendAlpha, {}, nothing},
  };
  // Each case twice in a row: the remembered choice answers the second.
  for (int n = 0; n < static_cast<int>(std::size(cases)); ++n) {
    const ChoiceCase& c = cases[n];
    for (int again = 0; again < 2; ++again) {
      ImageChoice got = ChooseImageKernel(c.layout, c.mode, BlitOf(c.flags));
      EXPECT_EQ(Described(got), c.want) << "case " << n;
      EXPECT_EQ(got.loop != nullptr, got.result == ImageKernelResult::Drawn) << "case " << n;
    }
  }
}

// One texel s drawn over background d (also the destination) on a 1 x 1 blit.
struct One {
  uint32_t Run(PixelLayout layout, int mode, Flags f, uint32_t s, uint32_t d, uint8_t alpha = 255,
               ImageKernelResult* result = nullptr) {
    int bytes = layout == PixelLayout::Rgb888 ? 4 : 2;
    uint8_t src[4] = {}, dst[4] = {};
    std::memcpy(src, &s, static_cast<size_t>(bytes));
    std::memcpy(dst, &d, static_cast<size_t>(bytes));
    ImageBlit b = BlitOf(f);
    b.alpha = f.plane ? &alpha : nullptr;
    b.dest = dst;
    b.back = dst;
    b.source = src;
    b.destPitch = b.backPitch = b.sourcePitch = 4;
    b.alphaPitch = 1;
    b.width = b.height = 1;
    ImageKernelResult r = RunImageKernel(layout, mode, b);
    if (result != nullptr) *result = r;
    uint32_t out = 0;
    std::memcpy(&out, dst, static_cast<size_t>(bytes));
    return out;
  }
};

TEST(ImageKernels, WorkedValuesOn32BitScreens) {
  One one;
  const PixelLayout L = PixelLayout::Rgb888;
  EXPECT_EQ(one.Run(L, BlendAlpha, {.p = 128}, 0x00FFFFFF, 0), 0x007F7F7Fu);
  EXPECT_EQ(one.Run(L, BlendAlpha, {.mmx = 1, .p = 128}, 0x00FFFFFF, 0), 0x007F7F7Fu);
  EXPECT_EQ(one.Run(L, BlendAlpha, {.mmx = 1, .p = 128}, 0xFF000000, 0), 0x7F000000u);
  EXPECT_EQ(one.Run(L, BlendAlpha, {.p = 128}, 0xFF000000, 0), 0u);
  EXPECT_EQ(one.Run(L, BlendAdd, {.p = 255}, 0x00FFFFFF, 0x00808080), 0x01FFFFFFu);
  EXPECT_EQ(one.Run(L, BlendAdd, {.p = 255}, 0x00000002, 0x00000100), 0x00000101u);
  EXPECT_EQ(one.Run(L, BlendAdd, {.mmx = 1, .p = 255}, 0xFF0000FF, 0x01010101), 0xFF0101FFu);
  // The subtract clamps a channel at 0 and leaves the others whole.
  EXPECT_EQ(one.Run(L, BlendSub, {.p = 255}, 0x00000002, 0), 0u);
  EXPECT_EQ(one.Run(L, BlendSub, {.p = 255}, 0, 0x00808080), 0x00808080u);
  EXPECT_EQ(one.Run(L, BlendMul, {}, 0x00FF8000, 0x00FFFFFF), 0x00FF8000u);
  // BlendNone with a plane: A = 255 writes the texel with its top byte, A =
  // 128 the lerp with a top byte of 0, A = 0 nothing.
  EXPECT_EQ(one.Run(L, BlendNone, {.plane = true}, 0xAB102030, 0x01000000, 255), 0xAB102030u);
  EXPECT_EQ(one.Run(L, BlendNone, {.plane = true}, 0xAB204060, 0x01000000, 128), 0x00102030u);
  EXPECT_EQ(one.Run(L, BlendNone, {.plane = true}, 0xAB204060, 0x01000000, 0), 0x01000000u);
  ImageKernelResult r;
  EXPECT_EQ(one.Run(L, BlendXor, {}, 0x00FFFFFF, 0x123456, 255, &r), 0x123456u);
  EXPECT_EQ(r, ImageKernelResult::Nothing);
  one.Run(L, BlendAlpha, {.p = 255}, 0x00FFFFFF, 0, 255, &r);
  EXPECT_EQ(r, ImageKernelResult::PlainCopy);
}

TEST(ImageKernels, WorkedValuesOn16BitScreens) {
  One one;
  const PixelLayout L = PixelLayout::Rgb565;
  EXPECT_EQ(one.Run(L, BlendAlpha, {.p = 128}, 0xFFFF, 0), 0x7BEFu);
  EXPECT_EQ(one.Run(L, BlendAlpha, {.mmx = 1, .p = 128}, 0xFFFF, 0), 0x7BEFu);
  EXPECT_EQ(one.Run(L, BlendAdd, {.p = 255}, 0xFFFF, 0xFFFF), 0xFFFFu);
  EXPECT_EQ(one.Run(L, BlendAdd, {.mmx = 1, .p = 255}, 0xFFFF, 0xFFFF), 0xFFFFu);
  // Subtract: black from black stays black, white from white leaves one
  // step (T[255][31] = 30, T[255][63] = 62), black from white keeps white.
  EXPECT_EQ(one.Run(L, BlendSub, {.p = 255}, 0, 0), 0u);
  EXPECT_EQ(one.Run(L, BlendSub, {.p = 255}, 0xFFFF, 0xFFFF), 0x0821u);
  EXPECT_EQ(one.Run(L, BlendSub, {.p = 255}, 0, 0xFFFF), 0xFFFFu);
  EXPECT_EQ(one.Run(L, BlendMul, {}, 0xFFFF, 0x1234), 0x1234u);
  EXPECT_EQ(one.Run(L, BlendXor, {}, 0x5A5A, one.Run(L, BlendXor, {}, 0x5A5A, 0x1234)), 0x1234u);
  // Halved add keeps white white.
  EXPECT_EQ(one.Run(L, BlendAdd, {.fast = 1, .p = 255}, 0xFFFF, 0xFFFF), 0xFFFFu);
  for (int mode : {5, 6, 7}) EXPECT_EQ(one.Run(L, mode, {}, 0xFFFF, 0x1234), 0x1234u);

  // 5:5:5: red's carry out of an add lands in the unused bit 15.
  const PixelLayout M = PixelLayout::Rgb555;
  EXPECT_EQ(one.Run(M, BlendAlpha, {.p = 128}, 0x7FFF, 0), 0x3DEFu);
  EXPECT_EQ(one.Run(M, BlendAdd, {.p = 255}, 0x7FFF, 0x7FFF), 0xFFFFu);
  EXPECT_EQ(one.Run(M, BlendSub, {.p = 255}, 0x7FFF, 0x7FFF), 0x0421u);
  EXPECT_EQ(one.Run(M, BlendMul, {}, 0x7FFF, 0x9234), 0x1234u);

  // Generic layout: BlendNone with a plane is a plain copy; BlendAlpha with a
  // plane blends with p even where A is 0.
  ImageKernelResult r;
  one.Run(PixelLayout::Generic16, BlendNone, {.plane = true}, 0x0FFF, 0, 128, &r);
  EXPECT_EQ(r, ImageKernelResult::PlainCopy);
  EXPECT_EQ(one.Run(PixelLayout::Generic16, BlendAlpha, {.plane = true, .p = 128}, 0x0FFF, 0, 0), 0x0777u);
  // Its blue field is shifted like the others: blue at the top.
  Flags f{.p = 255, .format = &kBgr444};
  ImageBlit probe = BlitOf(f);
  uint8_t src[2] = {0x00, 0x0F}, dst[2] = {0x00, 0x01};
  probe.dest = dst;
  probe.back = dst;
  probe.source = src;
  probe.width = probe.height = 1;
  RunImageKernel(PixelLayout::Generic16, BlendAdd, probe);
  EXPECT_EQ(dst[1], 0x0F);  // blue 1 + T[255][15] = 1 + 14
}

// A rule and the values it reads of its call are kept from one draw to the
// next while they stay the same: a draw that changes only the parameter or
// only the modulation gets its own, as after a draw that changed both.
TEST(ImageKernels, ADrawAfterAnotherReadsItsOwnParameterAndModulation) {
  One one;
  struct Change {
    int mode;
    Flags before, after;
  } changes[] = {
      {BlendAlpha, {.p = 100}, {.p = 60}},
      {BlendAlpha, {.mod = 0x00FF8040, .p = 100}, {.mod = 0x0020C0FF, .p = 100}},
      {BlendAdd, {.mod = 0x00FF8040, .fast = 1, .p = 200}, {.mod = 0x00408020, .fast = 1, .p = 200}},
      {BlendSub, {.p = 255}, {.p = 90}},
      {BlendNone, {.mod = 0x00FF8040, .fast = 1}, {.mod = 0x0020C0FF, .fast = 1}},
  };
  for (PixelLayout L : {PixelLayout::Rgb888, PixelLayout::Rgb565, PixelLayout::Rgb555}) {
    for (const Change& c : changes) {
      Flags unlike = c.after;
      unlike.p = 3;
      unlike.mod = 0x00010203;
      ForgetImageKernelChoices();
      const uint32_t want = one.Run(L, c.mode, c.after, 0x00F0C0A0, 0x00306090);
      one.Run(L, c.mode, unlike, 0x5A5A5A, 0x123456);
      EXPECT_NE(one.Run(L, c.mode, c.before, 0x00F0C0A0, 0x00306090), want)
          << "layout " << static_cast<int>(L) << " mode " << c.mode << " p " << c.before.p;
      EXPECT_EQ(one.Run(L, c.mode, c.after, 0x00F0C0A0, 0x00306090), want)
          << "layout " << static_cast<int>(L) << " mode " << c.mode << " p " << c.after.p;
    }
  }
}

// The kernel chosen for one draw is kept for the next while the layout, the
// mode, the parameter, the plane, the modulation, the two blend flags, the
// key flag, the screen's format (generic layout) and the multiply table stay
// the same: a draw that changes any one of them alone draws as it does with
// nothing kept.
TEST(ImageKernels, ADrawThatChangesOneInputOfTheChoiceGetsItsOwnKernel) {
  One one;
  const PixelLayout k32 = PixelLayout::Rgb888, k565 = PixelLayout::Rgb565, k555 = PixelLayout::Rgb555;
  const PixelLayout kGen = PixelLayout::Generic16;
  const uint32_t mod = 0x00FF8040;
  struct Change {
    PixelLayout layoutBefore, layoutAfter;
    int modeBefore, modeAfter;
    Flags before, after;
  } changes[] = {
      {k565, k555, BlendAlpha, BlendAlpha, {.p = 100}, {.p = 100}},  // layout
      {k32, k32, BlendAlpha, BlendAdd, {.p = 100}, {.p = 100}},      // mode
      {k32, k32, BlendAlpha, BlendAlpha, {.p = 128}, {.p = 127}},    // class of p
      {k32, k32, BlendAlpha, BlendAlpha, {.p = 254}, {.p = 255}},
      {k565, k565, BlendAlpha, BlendAlpha, {.fast = 1, .p = 15}, {.fast = 1, .p = 14}},
      {k32, k32, BlendAdd, BlendAdd, {.p = 200}, {.p = 0}},
      {k32, k32, BlendAlpha, BlendAlpha, {.plane = true}, {}},                  // plane
      {k32, k32, BlendAlpha, BlendAlpha, {}, {.mod = mod}},                     // modulation
      {k565, k565, BlendAlpha, BlendAlpha, {.p = 100}, {.fast = 1, .p = 100}},  // sixteen levels
      {k32, k32, BlendAlpha, BlendAlpha, {.mmx = 1, .p = 100}, {.p = 100}},     // byte lanes
      {k32, k32, BlendAlpha, BlendAlpha, {.p = 100}, {.p = 100, .transparent = 1, .key = 0x00F0C0A0}},  // key
      {kGen, kGen, BlendAdd, BlendAdd, {.p = 100}, {.p = 100, .format = &kHigh444}},                    // screen format
      // multiply table (which the wide forms of the rules need not read)
      {k32,
       k32,
       BlendAdd,
       BlendAdd,
       {.p = 100, .singlePixelsOnly = 1},
       {.p = 100, .table = ZeroTable().data(), .singlePixelsOnly = 1}},
  };
  const uint32_t s = 0x00F0C0A0, d = 0x00306090;
  for (int n = 0; n < static_cast<int>(std::size(changes)); ++n) {
    const Change& c = changes[n];
    ForgetImageKernelChoices();
    const uint32_t want = one.Run(c.layoutAfter, c.modeAfter, c.after, s, d, 200);
    const uint32_t before = one.Run(c.layoutBefore, c.modeBefore, c.before, s, d, 200);
    EXPECT_NE(before, want) << "case " << n << ": the draw before drew as the draw after";
    EXPECT_EQ(one.Run(c.layoutAfter, c.modeAfter, c.after, s, d, 200), want) << "case " << n;
  }
}

// The loop of a choice is the one for the vectors in use and for single
// pixels when the call asks for them: changing either alone gives a new
// choice, and changing it back the first again.
TEST(ImageKernels, TheChoiceFollowsTheVectorWidthAndTheSinglePixelFlag) {
  using platform::cpu::VectorWidth;
  const ImageBlit wide = BlitOf({.p = 100}), single = BlitOf({.p = 100, .singlePixelsOnly = 1});
  const PixelLayout L = PixelLayout::Rgb888;
  const VectorWidth was = platform::cpu::limitVectors(VectorWidth::Bytes16);
  const ImageLoop at16 = ChooseImageKernel(L, BlendAlpha, wide).loop;
  const ImageLoop one = ChooseImageKernel(L, BlendAlpha, single).loop;
  EXPECT_NE(one, at16);
  EXPECT_EQ(ChooseImageKernel(L, BlendAlpha, wide).loop, at16);
  if (platform::cpu::processorHas(VectorWidth::Bytes32)) {
    platform::cpu::limitVectors(VectorWidth::Bytes32);
    const ImageLoop at32 = ChooseImageKernel(L, BlendAlpha, wide).loop;
    EXPECT_NE(at32, at16);
    EXPECT_EQ(ChooseImageKernel(L, BlendAlpha, single).loop, one);
    platform::cpu::limitVectors(VectorWidth::Bytes16);
    EXPECT_EQ(ChooseImageKernel(L, BlendAlpha, wide).loop, at16);
    platform::cpu::limitVectors(VectorWidth::Bytes32);
    EXPECT_EQ(ChooseImageKernel(L, BlendAlpha, wide).loop, at32);
  }
  platform::cpu::limitVectors(was);
}

// Draws that take turns between a few settings find their choices kept:
// after the first draw of each, none makes a new choice.  The vector width
// is part of the key: the first draw at another width makes its own choice,
// and the first width's is still kept after it.
TEST(ImageKernels, DrawsTakingTurnsFindTheirChoicesKept) {
  using platform::cpu::VectorWidth;
  const struct {
    PixelLayout layout;
    int mode;
    Flags flags;
  } settings[] = {
      {PixelLayout::Rgb888, BlendAlpha, {.p = 100}},
      {PixelLayout::Rgb888, BlendAdd, {.plane = true, .p = 200}},
      {PixelLayout::Rgb565, BlendAlpha, {.mod = 0x00FF8040, .fast = 1}},
      {PixelLayout::Rgb565, BlendSub, {.p = 60, .transparent = 1}},
  };
  auto choose = [](const auto& setting) {
    return ChooseImageKernel(setting.layout, setting.mode, BlitOf(setting.flags));
  };
  const VectorWidth was = platform::cpu::limitVectors(VectorWidth::Bytes16);
  ForgetImageKernelChoices();
  const uint64_t made = ImageKernelChoicesMade();
  for (int round = 0; round < 10; ++round) {
    for (const auto& setting : settings) choose(setting);
    ASSERT_EQ(ImageKernelChoicesMade(), made + std::size(settings)) << "round " << round;
  }
  if (platform::cpu::processorHas(VectorWidth::Bytes32)) {
    const ImageLoop at16 = choose(settings[0]).loop;
    platform::cpu::limitVectors(VectorWidth::Bytes32);
    const ImageLoop at32 = choose(settings[0]).loop;
    EXPECT_NE(at32, at16);
    EXPECT_EQ(ImageKernelChoicesMade(), made + std::size(settings) + 1);
    platform::cpu::limitVectors(VectorWidth::Bytes16);
    EXPECT_EQ(choose(settings[0]).loop, at16);
    EXPECT_EQ(ImageKernelChoicesMade(), made + std::size(settings) + 1);
  }
  platform::cpu::limitVectors(was);
}

// An alpha byte of 0 leaves the pixel in every mode but BlendMul, which also
// multiplies key-coloured texels; other modes skip them.
TEST(ImageKernels, ZeroAlphaAndKeyedTexels) {
  One one;
  for (PixelLayout L : {PixelLayout::Rgb888, PixelLayout::Rgb565, PixelLayout::Rgb555}) {
    for (int mode : {BlendNone, BlendAlpha, BlendAdd, BlendSub}) {
      EXPECT_EQ(one.Run(L, mode, {.plane = true, .p = 200}, 0x7777, 0x1234, 0), 0x1234u) << mode;
      EXPECT_EQ(one.Run(L, mode, {.plane = true, .p = 200, .transparent = 1, .key = 0x7777}, 0x7777, 0x1234, 255),
                0x1234u);
    }
    EXPECT_NE(one.Run(L, BlendMul, {.plane = true, .transparent = 1, .key = 0x7777}, 0x7777, 0x1234, 0), 0x1234u);
  }
}

// Every wide loop has a form of its own at each vector width, 64 bytes
// included: no width runs a narrower width's loop.
TEST(ImageKernels, EachVectorWidthHasItsOwnWideLoops) {
  using platform::cpu::VectorWidth;
  int wide = 0;
  for (const ImageKernelRow& row : ImageKernelRows()) {
    if (row.outcome != kerneltable::Outcome::Draw) continue;
    for (PixelLayout layout : {PixelLayout::Rgb565, PixelLayout::Rgb555, PixelLayout::Generic16, PixelLayout::Rgb888}) {
      const ImageLoops* loops = row.loops->For(layout);
      if (loops == nullptr) continue;
      for (int keyed : {0, 1}) {
        const ImageLoop at16 = loops->For(VectorWidth::Bytes16).loop[keyed];
        const ImageLoop at32 = loops->For(VectorWidth::Bytes32).loop[keyed];
        const ImageLoop at64 = loops->For(VectorWidth::Bytes64).loop[keyed];
        EXPECT_TRUE(testsupport::OwnLoopAtEachWidth(at16, at32, at64)) << row.rule << " keyed " << keyed;
        if (at16 != at64) ++wide;
      }
    }
  }
  EXPECT_GT(wide, 0);
}

// ---------------------------------------------------------------------------
// Every loop against the single-pixel loop of its rule.

// Each rule's rows take every width from one pixel to three of the widest
// vectors in turn, and a few longer ones: the wide loop steps a vector at a
// time and ends with a tail of every length (under a mask at 64 bytes,
// whose rows narrower than a vector take the 32-byte loop), so that rows of
// one to three vectors reach every tail after one and two steps of every
// width; the pair loop starts with one pixel or none.
TEST(ImageKernels, EveryLoopEqualsTheSinglePixelRule) {
  using platform::cpu::VectorWidth;
  PixelSource src(31);
  std::vector<VectorWidth> widths;
  for (VectorWidth w : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
    if (platform::cpu::processorHas(w)) widths.push_back(w);
  }
  // Every rule of the table on every layout it is chosen for, once.
  std::set<std::pair<const void*, PixelLayout>> done;
  for (const ImageKernelRow& row : ImageKernelRows()) {
    if (row.outcome != kerneltable::Outcome::Draw) continue;
    for (PixelLayout layout : {PixelLayout::Rgb565, PixelLayout::Rgb555, PixelLayout::Generic16, PixelLayout::Rgb888}) {
      if ((row.gate.layouts & LayoutBitOf(layout)) == 0 || !done.insert({row.loops, layout}).second) continue;
      ASSERT_NE(row.loops->For(layout), nullptr) << row.rule;
      int bytes = layout == PixelLayout::Rgb888 ? 4 : 2;
      int bits = bytes * 8;
      std::vector<int> runs;
      for (int w = 1; w <= 3 * 64 / bytes; ++w) runs.push_back(w);
      runs.insert(runs.end(), {5 * 64 / bytes + 1, 8 * 64 / bytes - 1});
      const int trials = std::max(150, static_cast<int>(runs.size()));
      for (int trial = 0; trial < trials; ++trial) {
        const int w = runs[static_cast<size_t>(trial) % runs.size()], h = 1 + static_cast<int>(src.Below(3));
        // The alpha plane's rows three bytes longer than the blit's.
        const int alphaPitch = w + 3;
        const int pitch = alphaPitch * bytes + 4, offset = static_cast<int>(src.Below(3)) * bytes;
        std::vector<uint8_t> texels(static_cast<size_t>(pitch * h)), back(texels.size()), dest(texels.size() + 8);
        std::vector<uint8_t> alpha(static_cast<size_t>(alphaPitch * h));
        uint32_t key = src.Next(bits);
        for (size_t i = 0; i < texels.size(); i += static_cast<size_t>(bytes)) {
          uint32_t t = src.Below(4) == 0 ? key : src.Next(bits), d = src.Next(bits);
          std::memcpy(&texels[i], &t, static_cast<size_t>(bytes));
          std::memcpy(&back[i], &d, static_cast<size_t>(bytes));
        }
        // Alpha bytes at random, or in runs of one value (whole vectors of
        // 0, of 255, or of neither).
        if (src.Below(2) == 0) {
          for (uint8_t& a : alpha) a = src.NextAlpha();
        } else {
          for (size_t i = 0; i < alpha.size(); i += 16) {
            uint8_t a = src.NextAlpha();
            for (size_t j = i; j < i + 16 && j < alpha.size(); ++j) alpha[j] = a;
          }
        }
        for (uint8_t& d : dest) d = static_cast<uint8_t>(src.Next(8));
        bool inPlace = src.Below(2) == 0;
        if (inPlace) std::memcpy(dest.data() + offset, back.data(), back.size());

        ImageBlit b{};
        b.source = texels.data();
        b.sourcePitch = pitch;
        b.back = inPlace ? dest.data() + offset : back.data();
        b.backPitch = pitch;
        b.dest = dest.data() + offset;
        b.destPitch = pitch;
        b.alpha = alpha.data();
        b.alphaPitch = alphaPitch;
        b.width = w;
        b.height = h;
        b.transparent = static_cast<int>(src.Below(2));
        b.key = key;
        b.blendParam = src.ParamIn(row.gate.params);
        b.modulateColor = src.Below(3) == 0 ? 0xFFFFFFFFu : src.Next(24);
        b.multiplyTable = MultiplyTable().data();
        b.screenFormat = &k444;

        std::vector<std::vector<uint8_t>> fast;
        for (VectorWidth width : widths) {
          fast.push_back(dest);
          ImageBlit fb = b;
          fb.dest = fast.back().data() + offset;
          if (inPlace) fb.back = fb.dest;
          RunImageRow(row, layout, fb, width);
        }
        b.singlePixelsOnly = 1;
        RunImageRow(row, layout, b, VectorWidth::Bytes16);
        for (size_t i = 0; i < widths.size(); ++i) {
          ASSERT_EQ(fast[i], dest) << "layout " << static_cast<int>(layout) << " rule " << row.rule << " w " << w
                                   << " offset " << offset << " keyed " << b.transparent << " p " << b.blendParam
                                   << " vector width " << static_cast<int>(widths[i]);
        }
      }
    }
  }
  // 33 rules on each fixed layout (XOR on 16 bits only, the halving table mix
  // on 32 bits only), 7 on the generic one.
  EXPECT_EQ(done.size(), 3u * 33 + 7);
}

}  // namespace
