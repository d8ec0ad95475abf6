// The image-transform kernels: the rule each call takes (rows of the table),
// the worked values of the stretched draw's pixel rules, and every stretched
// walk and span of the table against the slow reference on random texels,
// alpha bytes and destinations, for each layout, mode and flag combination.
#include "engine/graphics/software/transform_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/software/transform_kernel_rows.h"
#include "engine/graphics/software/transform_kernels_testing.h"
#include "platform/cpu_vectors.h"
#include "support/pixel_rule_support.h"
#include "transform_reference.h"

namespace {

using platform::cpu::VectorWidth;
using testsupport::MultiplyTable;
using testsupport::PixelSource;

PixelFormat Format(uint32_t r, uint32_t g, uint32_t b) {
  PixelFormat f;
  BuildPixelFormatFromMasks(&f, 16, r, g, b, 0);
  return f;
}

struct Screen {
  PixelLayout layout;
  PixelFormat format;
  const char* name;
};

const Screen kScreens[] = {
    {PixelLayout::Index8, {}, "8-bit"},
    {PixelLayout::Rgb565, Format(0xF800, 0x07E0, 0x001F), "5:6:5"},
    {PixelLayout::Rgb555, Format(0x7C00, 0x03E0, 0x001F), "5:5:5"},
    {PixelLayout::Rgb888, {}, "8:8:8"},
    {PixelLayout::Generic16, Format(0x0F00, 0x00F0, 0x000F), "4:4:4"},
    {PixelLayout::Generic16, Format(0x001F, 0x07E0, 0xF800), "BGR 5:6:5"},
    {PixelLayout::Generic16, Format(0xF800, 0x07C0, 0x003E), "5:5:5:1"},
};

TransformCall CallOf(const Screen& screen, int p, uint32_t m, int fast, bool plane, int transparent, uint32_t key) {
  return {p, m, fast, plane, transparent, key, MultiplyTable().data(), &screen.format};
}

int BytesOf(PixelLayout layout) { return layout == PixelLayout::Index8 ? 1 : layout == PixelLayout::Rgb888 ? 4 : 2; }

uint32_t Get(const std::vector<uint8_t>& buf, size_t at, int bytes) {
  uint32_t v = 0;
  std::memcpy(&v, buf.data() + at, static_cast<size_t>(bytes));
  return v;
}
void Set(std::vector<uint8_t>& buf, size_t at, int bytes, uint32_t v) {
  std::memcpy(buf.data() + at, &v, static_cast<size_t>(bytes));
}

// One axis of a stretched walk: `texels` shown over `size` pixels, of which
// `skipped` are clipped away before the `drawn` ones.
struct Axis {
  int64_t texels, size, skipped, drawn;
  bool mirrored;
  int64_t Step() const { return (size << 16) / texels; }
  int64_t First() const { return skipped > 0 ? (skipped << 16) / Step() : 0; }
  int64_t Start() const { return skipped > 0 ? Step() - ((skipped << 16) % Step()) : Step(); }
  int64_t StartTexel() const { return mirrored ? texels - 1 - First() : First(); }
};

Axis RandomAxis(PixelSource& r, int maxTexels, int maxSize) {
  Axis a{};
  a.texels = 1 + r.Below(static_cast<uint32_t>(maxTexels));
  a.size = 1 + r.Below(static_cast<uint32_t>(maxSize));
  a.skipped = r.Below(static_cast<uint32_t>(a.size));
  a.drawn = 1 + r.Below(static_cast<uint32_t>(a.size - a.skipped));
  a.mirrored = r.Below(2) == 1;
  return a;
}

// An axis that draws `drawn` pixels, of up to maxTexels texels shown over a
// size of at least the pixels it skips and draws.
Axis AxisDrawing(PixelSource& r, int maxTexels, int drawn) {
  Axis a{};
  a.texels = 1 + r.Below(static_cast<uint32_t>(maxTexels));
  a.skipped = r.Below(static_cast<uint32_t>(drawn));
  a.drawn = drawn;
  a.size = a.skipped + drawn + r.Below(static_cast<uint32_t>(drawn));
  a.mirrored = r.Below(2) == 1;
  return a;
}

// The walks' rows and the spans take a vector of pixels a step, then a tail
// of every length (under a mask at 64 bytes, one pixel at a time else):
// runs of one pixel to three of the widest vectors of 16-bit pixels, in
// turn, reach every tail after one and two steps of every width.
constexpr int kLongestRun = 3 * 64 / 2;

// Texels, alpha bytes and destinations, with some texels equal to the key.
struct Pictures {
  int bytes;
  int w, h;  // texels
  std::vector<uint8_t> texels, alpha;
  uint32_t key;

