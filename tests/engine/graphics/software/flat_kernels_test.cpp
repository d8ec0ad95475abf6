// The flat-colour kernels: which rule each rule set takes per layout, mode,
// parameter and sixteen-level flag; the worked values of the shapes' pixel
// rules; and every span of the table against single pixels.
#include "engine/graphics/software/flat_kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "engine/graphics/draw_state.h"
#include "support/pixel_rule_support.h"

namespace {

using testsupport::MultiplyTable;

PixelFormat Format(uint32_t r, uint32_t g, uint32_t b) {
  PixelFormat f;
  BuildPixelFormatFromMasks(&f, 16, r, g, b, 0);
  return f;
}

const PixelFormat k565Format = Format(0xF800, 0x07E0, 0x001F);
const PixelFormat k444Format = Format(0x0F00, 0x00F0, 0x000F);

FlatBlend Choose(FlatRuleSet set, ScreenLayout layout, int mode, int p, int fast, uint32_t color = 0,
                 const PixelFormat& f = k565Format) {
  return ChooseFlatBlend(set, layout, f, mode, p, fast, color, MultiplyTable().data());
}

// One pixel of `bytes` bytes drawn over `d`.
uint32_t Draw(const FlatBlend& b, uint32_t d, int bytes) {
  uint8_t buf[4];
  std::memcpy(buf, &d, 4);
  DrawFlatSpan(b, buf, buf, 1);
  uint32_t out = 0;
  std::memcpy(&out, buf, static_cast<size_t>(bytes));
  return out;
}

struct ChoiceCase {
  FlatRuleSet set;
  ScreenLayout layout;
  int mode;
  int p;
  int fast;
  std::string rule;
};

TEST(FlatKernels, RuleChoiceFollowsGatesAndRuleSets) {
  const std::string Index = "Index", Nothing = "Nothing", Copy = "Copy", TableAlpha = "TableAlpha",
                    SixteenAlpha = "SixteenAlpha", ExactAlpha = "ExactAlpha", AddSixteenOwnLow = "AddSixteenOwnLow",
                    AddTable = "AddTable", SubSixteen = "SubSixteen", SubTable = "SubTable", AddSixteen = "AddSixteen",
                    HalvedAdd = "HalvedAdd", HalvedSub = "HalvedSub", ExactSub = "ExactSub", ExactAdd = "ExactAdd",
                    Mul = "Mul";
  const FlatRuleSet C = FlatRuleSet::Circle, S = FlatRuleSet::Shapes, P = FlatRuleSet::SinglePixel;
  const ScreenLayout k565 = ScreenLayout::Rgb565, k555 = ScreenLayout::Rgb555, k888 = ScreenLayout::Rgb888,
                     kGen = ScreenLayout::Generic16;
  const ChoiceCase cases[] = {
      // Every mode on 8 bits stores the index; 24 bits draw nothing.
      {C, ScreenLayout::Index8, BlendMul, 0, 0, Index},
      {S, ScreenLayout::Index8, BlendXor, 9, 1, Index},
      {C, ScreenLayout::Unsupported, BlendNone, 0, 0, Nothing},
      // The alpha gate.
      {C, k565, BlendAlpha, 255, 0, Copy},
      {C, k565, BlendAlpha, 0, 0, Nothing},
      {C, k565, BlendAlpha, 1, 0, TableAlpha},
      {C, k888, BlendAlpha, 255, 1, Copy},
      {C, k888, BlendAlpha, 14, 1, Nothing},
      {C, k888, BlendAlpha, 15, 1, SixteenAlpha},
      {C, kGen, BlendAlpha, 15, 1, TableAlpha},
      {S, kGen, BlendAlpha, 15, 1, ExactAlpha},
      {P, k565, BlendAlpha, 200, 1, ExactAlpha},
      {P, k565, BlendAlpha, 14, 1, Nothing},
      // The add-sub gate and the sixteen-level variants of each text.
      {C, k565, BlendAdd, 0, 0, Nothing},
      {C, k565, BlendAdd, 14, 1, Nothing},
      {C, k565, BlendAdd, 15, 1, AddSixteenOwnLow},
      {C, kGen, BlendAdd, 15, 1, AddTable},
      {C, k555, BlendSub, 255, 1, SubSixteen},
      {C, k555, BlendSub, 1, 0, SubTable},
      {S, k888, BlendAdd, 15, 1, AddSixteen},
      {S, k565, BlendAdd, 15, 1, HalvedAdd},
      {S, k555, BlendSub, 255, 1, HalvedSub},
      {S, k565, BlendSub, 100, 0, SubTable},
      {S, kGen, BlendSub, 100, 0, ExactSub},
      {P, k888, BlendAdd, 15, 1, ExactAdd},
      {P, k888, BlendAdd, 14, 1, Nothing},
      // Multiply has no gate; the other modes draw nothing.
      {C, k565, BlendMul, 0, 1, Mul},
      {C, k565, BlendAddPass, 100, 0, Nothing},
      {S, k888, BlendXor, 100, 0, Nothing},
      {C, k888, 6, 100, 0, Nothing},
  };
  // Each case twice in a row: the remembered choice answers the second.
  for (const ChoiceCase& c : cases) {
    for (int again = 0; again < 2; ++again) {
      FlatBlend b = Choose(c.set, c.layout, c.mode, c.p, c.fast, 0, k444Format);
      EXPECT_EQ(b.rule, c.rule) << "set " << static_cast<int>(c.set) << " layout " << static_cast<int>(c.layout)
                                << " mode " << c.mode << " p " << c.p << " fast " << c.fast;
      EXPECT_EQ(b.span == nullptr, c.rule == Nothing);
    }
  }
}

uint32_t Rgb565(uint32_t r, uint32_t g, uint32_t b) { return (r << 11) | (g << 5) | b; }

TEST(FlatKernels, WorkedValues) {
  const FlatRuleSet C = FlatRuleSet::Circle, P = FlatRuleSet::SinglePixel;
  // Sixteen levels on 5:6:5: p = 239 weighs the colour 15/16.
  EXPECT_EQ(Draw(Choose(C, ScreenLayout::Rgb565, BlendAlpha, 239, 1, 0xFFFF), 0x0000, 2), Rgb565(26, 56, 26));
  EXPECT_EQ(Draw(Choose(C, ScreenLayout::Rgb565, BlendAlpha, 239, 1, 0x0000), 0xFFFF, 2), Rgb565(1, 3, 1));
  // p = 240..254 all weigh 15/16.
  EXPECT_EQ(Draw(Choose(C, ScreenLayout::Rgb565, BlendAlpha, 254, 1, 0xFFFF), 0x0000, 2), Rgb565(26, 56, 26));
  // Generic 4:4:4 at shifts 8, 4, 0: blue 2 at p = 128 onto blue 1 gives 3.
  EXPECT_EQ(Draw(Choose(C, ScreenLayout::Generic16, BlendAdd, 128, 0, 0x002, k444Format), 0x001, 2), 0x003u);
  // 32 bits: white taken from black, and black from black, stay black.
  EXPECT_EQ(Draw(Choose(C, ScreenLayout::Rgb888, BlendSub, 255, 0, 0xFFFFFF), 0, 4), 0u);
  EXPECT_EQ(Draw(Choose(C, ScreenLayout::Rgb888, BlendSub, 255, 0, 0), 0, 4), 0u);
  EXPECT_EQ(Draw(Choose(C, ScreenLayout::Rgb888, BlendSub, 255, 0, 0), 0x123456, 4), 0x123456u);
  // An add whose red overflows writes a top byte of 1.
  EXPECT_EQ(Draw(Choose(C, ScreenLayout::Rgb888, BlendAdd, 255, 0, 0xFF0000), 0x800000, 4), 0x01FF0000u);
  // The circle's sixteen-level add leaves the colour's lowest green and red
  // bits out; the shapes' keeps them.
  EXPECT_EQ(Draw(Choose(C, ScreenLayout::Rgb888, BlendAdd, 255, 1, 0x010101), 0, 4), 0x000001u);
  EXPECT_EQ(Draw(Choose(FlatRuleSet::Shapes, ScreenLayout::Rgb888, BlendAdd, 255, 1, 0x010101), 0, 4), 0x010101u);
  // 5:6:5 subtract keeps green's lowest bit of the destination.
  EXPECT_EQ(Draw(Choose(C, ScreenLayout::Rgb565, BlendSub, 255, 0, 0x0000), 0xFFFF, 2), 0xFFFFu);
  // Alpha at p = 255 is the colour itself.
  EXPECT_EQ(Draw(Choose(C, ScreenLayout::Rgb888, BlendAlpha, 255, 0, 0x89ABCDEF), 0, 4), 0x89ABCDEFu);

  // The exact rules of the single pixel.
  EXPECT_EQ(Draw(Choose(P, ScreenLayout::Rgb565, BlendAdd, 255, 0, 0xFFFF), 0xFFFF, 2), 0xFFFFu);
  EXPECT_EQ(Draw(Choose(P, ScreenLayout::Rgb565, BlendSub, 255, 0, 0xFFFF), 0xFFFF, 2), 0x0000u);
  EXPECT_EQ(Draw(Choose(P, ScreenLayout::Rgb565, BlendMul, 0, 0, 0xFFFF), 0x1234, 2), 0x1234u);
  EXPECT_EQ(Draw(Choose(P, ScreenLayout::Rgb565, BlendMul, 0, 0, 0x0000), 0x1234, 2), 0x0000u);
  EXPECT_EQ(Draw(Choose(P, ScreenLayout::Rgb555, BlendAlpha, 128, 0, 0x7FFF), 0xFFFF, 2) & 0x8000u, 0u);
  EXPECT_EQ(Draw(Choose(P, ScreenLayout::Index8, BlendSub, 255, 0, 0x1A7), 0x00, 1), 0xA7u);
}

// Every span of every row of the table, over a run of pixels, gives pixel for
// pixel what the span gives one pixel at a time, whatever the alignment of
// the row and the length of the run.
TEST(FlatKernels, EverySpanEqualsSinglePixels) {
  testsupport::PixelSource src(29);
  std::set<std::pair<const void*, ScreenLayout>> done;
  for (const FlatKernelRow& row : FlatKernelRows()) {
    for (ScreenLayout layout : {ScreenLayout::Index8, ScreenLayout::Rgb565, ScreenLayout::Rgb555,
                                ScreenLayout::Generic16, ScreenLayout::Rgb888}) {
      FlatLoop loop = row.loops->For(layout);
      if ((row.gate.layouts & LayoutBitOf(layout)) == 0 || loop.span == nullptr) continue;
      if (!done.insert({row.loops, layout}).second) continue;
      const int bytes = layout == ScreenLayout::Rgb888 ? 4 : layout == ScreenLayout::Index8 ? 1 : 2;
      for (int trial = 0; trial < 100; ++trial) {
        int p = src.ParamIn(row.gate.params);
        FlatBlend b =
            PrepareFlatBlend(loop, row.rule, layout, k444Format, p, src.Next(bytes * 8), MultiplyTable().data());
        int offset = static_cast<int>(src.Below(2)), count = 1 + static_cast<int>(src.Below(9));
        alignas(4) uint8_t line[48], want[48], read[48];
        for (uint8_t* buf : {line, read}) {
          for (int i = 0; i < 48; ++i) buf[i] = static_cast<uint8_t>(src.Next(8));
        }
        std::memcpy(want, line, sizeof line);
        const int at = offset * bytes;
        for (int i = 0; i < count; ++i) DrawFlatSpan(b, want + at + i * bytes, read + at + i * bytes, 1);
        DrawFlatSpan(b, line + at, read + at, count);
        ASSERT_EQ(std::memcmp(line, want, sizeof line), 0)
            << b.rule << " layout " << static_cast<int>(layout) << " p " << p << " count " << count;
      }
    }
  }
  EXPECT_EQ(done.size(), 47u);  // the rules that draw, each on the layouts its rows serve
}

}  // namespace
