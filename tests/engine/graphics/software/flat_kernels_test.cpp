// The flat-colour kernels: which rule each rule set takes per layout, mode,
// parameter and sixteen-level flag; the worked values of the shapes' pixel
// rules; every span of the table against single pixels; and the triangle's
// spans against a per-channel reference.
#include "engine/graphics/software/flat_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/software/flat_kernels_testing.h"
#include "platform/cpu_vectors.h"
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

FlatBlend Choose(FlatRuleSet set, PixelLayout layout, int mode, int p, int fast, uint32_t color = 0,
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
  PixelLayout layout;
  int mode;
  int p;
  int fast;
  std::string rule;
};

TEST(FlatKernels, RuleChoiceFollowsGatesAndRuleSets) {
  const std::string IndexCopy = "IndexCopy", Nothing = "Nothing", Copy = "Copy", AlphaTable = "AlphaTable<NoMod>",
                    AlphaSixteen = "AlphaSixteen<NoMod>", AlphaExact = "AlphaExact",
                    AddSixteenOwnLow = "AddSixteenOwnLow", AddTable = "SatTable<AddOp, NoMod>",
                    SubSixteen = "SatSixteen<SubOp, NoMod>", SubTable = "SatTable<SubOp, NoMod>",
                    AddSixteen = "SatSixteen<AddOp, NoMod>", HalvedAdd = "Halved<AddOp, NoMod>",
                    HalvedSub = "Halved<SubOp, NoMod>", SubExact = "SubExact", AddExact = "AddExact",
                    Mul = "Mul<NoMod>";
  const FlatRuleSet C = FlatRuleSet::Circle, S = FlatRuleSet::Shapes, P = FlatRuleSet::SinglePixel,
                    L = FlatRuleSet::Strokes;
  const PixelLayout k565 = PixelLayout::Rgb565, k555 = PixelLayout::Rgb555, k888 = PixelLayout::Rgb888,
                    kGen = PixelLayout::Generic16;
  const ChoiceCase cases[] = {
      // Every mode on 8 bits stores the index; 24 bits draw nothing.
      {C, PixelLayout::Index8, BlendMul, 0, 0, IndexCopy},
      {S, PixelLayout::Index8, BlendXor, 9, 1, IndexCopy},
      {C, PixelLayout::Unsupported, BlendNone, 0, 0, Nothing},
      // The alpha gate.
      {C, k565, BlendAlpha, 255, 0, Copy},
      {C, k565, BlendAlpha, 0, 0, Nothing},
      {C, k565, BlendAlpha, 1, 0, AlphaTable},
      {C, k888, BlendAlpha, 255, 1, Copy},
      {C, k888, BlendAlpha, 14, 1, Nothing},
      {C, k888, BlendAlpha, 15, 1, AlphaSixteen},
      {C, kGen, BlendAlpha, 15, 1, AlphaTable},
      {S, kGen, BlendAlpha, 15, 1, AlphaExact},
      {P, k565, BlendAlpha, 200, 1, AlphaExact},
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
      {S, kGen, BlendSub, 100, 0, SubExact},
      {P, k888, BlendAdd, 15, 1, AddExact},
      {P, k888, BlendAdd, 14, 1, Nothing},
      // Strokes take the circle's rules but for the sixteen-level add.
      {L, PixelLayout::Index8, BlendAddPass, 9, 0, IndexCopy},
      {L, k565, BlendAlpha, 255, 1, Copy},
      {L, k565, BlendAlpha, 14, 1, Nothing},
      {L, k555, BlendAlpha, 15, 1, AlphaSixteen},
      {L, k888, BlendAlpha, 1, 0, AlphaTable},
      {L, kGen, BlendAlpha, 200, 1, AlphaTable},
      {L, k565, BlendAdd, 15, 1, AddSixteen},
      {L, k888, BlendAdd, 255, 1, AddSixteen},
      {L, k565, BlendAdd, 100, 0, AddTable},
      {L, kGen, BlendAdd, 200, 1, AddTable},
      {L, k555, BlendSub, 0, 0, Nothing},
      {L, k555, BlendSub, 15, 1, SubSixteen},
      {L, kGen, BlendSub, 100, 1, SubTable},
      {L, k888, BlendMul, 7, 0, Mul},
      {L, k888, BlendXor, 100, 0, Nothing},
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
  EXPECT_EQ(Draw(Choose(C, PixelLayout::Rgb565, BlendAlpha, 239, 1, 0xFFFF), 0x0000, 2), Rgb565(26, 56, 26));
  EXPECT_EQ(Draw(Choose(C, PixelLayout::Rgb565, BlendAlpha, 239, 1, 0x0000), 0xFFFF, 2), Rgb565(1, 3, 1));
  // p = 240..254 all weigh 15/16.
  EXPECT_EQ(Draw(Choose(C, PixelLayout::Rgb565, BlendAlpha, 254, 1, 0xFFFF), 0x0000, 2), Rgb565(26, 56, 26));
  // Generic 4:4:4 at shifts 8, 4, 0: blue 2 at p = 128 onto blue 1 gives 3.
  EXPECT_EQ(Draw(Choose(C, PixelLayout::Generic16, BlendAdd, 128, 0, 0x002, k444Format), 0x001, 2), 0x003u);
  // 32 bits: white taken from black, and black from black, stay black.
  EXPECT_EQ(Draw(Choose(C, PixelLayout::Rgb888, BlendSub, 255, 0, 0xFFFFFF), 0, 4), 0u);
  EXPECT_EQ(Draw(Choose(C, PixelLayout::Rgb888, BlendSub, 255, 0, 0), 0, 4), 0u);
  EXPECT_EQ(Draw(Choose(C, PixelLayout::Rgb888, BlendSub, 255, 0, 0), 0x123456, 4), 0x123456u);
  // An add whose red overflows writes a top byte of 1.
  EXPECT_EQ(Draw(Choose(C, PixelLayout::Rgb888, BlendAdd, 255, 0, 0xFF0000), 0x800000, 4), 0x01FF0000u);
  // The circle's sixteen-level add leaves the colour's lowest green and red
  // bits out; the shapes' keeps them.
  EXPECT_EQ(Draw(Choose(C, PixelLayout::Rgb888, BlendAdd, 255, 1, 0x010101), 0, 4), 0x000001u);
  EXPECT_EQ(Draw(Choose(FlatRuleSet::Shapes, PixelLayout::Rgb888, BlendAdd, 255, 1, 0x010101), 0, 4), 0x010101u);
  EXPECT_EQ(Draw(Choose(FlatRuleSet::Strokes, PixelLayout::Rgb888, BlendAdd, 255, 1, 0x010101), 0, 4), 0x010101u);
  EXPECT_EQ(Draw(Choose(FlatRuleSet::Strokes, PixelLayout::Rgb565, BlendAdd, 255, 1, 0x0821), 0, 2), 0x0821u);
  // 5:6:5 subtract keeps green's lowest bit of the destination.
  EXPECT_EQ(Draw(Choose(C, PixelLayout::Rgb565, BlendSub, 255, 0, 0x0000), 0xFFFF, 2), 0xFFFFu);
  // Alpha at p = 255 is the colour itself.
  EXPECT_EQ(Draw(Choose(C, PixelLayout::Rgb888, BlendAlpha, 255, 0, 0x89ABCDEF), 0, 4), 0x89ABCDEFu);

  // The exact rules of the single pixel.
  EXPECT_EQ(Draw(Choose(P, PixelLayout::Rgb565, BlendAdd, 255, 0, 0xFFFF), 0xFFFF, 2), 0xFFFFu);
  EXPECT_EQ(Draw(Choose(P, PixelLayout::Rgb565, BlendSub, 255, 0, 0xFFFF), 0xFFFF, 2), 0x0000u);
  EXPECT_EQ(Draw(Choose(P, PixelLayout::Rgb565, BlendMul, 0, 0, 0xFFFF), 0x1234, 2), 0x1234u);
  EXPECT_EQ(Draw(Choose(P, PixelLayout::Rgb565, BlendMul, 0, 0, 0x0000), 0x1234, 2), 0x0000u);
  EXPECT_EQ(Draw(Choose(P, PixelLayout::Rgb555, BlendAlpha, 128, 0, 0x7FFF), 0xFFFF, 2) & 0x8000u, 0u);
  EXPECT_EQ(Draw(Choose(P, PixelLayout::Index8, BlendSub, 255, 0, 0x1A7), 0x00, 1), 0xA7u);
}

// Every wide span and block of rows has a form of its own at each vector
// width, 64 bytes included: no width runs a narrower width's loop.
TEST(FlatKernels, EachVectorWidthHasItsOwnWideLoops) {
  using platform::cpu::VectorWidth;
  int wide = 0;
  for (const FlatKernelRow& row : FlatKernelRows()) {
    for (PixelLayout layout :
         {PixelLayout::Index8, PixelLayout::Rgb565, PixelLayout::Rgb555, PixelLayout::Generic16, PixelLayout::Rgb888}) {
      const FlatLoop* loop = row.loops != nullptr ? row.loops->For(layout) : nullptr;
      if (loop == nullptr) continue;
      const FlatEntry &at16 = loop->For(VectorWidth::Bytes16), &at32 = loop->For(VectorWidth::Bytes32),
                      &at64 = loop->For(VectorWidth::Bytes64);
      EXPECT_TRUE(testsupport::OwnLoopAtEachWidth(at16.span, at32.span, at64.span)) << row.rule;
      EXPECT_TRUE(testsupport::OwnLoopAtEachWidth(at16.rows, at32.rows, at64.rows)) << row.rule;
      EXPECT_TRUE(testsupport::OwnLoopAtEachWidth(at16.ofWeight, at32.ofWeight, at64.ofWeight)) << row.rule;
      if (at16.span != at64.span) ++wide;
    }
  }
  EXPECT_GT(wide, 0);
}

// The longest run the span tests draw, in bytes: five of the widest vectors.
// A run starts with a vector where it starts and ends with one where it
// ends, and takes two vectors a step from the first vector boundary after
// its start, then one more where a whole one is left: a run of three
// vectors or more takes the two-vector step wherever it starts, one of up
// to five that step with and without the single vector after it.  Shorter
// runs take the masked or one-pixel loops of every length.
constexpr int kLongestRunBytes = 5 * 64;

// Random bytes for the buffers of many trials: a pool drawn once, each buffer
// copied from a place in it at random, which costs far less than drawing
// every byte of the long runs' buffers.
class BytePool {
 public:
  explicit BytePool(testsupport::PixelSource& src) : bytes_(1 << 16) {
    for (uint8_t& b : bytes_) b = static_cast<uint8_t>(src.Next(8));
  }
  // n random bytes (n at most the pool's size) at `to`.
  void Fill(testsupport::PixelSource& src, uint8_t* to, size_t n) const {
    std::memcpy(to, bytes_.data() + src.Below(static_cast<uint32_t>(bytes_.size() - n + 1)), n);
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Every span of every row of the table, over a run of pixels, gives pixel for
// pixel what the span gives one pixel at a time, for every length of run up
// to kLongestRunBytes, each from another start within the widest vectors,
// with each width of vectors the processor has; so do its loops over blocks
// of rows, its point loops, in order, and its line loop, at the addresses of
// the line's steps.
TEST(FlatKernels, EverySpanEqualsSinglePixels) {
  using platform::cpu::VectorWidth;
  testsupport::PixelSource src(29);
  const BytePool noise(src);
  std::set<std::pair<const void*, PixelLayout>> done;
  const VectorWidth widest = platform::cpu::limitVectors(VectorWidth::Bytes64);
  for (const FlatKernelRow& row : FlatKernelRows()) {
    for (PixelLayout layout :
         {PixelLayout::Index8, PixelLayout::Rgb565, PixelLayout::Rgb555, PixelLayout::Generic16, PixelLayout::Rgb888}) {
      const FlatLoop* loop = row.loops != nullptr ? row.loops->For(layout) : nullptr;
      if ((row.gate.layouts & LayoutBitOf(layout)) == 0 || loop == nullptr) continue;
      if (!done.insert({row.loops, layout}).second) continue;
      const int bytes = layout == PixelLayout::Rgb888 ? 4 : layout == PixelLayout::Index8 ? 1 : 2;
      for (VectorWidth width : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
        if (!platform::cpu::processorHas(width)) continue;
        platform::cpu::limitVectors(width);
        const int longest = kLongestRunBytes / bytes;
        for (int count = 1; count <= longest; ++count) {
          int p = src.ParamIn(row.gate.params);
          FlatBlend b =
              PrepareFlatBlend(*loop, row.rule, layout, k444Format, p, src.Next(bytes * 8), MultiplyTable().data());
          // Each run from its own pixel of a 64-byte line: every start comes
          // with runs of every kind.
          constexpr int kLine = kLongestRunBytes + 2 * 64;
          const int offset = 7 * count % (64 / bytes);
          alignas(64) uint8_t line[kLine], want[kLine], read[kLine];
          for (uint8_t* buf : {line, read}) noise.Fill(src, buf, kLine);
          std::memcpy(want, line, sizeof line);
          const int at = offset * bytes;
          for (int i = 0; i < count; ++i) DrawFlatSpan(b, want + at + i * bytes, read + at + i * bytes, 1);
          DrawFlatSpan(b, line + at, read + at, count);
          ASSERT_EQ(std::memcmp(line, want, sizeof line), 0)
              << b.rule << " layout " << static_cast<int>(layout) << " p " << p << " count " << count << " offset "
              << offset << " width " << static_cast<int>(width);
          // In place, as the spans run on a screen read where it is written.
          std::memcpy(want, line, sizeof line);
          for (int i = 0; i < count; ++i) DrawFlatSpan(b, want + at + i * bytes, want + at + i * bytes, 1);
          DrawFlatSpan(b, line + at, line + at, count);
          ASSERT_EQ(std::memcmp(line, want, sizeof line), 0)
              << b.rule << " in place, layout " << static_cast<int>(layout) << " count " << count;

          // A block of rows, some without a span, read from a block of another
          // pitch and in place: each row as its pixels one at a time.
          constexpr int kRows = 3, kReadPitch = kLine + 8;
          alignas(64) uint8_t block[kRows * kLine], wantBlock[kRows * kLine], readBlock[kRows * kReadPitch];
          noise.Fill(src, readBlock, sizeof readBlock);
          for (bool inPlace : {false, true}) {
            noise.Fill(src, block, sizeof block);
            std::memcpy(wantBlock, block, sizeof block);
            FlatRowSpan spans[kRows];
            for (int r = 0; r < kRows; ++r) {
              spans[r] = {static_cast<int32_t>(src.Below(4)),
                          static_cast<int32_t>(src.Below(static_cast<uint32_t>(longest) + 2)) - 1};
              uint8_t* row = wantBlock + r * kLine + at;
              const uint8_t* rowRead = inPlace ? row : readBlock + r * kReadPitch + at;
              for (int i = spans[r].from; i < spans[r].from + spans[r].count; ++i) {
                DrawFlatSpan(b, row + i * bytes, rowRead + i * bytes, 1);
              }
            }
            DrawFlatRows(b, spans, kRows, block + at, kLine, inPlace ? block + at : readBlock + at,
                         inPlace ? kLine : kReadPitch);
            ASSERT_EQ(std::memcmp(block, wantBlock, sizeof block), 0)
                << b.rule << " rows, layout " << static_cast<int>(layout) << " in place " << inPlace << " width "
                << static_cast<int>(width);
          }

          // Scattered points, some coming twice, read where they are written:
          // in order, each as one pixel.
          uint8_t* dests[16];
          const uint8_t* reads[16];
          std::memcpy(want, line, sizeof line);
          for (int i = 0; i < 16; ++i) {
            int at = static_cast<int>(src.Below(48 / bytes)) * bytes;
            dests[i] = line + at;
            reads[i] = line + at;
            DrawFlatSpan(b, want + at, want + at, 1);
          }
          DrawFlatPoints(b, dests, reads, 16);
          ASSERT_EQ(std::memcmp(line, want, sizeof line), 0)
              << b.rule << " points, layout " << static_cast<int>(layout);

          // A line of up to 9 steps each way from the middle of a small
          // block, from a step of its own on: pixel i lies i steps along the
          // major axis and floor((first + i) x minor / major) - floor(first x
          // minor / major) along the other.
          constexpr int kSide = 19, kPitch = kSide * 4 + 4;
          alignas(4) uint8_t area[kSide * kPitch], wantArea[kSide * kPitch];
          noise.Fill(src, area, sizeof area);
          std::memcpy(wantArea, area, sizeof area);
          const int64_t major = 1 + static_cast<int64_t>(src.Below(9)), minor = static_cast<int64_t>(src.Below(10));
          const int64_t lineMinor = std::min(minor, major), first = static_cast<int64_t>(src.Below(4));
          const int64_t lineCount = 1 + static_cast<int64_t>(src.Below(static_cast<uint32_t>(major)));
          const bool xMajor = src.Below(2) == 0;
          const ptrdiff_t across = bytes, down = kPitch;
          const ptrdiff_t straight = (src.Below(2) == 0 ? 1 : -1) * (xMajor ? across : down);
          const ptrdiff_t sideways = (src.Below(2) == 0 ? 1 : -1) * (xMajor ? down : across);
          uint8_t* const middle = area + (kSide / 2) * kPitch + (kSide / 2) * bytes;
          for (int64_t i = 0; i < lineCount; ++i) {
            const int64_t q = (first + i) * lineMinor / major - first * lineMinor / major;
            const ptrdiff_t at = static_cast<ptrdiff_t>(i) * straight + static_cast<ptrdiff_t>(q) * sideways;
            uint8_t* pixel = wantArea + (middle - area) + at;
            DrawFlatSpan(b, pixel, pixel, 1);
          }
          DrawFlatLine(b, middle,
                       {.count = lineCount,
                        .straight = straight,
                        .diagonal = straight + sideways,
                        .minor = lineMinor,
                        .major = major,
                        .remainder = first * lineMinor % major});
          ASSERT_EQ(std::memcmp(area, wantArea, sizeof area), 0)
              << b.rule << " line, layout " << static_cast<int>(layout) << " " << lineCount << " of " << major << " x "
              << lineMinor << " from " << first;
        }
      }
    }
  }
  platform::cpu::limitVectors(widest);
  EXPECT_EQ(done.size(), 52u);  // the rules that draw, each on the layouts its rows serve
}

// The kept choice of a rule set is that of the vectors in use: a change of
// width alone gives the width's span, and changing it back the first again.
// A kept choice serves every parameter of its class: a draw after another
// at another sixteen-level weight runs the span of its own weight.
TEST(FlatKernels, AKeptChoiceFollowsTheVectorWidthAndTheWeight) {
  using platform::cpu::VectorWidth;
  const VectorWidth was = platform::cpu::limitVectors(VectorWidth::Bytes16);
  const FlatBlend at16 = Choose(FlatRuleSet::Shapes, PixelLayout::Rgb888, BlendAlpha, 100, 0, 0x336699);
  if (platform::cpu::processorHas(VectorWidth::Bytes32)) {
    platform::cpu::limitVectors(VectorWidth::Bytes32);
    const FlatBlend at32 = Choose(FlatRuleSet::Shapes, PixelLayout::Rgb888, BlendAlpha, 100, 0, 0x336699);
    EXPECT_NE(at32.span, at16.span);
    platform::cpu::limitVectors(VectorWidth::Bytes16);
    EXPECT_EQ(Choose(FlatRuleSet::Shapes, PixelLayout::Rgb888, BlendAlpha, 100, 0, 0x336699).span, at16.span);
    platform::cpu::limitVectors(VectorWidth::Bytes32);
    EXPECT_EQ(Choose(FlatRuleSet::Shapes, PixelLayout::Rgb888, BlendAlpha, 100, 0, 0x336699).span, at32.span);
  }
  platform::cpu::limitVectors(was);

  for (PixelLayout layout : {PixelLayout::Rgb888, PixelLayout::Rgb565}) {
    const int bytes = layout == PixelLayout::Rgb888 ? 4 : 2;
    for (int p : {40, 200, 100}) {
      const FlatBlend b = Choose(FlatRuleSet::Shapes, layout, BlendAlpha, p, 1, 0x00336699);
      ASSERT_STREQ(b.rule, "AlphaSixteen<NoMod>");
      constexpr int kCount = 24;
      uint8_t line[kCount * 4], want[kCount * 4];
      for (int i = 0; i < kCount * 4; ++i) line[i] = want[i] = static_cast<uint8_t>(i * 37 + 11);
      for (int i = 0; i < kCount; ++i) DrawFlatSpan(b, want + i * bytes, want + i * bytes, 1);
      DrawFlatSpan(b, line, line, kCount);
      EXPECT_EQ(std::memcmp(line, want, sizeof line), 0) << "layout " << static_cast<int>(layout) << " p " << p;
    }
  }
}

// Draws that take turns between a few settings find their kernels kept:
// after the first draw of each, none makes a new kernel, whatever colours
// they draw in.  The vector width is part of the key: the first draw at
// another width makes its own kernel, and the first width's is still kept.
TEST(FlatKernels, DrawsTakingTurnsFindTheirKernelsKept) {
  using platform::cpu::VectorWidth;
  const struct {
    FlatRuleSet set;
    PixelLayout layout;
    int mode, p, fast;
  } settings[] = {
      {FlatRuleSet::Shapes, PixelLayout::Rgb888, BlendAlpha, 100, 0},
      {FlatRuleSet::Circle, PixelLayout::Rgb565, BlendAdd, 200, 1},
      {FlatRuleSet::Strokes, PixelLayout::Rgb565, BlendAlpha, 100, 0},
      {FlatRuleSet::Shapes, PixelLayout::Generic16, BlendSub, 60, 0},
  };
  auto choose = [](const auto& s, uint32_t color) { return Choose(s.set, s.layout, s.mode, s.p, s.fast, color); };
  const VectorWidth was = platform::cpu::limitVectors(VectorWidth::Bytes16);
  ForgetFlatKernels();
  const uint64_t made = FlatKernelsMade();
  for (int round = 0; round < 10; ++round) {
    for (const auto& s : settings) choose(s, 0x00336699u + static_cast<uint32_t>(round));
    ASSERT_EQ(FlatKernelsMade(), made + std::size(settings)) << "round " << round;
  }
  if (platform::cpu::processorHas(VectorWidth::Bytes32)) {
    const FlatSpanFn at16 = choose(settings[0], 1).span;
    platform::cpu::limitVectors(VectorWidth::Bytes32);
    const FlatSpanFn at32 = choose(settings[0], 1).span;
    EXPECT_NE(at32, at16);
    EXPECT_EQ(FlatKernelsMade(), made + std::size(settings) + 1);
    platform::cpu::limitVectors(VectorWidth::Bytes16);
    EXPECT_EQ(choose(settings[0], 1).span, at16);
    EXPECT_EQ(FlatKernelsMade(), made + std::size(settings) + 1);
  }
  platform::cpu::limitVectors(was);
}

// A run of draws with one setting and one colour takes the kernel prepared
// for the first; a draw that changes any one input of its call gets the
// kernel prepared for its own inputs, the same as with nothing kept.
TEST(FlatKernels, AKeptKernelIsPreparedForEveryInputOfItsCall) {
  struct Call {
    PixelLayout layout;
    int mode, p, fast;
    uint32_t color;
    const PixelFormat* format;
    const int32_t* table;
  };
  const std::vector<int32_t> sameValuesElsewhere = MultiplyTable();
  const int32_t* table = MultiplyTable().data();
  const PixelFormat otherGeneric = Format(0x001F, 0x03E0, 0x7C00);
  const Call base{PixelLayout::Rgb565, BlendAlpha, 100, 0, 0x1234, &k565Format, table};
  const Call generic{PixelLayout::Generic16, BlendAlpha, 100, 0, 0x1234, &k444Format, table};
  const struct {
    const char* what;
    Call before, call;
  } cases[] = {
      {"colour", base, {PixelLayout::Rgb565, BlendAlpha, 100, 0, 0x4321, &k565Format, table}},
      {"parameter of the same class", base, {PixelLayout::Rgb565, BlendAlpha, 101, 0, 0x1234, &k565Format, table}},
      {"sixteen levels", base, {PixelLayout::Rgb565, BlendAlpha, 100, 1, 0x1234, &k565Format, table}},
      {"mode", base, {PixelLayout::Rgb565, BlendAdd, 100, 0, 0x1234, &k565Format, table}},
      {"layout", base, {PixelLayout::Rgb555, BlendAlpha, 100, 0, 0x1234, &k565Format, table}},
      {"table", base, {PixelLayout::Rgb565, BlendAlpha, 100, 0, 0x1234, &k565Format, sameValuesElsewhere.data()}},
      {"generic masks", generic, {PixelLayout::Generic16, BlendAlpha, 100, 0, 0x1234, &otherGeneric, table}},
  };
  auto choose = [](FlatRuleSet set, const Call& c) {
    return ChooseFlatBlend(set, c.layout, *c.format, c.mode, c.p, c.fast, c.color, c.table);
  };
  for (const auto& c : cases) {
    choose(FlatRuleSet::Strokes, c.before);
    const FlatBlend got = choose(FlatRuleSet::Strokes, c.call);
    ForgetFlatKernels();
    const FlatBlend want = choose(FlatRuleSet::Strokes, c.call);
    EXPECT_STREQ(got.rule, want.rule) << c.what;
    EXPECT_EQ(got.span, want.span) << c.what;
    EXPECT_EQ(got.rows, want.rows) << c.what;
    EXPECT_EQ(got.points, want.points) << c.what;
    EXPECT_EQ(got.line, want.line) << c.what;
    EXPECT_EQ(got.color, want.color) << c.what;
    EXPECT_EQ(got.source, want.source) << c.what;
    EXPECT_EQ(got.sourcePair, want.sourcePair) << c.what;
    EXPECT_EQ(got.p, want.p) << c.what;
    EXPECT_EQ(got.rowQ, want.rowQ) << c.what;
    EXPECT_EQ(std::memcmp(got.rest.m, want.rest.m, sizeof got.rest.m), 0) << c.what;
    EXPECT_EQ(got.generic.red.mask, want.generic.red.mask) << c.what;
    EXPECT_EQ(got.generic.blue.mask, want.generic.blue.mask) << c.what;
  }
}

// The table rule's lines on 16 and 32 bits look terms up in tables made of
// the destination's row and kept between lines: short lines and long ones,
// lines before the tables are made, when they are made and after, give
// single pixels' values, and so do lines after the row's entries change in
// place, at the same address.
TEST(FlatKernels, TableLinesFollowTheRowsEntries) {
  std::vector<int32_t> table = MultiplyTable();
  constexpr int p = 100, q = 255 - p;
  testsupport::PixelSource src(53);
  const BytePool noise(src);
  for (PixelLayout layout : {PixelLayout::Rgb565, PixelLayout::Rgb555, PixelLayout::Rgb888}) {
    const int bytes = layout == PixelLayout::Rgb888 ? 4 : 2;
    std::copy(MultiplyTable().begin(), MultiplyTable().end(), table.begin());
    // Each step: the line's length and the row's entries to take first.
    const struct {
      int count;
      int entriesOfRow;
    } steps[] = {{200, q},  {200, q},  {200, q},   {20, q},    {200, 17},
                 {200, 17}, {200, 17}, {200, 200}, {200, 200}, {20, 200}};
    for (const auto& step : steps) {
      std::copy_n(MultiplyTable().begin() + step.entriesOfRow * 256, 256, table.begin() + q * 256);
      const FlatBlend b = ChooseFlatBlend(FlatRuleSet::Strokes, layout, k565Format, BlendAlpha, p, 0,
                                          src.Next(bytes * 8), table.data());
      ASSERT_STREQ(b.rule, "AlphaTable<NoMod>");
      // Along x, one row down every 64th pixel.
      constexpr int kWidth = 256, kRows = 4;
      const ptrdiff_t pitch = kWidth * bytes;
      std::vector<uint8_t> area(static_cast<size_t>(pitch) * kRows);
      noise.Fill(src, area.data(), area.size());
      std::vector<uint8_t> want = area;
      for (int i = 0; i < step.count; ++i) {
        uint8_t* pixel = want.data() + (i / 64) * pitch + i * bytes;
        DrawFlatSpan(b, pixel, pixel, 1);
      }
      DrawFlatLine(
          b, area.data(),
          {.count = step.count, .straight = bytes, .diagonal = bytes + pitch, .minor = 1, .major = 64, .remainder = 0});
      ASSERT_EQ(area, want) << "layout " << static_cast<int>(layout) << ", " << step.count << " pixels, row of "
                            << step.entriesOfRow;
    }
  }
}

// ---------------------------------------------------------------------------
// The triangle's spans.

const PixelFormat kLowRedFormat = Format(0x001F, 0x07E0, 0xF800);  // red at the bottom: a generic layout

FlatBlend ChooseTriangle(PixelLayout layout, int mode, int p, int fast, uint32_t modulate, uint32_t color,
                         const PixelFormat& f = k444Format, FlatColorScaling scaling = FlatColorScaling::BySpan) {
  return ChooseTriangleSpan(layout, f, mode, p, fast, modulate, color, MultiplyTable().data(), scaling);
}

TEST(TriangleSpans, RuleChoice) {
  const uint32_t kNone = 0xFFFFFFFFu, kSet = 0x00FFFFFFu;
  const PixelLayout k565 = PixelLayout::Rgb565, k555 = PixelLayout::Rgb555, k888 = PixelLayout::Rgb888,
                    kGen = PixelLayout::Generic16, k8 = PixelLayout::Index8;
  struct Case {
    PixelLayout layout;
    int mode;
    int p;
    int fast;
    uint32_t modulate;
    const char* rule;
    FlatColorScaling scaling = FlatColorScaling::BySpan;
  };
  const FlatColorScaling kScaled = FlatColorScaling::AlreadyScaled;
  const Case cases[] = {
      {k8, BlendMul, 0, 0, kSet, "IndexCopy"},
      {k8, BlendAlpha, 0, 1, kNone, "IndexCopy"},
      {k565, BlendNone, 0, 0, kSet, "Copy"},
      {k565, BlendAlpha, 0, 0, kNone, "Nothing"},
      {k565, BlendAlpha, 14, 1, kNone, "Nothing"},
      {k565, BlendAlpha, 14, 0, kNone, "AlphaTable<NoMod>"},
      {k565, BlendAlpha, 15, 1, kNone, "AlphaSixteen<NoMod>"},
      {k888, BlendAlpha, 255, 1, kSet, "Copy"},
      {k888, BlendAlpha, 127, 1, kNone, "AlphaAverage"},
      {k555, BlendAlpha, 142, 1, kNone, "AlphaAverage"},
      {k888, BlendAlpha, 143, 1, kNone, "AlphaSixteen<NoMod>"},
      {k888, BlendAlpha, 128, 1, kSet, "AlphaSixteen<NoMod>"},  // a scaled colour is never averaged
      {k565, BlendAlpha, 128, 1, kSet, "AlphaSixteen<NoMod>", kScaled},
      {k888, BlendAlpha, 128, 1, kNone, "AlphaAverage", kScaled},
      {kGen, BlendAlpha, 128, 1, kNone, "AlphaTable<NoMod>"},
      {kGen, BlendAlpha, 14, 1, kNone, "Nothing"},
      {k565, BlendAdd, 0, 0, kNone, "Nothing"},
      {k565, BlendAdd, 255, 1, kSet, "SatSixteen<AddOp, NoMod>"},
      {k888, BlendAdd, 255, 0, kNone, "SatTable<AddOp, NoMod>"},
      {kGen, BlendAdd, 100, 1, kNone, "SatTable<AddOp, NoMod>"},
      {k555, BlendSub, 1, 0, kNone, "SatTable<SubOp, NoMod>"},
      {k555, BlendSub, 14, 1, kNone, "Nothing"},
      {k888, BlendSub, 15, 1, kNone, "SatSixteen<SubOp, NoMod>"},
      {kGen, BlendSub, 15, 1, kSet, "SatTable<SubOp, NoMod>"},
      {k888, BlendMul, 128, 0, kNone, "Nothing"},
      {k565, BlendAddPass, 128, 0, kNone, "Nothing"},
      {PixelLayout::Unsupported, BlendNone, 0, 0, kNone, "Nothing"},
  };
  for (const Case& c : cases) {
    FlatBlend b = ChooseTriangle(c.layout, c.mode, c.p, c.fast, c.modulate, 0x1234, k444Format, c.scaling);
    EXPECT_STREQ(b.rule, c.rule) << "layout " << static_cast<int>(c.layout) << " mode " << c.mode << " p " << c.p
                                 << " fast " << c.fast << " modulate " << std::hex << c.modulate << " scaled "
                                 << (c.scaling == kScaled);
  }
}

// The value a triangle's span gives a pixel, per channel as the rules of the
// flat triangle describe it (null: nothing drawn).  The packed add and
// subtract are the shared rules, checked against their own per-channel
// description elsewhere.
template <class L>
std::optional<uint32_t> Reference(const L& lay, bool generic, int mode, int p, bool fast, uint32_t m, uint32_t c,
                                  uint32_t d) {
  const int32_t* table = MultiplyTable().data();
  auto t = [&](uint32_t row, uint32_t v) { return static_cast<uint32_t>(table[row * 256 + v]); };
  auto q = [](uint32_t v, int k) {
    return ((k & 16) ? v : 0) + ((k & 8) ? v >> 1 : 0) + ((k & 4) ? v >> 2 : 0) + ((k & 2) ? v >> 3 : 0) +
           ((k & 1) ? v >> 4 : 0);
  };
  auto each = [&](auto f) {
    uint32_t out = 0;
    for (const ChannelField* ch : {&lay.red, &lay.green, &lay.blue}) out |= ch->Put(f(*ch));
    return out;
  };
  auto byteOf = [&](const ChannelField& ch) {
    return &ch == &lay.red ? (m >> 16) & 0xFF : &ch == &lay.green ? (m >> 8) & 0xFF : m & 0xFF;
  };
  const bool scaled = m != 0xFFFFFFFFu && !generic;
  uint32_t cs = c;
  if (scaled) {
    cs = each([&](const ChannelField& ch) {
      uint32_t mb = byteOf(ch);
      return fast ? q(ch.Get(c), static_cast<int>((mb + 1) >> 4)) : t(mb, ch.Get(c));
    });
  }
  const int n = (p + 1) >> 4, w = 16 - n;
  const auto up = static_cast<uint32_t>(p);
  if (mode == BlendNone) return cs;
  if (mode < BlendAlpha || mode > BlendSub || p == 0 || (fast && p <= 14)) return std::nullopt;
  if (mode == BlendAlpha) {
    if (p == 255) return cs;
    if (!fast || generic)
      return each([&](const ChannelField& ch) { return t(255 - up, ch.Get(d)) + t(up, ch.Get(cs)); });
    if (!scaled && n == 8) {
      uint32_t channels = lay.red.mask | lay.green.mask | lay.blue.mask;
      return each([&](const ChannelField& ch) { return (ch.Get(d) + ch.Get(c)) >> 1; }) | (d & c & ~channels);
    }
    return each([&](const ChannelField& ch) { return q(ch.Get(cs), n) + q(ch.Get(d), w); });
  }
  uint32_t source = (!fast || generic) ? each([&](const ChannelField& ch) { return t(up, ch.Get(cs)); })
                                       : each([&](const ChannelField& ch) { return q(ch.Get(cs), n); });
  return mode == BlendAdd ? pixelrule::SatAdd(lay, d, source) : pixelrule::SatSub(lay, d, source);
}

template <class L>
void CheckAgainstReference(const L& lay, PixelLayout layout, const PixelFormat& format, uint32_t seed) {
  testsupport::PixelSource src(seed);
  const int bytes = layout == PixelLayout::Rgb888 ? 4 : 2;
  const uint32_t pixelMask = bytes == 4 ? 0xFFFFFFFFu : 0xFFFFu;
  const bool generic = layout == PixelLayout::Generic16;
  for (int i = 0; i < 30000; ++i) {
    int mode = static_cast<int>(src.Below(6));
    int p = src.Below(3) == 0 ? static_cast<int>(src.Below(20)) : src.ParamIn(0);
    if (src.Below(8) == 0) p = 255;
    bool fast = src.Below(2) != 0;
    uint32_t m = src.Below(2) != 0 ? 0xFFFFFFFFu : src.Next(32) & (src.Below(2) != 0 ? 0xFFFFFFFFu : 0x00FFFFFFu);
    uint32_t c = src.Next(bytes * 8), d = src.Next(bytes * 8), e = src.Next(bytes * 8);
    // Runs of every length up to kLongestRunBytes in turn, from any pixel of
    // a 64-byte line: every span loop (pairs included) against the reference.
    // The old pixels are d but every third one e, so that no two vectors of
    // a run hold the same pixels.
    const std::optional<uint32_t> wants[2] = {Reference(lay, generic, mode, p, fast, m, c, d),
                                              Reference(lay, generic, mode, p, fast, m, c, e)};
    FlatBlend b = ChooseTriangleSpan(layout, format, mode, p, fast ? 1 : 0, m, c, MultiplyTable().data());
    constexpr int kLine = kLongestRunBytes + 64;
    alignas(64) uint8_t line[kLine], read[kLine];
    const int count = 1 + i % (kLongestRunBytes / bytes), offset = static_cast<int>(src.Below(64 / bytes));
    for (int k = 0; k < kLine / bytes; ++k) {
      std::memcpy(read + k * bytes, k % 3 == 0 ? &e : &d, static_cast<size_t>(bytes));
    }
    std::memcpy(line, read, sizeof line);
    DrawFlatSpan(b, line + offset * bytes, read + offset * bytes, count);
    for (int k = offset; k < offset + count; ++k) {
      const uint32_t old = k % 3 == 0 ? e : d;
      uint32_t got = 0;
      std::memcpy(&got, line + k * bytes, static_cast<size_t>(bytes));
      ASSERT_EQ(got, wants[k % 3 == 0 ? 1 : 0].value_or(old) & pixelMask)
          << b.rule << " layout " << static_cast<int>(layout) << " mode " << mode << " p " << p << " fast " << fast
          << " count " << count << " pixel " << k << std::hex << " m " << m << " c " << c << " d " << old;
    }
  }
}

TEST(TriangleSpans, EveryVariantFollowsThePerChannelRules) {
  CheckAgainstReference(Rgb565Layout{}, PixelLayout::Rgb565, k565Format, 41);
  CheckAgainstReference(Rgb555Layout{}, PixelLayout::Rgb555, Format(0x7C00, 0x03E0, 0x001F), 42);
  CheckAgainstReference(Rgb888Layout{}, PixelLayout::Rgb888, k565Format, 43);
  CheckAgainstReference(MakeGeneric16Layout(k444Format), PixelLayout::Generic16, k444Format, 44);
  CheckAgainstReference(MakeGeneric16Layout(kLowRedFormat), PixelLayout::Generic16, kLowRedFormat, 45);
}

TEST(TriangleSpans, WorkedValues) {
  const uint32_t kNone = 0xFFFFFFFFu;
  const PixelLayout k565 = PixelLayout::Rgb565, k555 = PixelLayout::Rgb555, k888 = PixelLayout::Rgb888,
                    kGen = PixelLayout::Generic16;
  struct Case {
    PixelLayout layout;
    int mode;
    int p;
    int fast;
    uint32_t modulate;
    uint32_t color;
    uint32_t dest;
    uint32_t want;
    FlatColorScaling scaling = FlatColorScaling::BySpan;
  };
  const Case cases[] = {
      // Packed add: green and red take the OR of their lowest bits; red's
      // overflow carries into the top byte.
      {k888, BlendAdd, 255, 1, kNone, 0x404040, 0x808080, 0xC0C0C0},
      {k888, BlendAdd, 255, 1, kNone, 0x010101, 0x010101, 0x010102},
      {k888, BlendAdd, 255, 1, kNone, 0x200000, 0xF00000, 0x01FF0000},
      {k888, BlendAdd, 255, 0, kNone, 0x000010, 0x000000, 0x00000F},
      {k888, BlendAdd, 255, 0, kNone, 0x200000, 0xF00000, 0x01FF0000},
      {k565, BlendAdd, 255, 1, kNone, 0x0040, 0x07C0, 0x0FC0},
      {kGen, BlendAdd, 255, 0, kNone, 0x0002, 0x0001, 0x0003},
      {k565, BlendAdd, 255, 0, kNone, 0x0002, 0x0001, 0x0002},
      // Colour 0 adds nothing; the top byte becomes 0.
      {k888, BlendAdd, 200, 0, kNone, 0, 0xAB123456, 0x00123456},
      // Packed subtract, no borrow leaking into the channel above.
      {k888, BlendSub, 255, 1, kNone, 0x404040, 0x808080, 0x404040},
      {k888, BlendSub, 255, 1, kNone, 0x808080, 0x404040, 0},
      {k888, BlendSub, 255, 1, kNone, 0x010101, 0x808080, 0x80807F},
      {k888, BlendSub, 77, 0, kNone, 0, 0x123456, 0x123456},
      {k565, BlendSub, 77, 0, kNone, 0, 0x1234, 0x1234},
      {k565, BlendSub, 255, 1, kNone, 0x4208, 0x8410, 0x4208},
      {k555, BlendSub, 255, 1, kNone, 0x2108, 0x4210, 0x2108},
      // Alpha: the table blend, the exact mean, sixteen levels.
      {k888, BlendAlpha, 128, 0, kNone, 0x000000, 0xFFFFFF, 0x7E7E7E},
      {k888, BlendAlpha, 128, 0, kNone, 0xFFFFFF, 0x000000, 0x7F7F7F},
      {k888, BlendAlpha, 128, 0, kNone, 0xFFFFFF, 0xFFFFFF, 0xFDFDFD},
      {k888, BlendAlpha, 127, 1, kNone, 0x000000, 0xFFFFFF, 0x7F7F7F},
      {k888, BlendAlpha, 142, 1, kNone, 0x000000, 0xFFFFFF, 0x7F7F7F},
      {k888, BlendAlpha, 63, 1, kNone, 0x000000, 0xFFFFFF, 0xBEBEBE},
      {k888, BlendAlpha, 14, 1, kNone, 0x000000, 0xFFFFFF, 0xFFFFFF},
      // The span's own scaling: a set modulation of 0x00FFFFFF turns every
      // field v into v - 1, except on the generic layout.
      {k565, BlendNone, 0, 0, 0x00FFFFFF, 0xFFFF, 0x0000, 0xF7DE},
      {kGen, BlendNone, 0, 0, 0x00FFFFFF, 0xFFFF, 0x0000, 0xFFFF},
      {k888, BlendAlpha, 255, 0, 0x00FFFFFF, 0xFFFFFF, 0x000000, 0xFEFEFE},
      {k888, BlendNone, 0, 0, kNone, 0x89ABCDEF, 0, 0x89ABCDEF},
      // A colour its caller scaled is not scaled again, but blended as a
      // scaled one: at sixteen levels of weight 8, not as the exact mean.
      {k565, BlendNone, 0, 0, 0x00FFFFFF, 0xFFFF, 0x0000, 0xFFFF, FlatColorScaling::AlreadyScaled},
      {k888, BlendAlpha, 128, 1, 0x00FFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFEFEFE, FlatColorScaling::AlreadyScaled},
      // Multiply draws nothing.
      {k565, BlendMul, 128, 0, kNone, 0x0000, 0x1234, 0x1234},
  };
  for (const Case& c : cases) {
    FlatBlend b = ChooseTriangle(c.layout, c.mode, c.p, c.fast, c.modulate, c.color, kLowRedFormat, c.scaling);
    EXPECT_EQ(Draw(b, c.dest, c.layout == k888 ? 4 : 2), c.want)
        << b.rule << std::hex << " colour " << c.color << " on " << c.dest;
  }
  // 8 bits fill the index whatever the mode and parameter.
  for (int mode : {BlendSub, BlendMul, BlendAlpha}) {
    EXPECT_EQ(Draw(ChooseTriangle(PixelLayout::Index8, mode, 0, 0, kNone, 0x1A7), 0x00, 1), 0xA7u);
  }
}

}  // namespace