  Pictures(PixelSource& r, int bytes, int w, int h, bool plane) : bytes(bytes), w(w), h(h) {
    uint32_t bits = static_cast<uint32_t>(bytes * 8);
    key = r.Next(bits);
    if (bytes == 1) key = 0;  // 8-bit screens key index 0
    texels.resize(static_cast<size_t>(w * h * bytes));
    for (int i = 0; i < w * h; ++i) {
      Set(texels, static_cast<size_t>(i * bytes), bytes, r.Below(5) == 0 ? key : r.Next(bits));
    }
    if (plane) {
      alpha.resize(static_cast<size_t>(w * h));
      for (auto& a : alpha) a = r.NextAlpha();
    }
  }
  uint32_t Texel(int64_t u, int64_t v) const { return Get(texels, static_cast<size_t>((v * w + u) * bytes), bytes); }
  int Alpha(int64_t u, int64_t v) const { return alpha.empty() ? -1 : alpha[static_cast<size_t>(v * w + u)]; }
};

struct Combination {
  const Screen* screen;
  int mode;
  bool plane;
  uint32_t m;
  int fast;
  int p;
  int transparent;
};

std::string Describe(const Combination& c) {
  return std::string(c.screen->name) + " mode " + std::to_string(c.mode) + " plane " + std::to_string(c.plane) + " m " +
         std::to_string(c.m) + " fast " + std::to_string(c.fast) + " p " + std::to_string(c.p) + " transparent " +
         std::to_string(c.transparent);
}

template <class Check>
void ForEveryCombination(Check check) {
  for (const Screen& screen : kScreens) {
    for (int mode : {-1, int{BlendNone}, int{BlendAlpha}, int{BlendAdd}, int{BlendSub}, int{BlendMul},
                     int{BlendAddPass}, int{BlendXor}}) {
      for (bool plane : {false, true}) {
        for (uint32_t m : {0xFFFFFFFFu, 0x00FFFFFFu, 0x00C08010u}) {
          for (int fast : {0, 1}) {
            for (int p : {0, 14, 15, 128, 200, 255}) {
              for (int transparent : {0, 1, 2}) check(Combination{&screen, mode, plane, m, fast, p, transparent});
            }
          }
        }
      }
    }
  }
}

TEST(TransformKernels, RuleChoiceFollowsTheGates) {
  const Screen &s565 = kScreens[1], &s555 = kScreens[2], &s888 = kScreens[3], &gen = kScreens[4];
  const auto S = TransformWalker::Stretch, T = TransformWalker::Triangle, R = TransformWalker::Rotate;
  const uint32_t none = 0xFFFFFFFFu, mod = 0x00FFFFFFu;
  struct Case {
    const Screen* screen;
    TransformWalker walker;
    int mode;
    bool plane;
    uint32_t m;
    int fast;
    int p;
    std::string rule;
  };
  const Case cases[] = {
      // BlendAlpha: p = 0 draws nothing, p = 255 is BlendNone, with and
      // without a plane; at sixteen levels without a plane p below 15 draws
      // nothing, while a plane ignores the flag.
      {&s565, S, BlendAlpha, true, none, 0, 0, "Nothing"},
      {&s565, S, BlendAlpha, true, none, 1, 1, "AlphaPlaneExact<NoMod>"},
      {&s565, S, BlendAlpha, true, mod, 1, 255, "NonePlaneExact<TableMod>"},
      {&s565, S, BlendAlpha, false, none, 0, 255, "Copy"},
      {&s888, S, BlendAlpha, false, mod, 1, 255, "Store<FastMod>"},
      {&s565, S, BlendAlpha, false, none, 1, 14, "Nothing"},
      {&s565, S, BlendAlpha, false, none, 1, 15, "AlphaSixteen<NoMod>"},
      {&s565, S, BlendAlpha, false, none, 1, 127, "AlphaAverage"},
      {&s565, S, BlendAlpha, false, none, 1, 142, "AlphaAverage"},
      {&s565, S, BlendAlpha, false, mod, 1, 128, "AlphaSixteen<FastMod>"},
      {&s888, S, BlendAlpha, false, mod, 0, 128, "AlphaTable<TableMod>"},
      // The generic layout: no modulation and no levels without a plane, but
      // the flag still gates p; with a plane and modulation the stretched
      // walk modulates and the others draw nothing.
      {&gen, S, BlendNone, false, mod, 1, 0, "Copy"},
      {&gen, S, BlendAlpha, false, mod, 1, 14, "Nothing"},
      {&gen, S, BlendAlpha, false, mod, 1, 128, "AlphaTable<NoMod>"},
      {&gen, S, BlendAlpha, true, mod, 0, 128, "AlphaPlaneExact<TableMod>"},
      {&gen, T, BlendAlpha, true, mod, 0, 128, "Nothing"},
      {&gen, R, BlendAdd, true, mod, 0, 128, "Nothing"},
      {&gen, T, BlendAdd, true, none, 0, 128, "SatPlaneOfTerm<AddOp, NoMod>"},
      {&gen, S, BlendSub, true, mod, 0, 128, "SatPlaneOfTerm<SubOp, TableMod>"},
      {&gen, S, BlendMul, false, mod, 0, 0, "Mul<NoMod>"},
      // BlendAdd and BlendSub.
      {&s555, S, BlendAdd, true, none, 1, 1, "SatPlaneOfTerm<AddOp, NoMod>"},
      {&s555, S, BlendAdd, false, none, 0, 0, "Nothing"},
      {&s555, S, BlendAdd, false, none, 1, 255, "SatSixteen<AddOp, NoMod>"},
      {&s888, S, BlendSub, false, mod, 0, 3, "SatTable<SubOp, TableMod>"},
      {&s888, S, BlendMul, true, mod, 1, 0, "Mul<TableMod>"},
      // Modes without a row.
      {&s888, S, BlendXor, false, none, 0, 128, "Nothing"},
      {&s565, S, -3, false, none, 0, 128, "Nothing"},
      {&kScreens[0], S, BlendXor, true, mod, 1, 0, "IndexCopy"},
  };
  for (const Case& c : cases) {
    TransformCall call = CallOf(*c.screen, c.p, c.m, c.fast, c.plane, 0, 0);
    TransformKernel k = ChooseTransformKernel(c.walker, c.screen->layout, c.mode, call);
    EXPECT_EQ(k.rule, c.rule) << c.screen->name << " mode " << c.mode << " plane " << c.plane << " m " << c.m
                              << " fast " << c.fast << " p " << c.p;
    EXPECT_EQ(k.Draws(), c.rule != "Nothing");
  }
}

// One texel s drawn over one pixel d by a stretched walk with the kernel
// the call gets from `walker` (plane byte a, none when a < 0).
uint32_t DrawOneWith(TransformWalker walker, PixelLayout layout, int mode, const TransformCall& call, uint32_t s,
                     uint32_t d, int a) {
  const int bytes = BytesOf(layout);
  std::vector<uint8_t> texel(4), alpha(1, static_cast<uint8_t>(a < 0 ? 0 : a)), dest(4);
  Set(texel, 0, bytes, s);
  Set(dest, 0, bytes, d);
  TransformKernel k = ChooseTransformKernel(walker, layout, mode, call);
  StretchWalk w{dest.data(), bytes, dest.data(), bytes, texel.data(), bytes,   bytes,   a >= 0 ? alpha.data() : nullptr,
                1,           1,     1,           1,     0x10000,      0x10000, 0x10000, 0x10000,
                true};
  RunStretch(k, w);
  return Get(dest, 0, bytes);
}

// One texel s drawn over one pixel d by a stretched walk.
uint32_t DrawOne(const Screen& screen, int mode, int p, uint32_t m, int fast, uint32_t s, uint32_t d, int a = -1) {
  TransformCall call = CallOf(screen, p, m, fast, a >= 0, 0, 0);
  return DrawOneWith(TransformWalker::Stretch, screen.layout, mode, call, s, d, a);
}

TEST(TransformKernels, WorkedValues) {
  const Screen &s565 = kScreens[1], &s555 = kScreens[2], &s888 = kScreens[3];
  const uint32_t none = 0xFFFFFFFFu;
  struct Case {
    const Screen* screen;
    int mode, p;
    uint32_t m;
    int fast;
    uint32_t s, d;
    int a;
    uint32_t want;
  };
  const Case cases[] = {
      // Modulation by 255 in every channel: the table form darkens, the fast form does not.
      {&s565, BlendNone, 0, 0x00FFFFFF, 0, 0xFFFF, 0, -1, (30u << 11) | (62u << 5) | 30u},
      {&s565, BlendNone, 0, 0x00FFFFFF, 1, 0xFFFF, 0, -1, 0xFFFF},
      // White over black at p = 128: the table rule and the exact average agree.
      {&s565, BlendAlpha, 128, none, 0, 0xFFFF, 0, -1, 0x7BEF},
      {&s565, BlendAlpha, 128, none, 1, 0xFFFF, 0, -1, 0x7BEF},
      {&s888, BlendAlpha, 128, none, 0, 0x00FFFFFF, 0x00FFFFFF, -1, 0x00FDFDFD},
      // The exact average keeps the top bits both pixels share.
      {&s888, BlendAlpha, 130, none, 1, 0xFF0000FF, 0x7F000001, -1, 0x7F000080},
      // The plane's floor: 11 and 10 towards 0 at a = 128 both give 5.
      {&s888, BlendNone, 0, none, 0, 0, 0x000B0B0A, 128, 0x00050505},
      {&s565, BlendNone, 0, none, 0, 0x8000, 0x0000, 255, 0x8000},
      // The packed add: the amount is the texel whole at p = 255 and sixteen levels.
      {&s565, BlendAdd, 255, none, 1, 0x0020, 0x0020, -1, 0x0020},
      {&s565, BlendAdd, 255, none, 1, 0x0001, 0x0001, -1, 0x0002},
      {&s565, BlendAdd, 255, none, 1, 0x0001, 0x001F, -1, 0x003F},
      {&s565, BlendAdd, 255, none, 1, 0x1000, 0xF000, -1, 0xF800},
      {&s555, BlendAdd, 255, none, 1, 0x7C00, 0x7C00, -1, 0xFC00},
      {&s888, BlendAdd, 255, none, 1, 0x00202020, 0x00F0F0F0, -1, 0x01FFFFFF},
      {&s888, BlendAdd, 255, none, 1, 0x00202020, 0x00101010, -1, 0x00303030},
      // Without levels p = 255 adds x - 1.
      {&s565, BlendAdd, 255, none, 0, 0xFFFF, 0x0000, -1, (30u << 11) | (62u << 5) | 30u},
      // The shared subtract leaks no borrow bit.
      {&s565, BlendSub, 255, none, 1, 0x0000, 0x0000, -1, 0x0000},
      {&s565, BlendSub, 255, none, 1, 0x0000, 0xFFFF, -1, 0xFFFF},
      {&s565, BlendSub, 255, none, 1, 0x0040, 0x0000, -1, 0x0000},
      {&s565, BlendSub, 255, none, 1, 0x0020, 0x0040, -1, 0x0040},
      {&s555, BlendSub, 255, none, 1, 0x0000, 0x0000, -1, 0x0000},
      {&s555, BlendSub, 255, none, 1, 0x0001, 0x0000, -1, 0x0000},
      {&s555, BlendSub, 255, none, 1, 0x0000, 0x7FFF, -1, 0x7FFF},
      {&s888, BlendSub, 255, none, 1, 0x001E1E1E, 0x00646464, -1, 0x00464646},
      // A plane byte of 128 halves an amount of 31 (Tp[32] at p = 255).
      {&s888, BlendAdd, 255, none, 0, 0x00000020, 0x00000000, 128, 0x0000000F},
      // BlendMul: white keeps, 0x8410 over white is 0x8410; 5:5:5 never sets bit 15.
      {&s565, BlendMul, 0, none, 0, 0xFFFF, 0x1234, -1, 0x1234},
      {&s565, BlendMul, 0, none, 0, 0x8410, 0xFFFF, -1, 0x8410},
      {&s565, BlendMul, 0, 0x00FFFFFF, 0, 0xFFFF, 0xF800, -1, 30u << 11},
      {&s555, BlendMul, 0, none, 0, 0xFFFF, 0xFFFF, -1, 0x7FFF},
      {&s888, BlendMul, 0, none, 0, 0x00808080, 0xFFFFFFFF, -1, 0x00808080},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrawOne(*c.screen, c.mode, c.p, c.m, c.fast, c.s, c.d, c.a), c.want)
        << c.screen->name << " mode " << c.mode << " p " << c.p << " s " << c.s << " d " << c.d << " a " << c.a;
  }
}

// Rows wide enough for several vectors of every width the processor runs
// (each width in turn), shrunk and enlarged.
// A kernel is kept for the calls that bring what it was made of: a call
// that changes any one input alone (the parameter within its class, the
// modulation, the multiply table, the generic layout's masks, the key flag
// or the key, the walker) draws as it does with nothing kept.
TEST(TransformKernels, AKeptKernelIsPreparedForEveryInputOfItsCall) {
  const Screen &s888 = kScreens[3], &gen = kScreens[4], &bgr = kScreens[5];
  static const std::vector<int32_t> zeroTable(256 * 256, 0);
  const uint32_t s = 0x00F0C0A0, d = 0x00306090, mod = 0x00FF8040;
  auto call = [](const Screen& screen, int p, uint32_t m, int transparent = 0, uint32_t key = 0) {
    return CallOf(screen, p, m, 0, false, transparent, key);
  };
  TransformCall zeroed = call(s888, 100, 0xFFFFFFFFu);
  zeroed.multiplyTable = zeroTable.data();
  const auto S = TransformWalker::Stretch, R = TransformWalker::Rotate;
  const struct {
    const char* what;
    TransformWalker walkerBefore, walker;
    const Screen* screen;
    int mode;
    TransformCall before, after;
  } cases[] = {
      {"parameter of the same class", S, S, &s888, BlendAlpha, call(s888, 100, 0xFFFFFFFFu),
       call(s888, 160, 0xFFFFFFFFu)},
      {"modulation", S, S, &s888, BlendAlpha, call(s888, 100, mod), call(s888, 100, 0x0020C0FF)},
      {"multiply table", S, S, &s888, BlendAdd, call(s888, 100, 0xFFFFFFFFu), zeroed},
      {"generic masks", S, S, &gen, BlendAdd, call(bgr, 100, 0xFFFFFFFFu), call(gen, 100, 0xFFFFFFFFu)},
      {"key flag", S, S, &s888, BlendAdd, call(s888, 100, 0xFFFFFFFFu), call(s888, 100, 0xFFFFFFFFu, 1, s)},
      {"key", S, S, &s888, BlendAdd, call(s888, 100, 0xFFFFFFFFu, 1, d), call(s888, 100, 0xFFFFFFFFu, 1, s)},
      {"walker", R, S, &s888, BlendAdd, call(s888, 100, 0xFFFFFFFFu, 2, s), call(s888, 100, 0xFFFFFFFFu, 2, s)},
  };
  for (const auto& c : cases) {
    const PixelLayout layout = c.screen->layout;
    ForgetTransformKernels();
    const uint32_t want = DrawOneWith(c.walker, layout, c.mode, c.after, s, d, -1);
    EXPECT_NE(DrawOneWith(c.walkerBefore, layout, c.mode, c.before, s, d, -1), want) << c.what;
    EXPECT_EQ(DrawOneWith(c.walker, layout, c.mode, c.after, s, d, -1), want) << c.what;
  }
}

// Calls that take turns between a few settings find their kernels kept:
// after the first call of each, none makes a new kernel.  The vector width
// is part of the key: the first call at another width makes its own kernel,
// and the first width's is still kept after it.
TEST(TransformKernels, CallsTakingTurnsFindTheirKernelsKept) {
  const struct {
    TransformWalker walker;
    const Screen* screen;
    int mode;
    TransformCall call;
  } settings[] = {
      {TransformWalker::Stretch, &kScreens[3], BlendAlpha, CallOf(kScreens[3], 100, 0xFFFFFFFFu, 0, false, 0, 0)},
      {TransformWalker::Rotate, &kScreens[1], BlendAdd, CallOf(kScreens[1], 200, 0xFFFFFFFFu, 1, true, 1, 7)},
      {TransformWalker::Triangle, &kScreens[4], BlendSub, CallOf(kScreens[4], 60, 0x00FF8040, 0, false, 0, 0)},
  };
  auto choose = [](const auto& s) { return ChooseTransformKernel(s.walker, s.screen->layout, s.mode, s.call); };
  const VectorWidth was = platform::cpu::limitVectors(VectorWidth::Bytes16);
  ForgetTransformKernels();
  const uint64_t made = TransformKernelsMade();
  for (int round = 0; round < 10; ++round) {
    for (const auto& s : settings) choose(s);
    ASSERT_EQ(TransformKernelsMade(), made + std::size(settings)) << "round " << round;
  }
  if (platform::cpu::processorHas(VectorWidth::Bytes32)) {
    const TransformSpanFn at16 = choose(settings[0]).span;
    platform::cpu::limitVectors(VectorWidth::Bytes32);
    const TransformSpanFn at32 = choose(settings[0]).span;
    EXPECT_NE(at32, at16);
    EXPECT_EQ(TransformKernelsMade(), made + std::size(settings) + 1);
    platform::cpu::limitVectors(VectorWidth::Bytes16);
    EXPECT_EQ(choose(settings[0]).span, at16);
    EXPECT_EQ(TransformKernelsMade(), made + std::size(settings) + 1);
  }
  platform::cpu::limitVectors(was);
}

// Every wide walk has a form of its own at each vector width, 64 bytes
// included: no width runs a narrower width's walk.
TEST(TransformKernels, EachVectorWidthHasItsOwnWideWalks) {
  int wide = 0;
  for (const TransformKernelRow& row : transformkernel::kTransformRows) {
    if (row.outcome != kerneltable::Outcome::Draw) continue;
    for (const Screen& screen : kScreens) {
      const TransformLoops* loops = row.loops->For(screen.layout);
      if (loops == nullptr) continue;
      const TransformEntry &at16 = loops->For(VectorWidth::Bytes16), &at32 = loops->For(VectorWidth::Bytes32),
                           &at64 = loops->For(VectorWidth::Bytes64);
      for (int keyed : {0, 1}) {
        EXPECT_TRUE(testsupport::OwnLoopAtEachWidth(at16.stretch[keyed], at32.stretch[keyed], at64.stretch[keyed]))
            << row.rule;
        EXPECT_TRUE(testsupport::OwnLoopAtEachWidth(at16.span[keyed], at32.span[keyed], at64.span[keyed])) << row.rule;
        if (at16.span[keyed] != at64.span[keyed]) ++wide;
      }
    }
  }
  EXPECT_GT(wide, 0);
}

TEST(TransformKernels, StretchedWalksEqualTheReference) {
  PixelSource r(20261214);
  for (VectorWidth vectors : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
    if (!platform::cpu::processorHas(vectors)) continue;
    const VectorWidth before = platform::cpu::limitVectors(vectors);
    int walks = 0;
    ForEveryCombination([&](const Combination& c) {
      const int bytes = BytesOf(c.screen->layout);
      Axis ax = AxisDrawing(r, 40, 1 + walks++ % kLongestRun), ay = RandomAxis(r, 6, 12);
      Pictures pic(r, bytes, static_cast<int>(ax.texels), static_cast<int>(ay.texels), c.plane);
      TransformCall call = CallOf(*c.screen, c.p, c.m, c.fast, c.plane, c.transparent, pic.key);
      TransformKernel kernel = ChooseTransformKernel(TransformWalker::Stretch, c.screen->layout, c.mode, call);

      const int w = static_cast<int>(ax.drawn), h = static_cast<int>(ay.drawn);
      std::vector<uint8_t> dest(static_cast<size_t>(w * h * bytes)), read(dest.size());
      for (size_t i = 0; i < dest.size(); ++i) dest[i] = static_cast<uint8_t>(r.Next(8));
      const bool inPlace = r.Below(2) == 0;
      if (!inPlace) {
        for (auto& b : read) b = static_cast<uint8_t>(r.Next(8));
      }
      const std::vector<uint8_t> before = dest;
      const std::vector<uint8_t>& reads = inPlace ? before : read;

      int64_t u0 = ax.StartTexel(), v0 = ay.StartTexel();
      StretchWalk walk{};
      walk.dest = dest.data();
      walk.destPitch = w * bytes;
      walk.read = inPlace ? dest.data() : read.data();
      walk.readPitch = w * bytes;
      walk.source = pic.texels.data() + (v0 * pic.w + u0) * bytes;
      walk.texelStep = ax.mirrored ? -bytes : bytes;
      walk.sourcePitch = (ay.mirrored ? -1 : 1) * pic.w * bytes;
      if (c.plane) {
        walk.alpha = pic.alpha.data() + v0 * pic.w + u0;
        walk.alphaStep = ax.mirrored ? -1 : 1;
        walk.alphaPitch = (ay.mirrored ? -1 : 1) * pic.w;
      }
      walk.width = w;
      walk.height = h;
      walk.stepX = ax.Step();
      walk.stepY = ay.Step();
      walk.startX = ax.Start();
      walk.startY = ay.Start();
      walk.sourceApart = true;
      RunStretch(kernel, walk);

      transformref::Screen sc = transformref::ScreenOf(c.screen->layout, c.screen->format);
      transformref::State st{c.mode, c.p, c.m, c.fast, c.transparent, pic.key, TransformWalker::Stretch};
      for (int y = 0; y < h; ++y) {
        int64_t v = transformref::TexelOf(ay.skipped + y, ay.Step(), ay.texels, ay.mirrored);
        for (int x = 0; x < w; ++x) {
          int64_t u = transformref::TexelOf(ax.skipped + x, ax.Step(), ax.texels, ax.mirrored);
          size_t at = static_cast<size_t>((y * w + x) * bytes);
          auto want = transformref::Pixel(sc, st, pic.Texel(u, v), Get(reads, at, bytes), pic.Alpha(u, v));
          uint32_t expected = want ? *want : Get(before, at, bytes);
          ASSERT_EQ(Get(dest, at, bytes), expected)
              << Describe(c) << " rule " << kernel.rule << " at " << x << "," << y << " vectors " << int(vectors);
        }
      }
    });
    platform::cpu::limitVectors(before);
  }
}

TEST(TransformKernels, SpansEqualTheReference) {
  using platform::cpu::VectorWidth;
  std::vector<VectorWidth> widths;
  for (VectorWidth w : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
    if (platform::cpu::processorHas(w)) widths.push_back(w);
  }
  PixelSource r(151214);
  int spans = 0;
  ForEveryCombination([&](const Combination& c) {
    const int bytes = BytesOf(c.screen->layout);
    Pictures pic(r, bytes, 1 + static_cast<int>(r.Below(9)), 1 + static_cast<int>(r.Below(9)), c.plane);
    // Planes of one value give vectors whose alpha bytes are all 255, all
    // 0 or all between.
    if (c.plane && r.Below(2) == 0) std::fill(pic.alpha.begin(), pic.alpha.end(), r.NextAlpha());
    TransformWalker walker = r.Below(2) == 0 ? TransformWalker::Triangle : TransformWalker::Rotate;
    TransformCall call = CallOf(*c.screen, c.p, c.m, c.fast, c.plane, c.transparent, pic.key);

    // Every length in turn; d read apart or in place.
    const int count = 1 + spans++ % kLongestRun;
    const bool inPlace = r.Below(2) == 0;
    std::vector<uint8_t> before(static_cast<size_t>(count * bytes)), read(before.size());
    for (auto& b : before) b = static_cast<uint8_t>(r.Next(8));
    for (auto& b : read) b = static_cast<uint8_t>(r.Next(8));
    const std::vector<uint8_t>& reads = inPlace ? before : read;
    const int32_t one = 1 << kSpanFractionBits;
    auto coordinate = [&](int texels) {
      return static_cast<int32_t>(r.Below(static_cast<uint32_t>((texels + 4) * one))) - 2 * one;
    };
    // Up to a texel and a half a pixel either way, less on long spans, so
    // that they cross the texels rather than leave them.
    auto slope = [&](int texels) {
      const int32_t reach = std::min(3 * one, (texels + 4) * 2 * one / count);
      return static_cast<int32_t>(r.Below(static_cast<uint32_t>(reach))) - reach / 2;
    };
    const int32_t u0 = coordinate(pic.w), v0 = coordinate(pic.h), du = slope(pic.w), dv = slope(pic.h);

    transformref::Screen sc = transformref::ScreenOf(c.screen->layout, c.screen->format);
    transformref::State st{c.mode, c.p, c.m, c.fast, c.transparent, pic.key, walker};
    for (VectorWidth width : widths) {
      std::vector<uint8_t> dest = before;
      TransformSpan span{dest.data(),
                         inPlace ? dest.data() : read.data(),
                         count,
                         u0,
                         v0,
                         du,
                         dv,
                         static_cast<uint32_t>(pic.w),
                         static_cast<uint32_t>(pic.h),
                         pic.texels.data(),
                         static_cast<ptrdiff_t>(pic.w) * bytes,
                         c.plane ? pic.alpha.data() : nullptr,
                         pic.w};
      VectorWidth limit = platform::cpu::limitVectors(width);
      TransformKernel kernel = ChooseTransformKernel(walker, c.screen->layout, c.mode, call);
      RunSpan(kernel, span);
      platform::cpu::limitVectors(limit);

      for (int i = 0; i < count; ++i) {
        int64_t u = int64_t{u0} + int64_t{du} * i, v = int64_t{v0} + int64_t{dv} * i;
        int64_t tu = u >> kSpanFractionBits, tv = v >> kSpanFractionBits;
        size_t at = static_cast<size_t>(i * bytes);
        uint32_t expected = Get(before, at, bytes);
        if (tu >= 0 && tu < pic.w && tv >= 0 && tv < pic.h) {
          auto want = transformref::Pixel(sc, st, pic.Texel(tu, tv), Get(reads, at, bytes), pic.Alpha(tu, tv));
          if (want) expected = *want;
        }
        ASSERT_EQ(Get(dest, at, bytes), expected)
            << Describe(c) << " rule " << kernel.rule << " pixel " << i << " in place " << inPlace << " vector width "
            << static_cast<int>(width);
      }
    }
  });
}

// A span over its own texels (a graph drawn onto its own surface, read in
// place) reads each texel as the pixels before it left it, at every vector
// width: pixel i shows texel i, which is where pixel i - 1 was written.
TEST(TransformKernels, SpansOverTheirOwnTexelsReadThemAsTheyGo) {
  using platform::cpu::VectorWidth;
  PixelSource r(1215);
  for (const Screen* screen : {&kScreens[1], &kScreens[3]}) {
    const int bytes = BytesOf(screen->layout), count = 37;
    for (int mode : {int{BlendAlpha}, int{BlendAdd}, int{BlendMul}}) {
      TransformCall call = CallOf(*screen, 100, 0xFFFFFFFFu, 0, false, 0, 0);
      std::vector<uint8_t> row(static_cast<size_t>((count + 1) * bytes));
      for (auto& b : row) b = static_cast<uint8_t>(r.Next(8));
      std::vector<uint8_t> want = row;
      transformref::State st{mode, 100, 0xFFFFFFFFu, 0, 0, 0, TransformWalker::Rotate};
      transformref::Screen sc = transformref::ScreenOf(screen->layout, screen->format);
      for (int i = 0; i < count; ++i) {
        size_t at = static_cast<size_t>(i * bytes);
        Set(want, at + static_cast<size_t>(bytes), bytes,
            *transformref::Pixel(sc, st, Get(want, at, bytes), Get(want, at + static_cast<size_t>(bytes), bytes), -1));
      }
      for (VectorWidth width : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
        std::vector<uint8_t> got = row;
        uint8_t* dest = got.data() + bytes;
        TransformSpan span{dest,
                           dest,
                           count,
                           0,
                           0,
                           1 << kSpanFractionBits,
                           0,
                           static_cast<uint32_t>(count),
                           1,
                           got.data(),
                           static_cast<ptrdiff_t>(got.size()),
                           nullptr,
                           0};
        VectorWidth limit = platform::cpu::limitVectors(width);
        TransformKernel kernel = ChooseTransformKernel(TransformWalker::Rotate, screen->layout, mode, call);
        RunSpan(kernel, span);
        platform::cpu::limitVectors(limit);
        EXPECT_EQ(got, want) << screen->name << " mode " << mode << " rule " << kernel.rule << " width "
                             << static_cast<int>(width);
      }
    }
  }
}

}  // namespace
