// The family of the 3D device's loops against its references: every span
// loop of every rule of the table, on every target layout, texture layout
// (or none) and key, gives at every vector width the pixels of the rule's
// single-pixel loop, and that the generic loop's, on random textures,
// spans (inside the texture and past its edges, short and long, at any
// offset), shades, stage states, keys, factor pairs and backgrounds; the
// row copies likewise, and as the single-pixel span loop gives them row by
// row; each vector width has span loops and row copies of its own; and a
// draw takes the loops of the row its states name, at the vector width
// allowed when it is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/cpu_vectors.h"
#include "platform/device3d/device3d_pixels.h"
#include "support/pixel_rule_support.h"

namespace {

using namespace platform::pixels3d;
using platform::Blend3D;
using platform::SurfaceFormat;
using platform::TextureArg3D;
using platform::TextureOp3D;
using platform::cpu::VectorWidth;

SurfaceFormat FormatOf(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Rgb565:
      return SurfaceFormat::rgb565();
    case PixelLayout::Rgb555:
      return SurfaceFormat::rgb555();
    case PixelLayout::Argb1555:
      return platform::texformat::argb1555();
    case PixelLayout::Argb4444:
      return platform::texformat::argb4444();
    case PixelLayout::Rgb888:
      return SurfaceFormat::xrgb8888();
    default:
      return SurfaceFormat::argb8888();
  }
}

constexpr PixelLayout kTargets[] = {PixelLayout::Rgb565, PixelLayout::Rgb555, PixelLayout::Rgb888};
// Unsupported stands for a draw without a texture.
constexpr PixelLayout kTexels[] = {PixelLayout::Unsupported, PixelLayout::Rgb565,   PixelLayout::Rgb555,
                                   PixelLayout::Argb1555,    PixelLayout::Argb4444, PixelLayout::Rgb888,
                                   PixelLayout::Argb8888};

std::vector<VectorWidth> Widths() {
  std::vector<VectorWidth> widths;
  for (VectorWidth w : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
    if (platform::cpu::processorHas(w)) widths.push_back(w);
  }
  return widths;
}

class Random {
 public:
  explicit Random(uint32_t seed) : rng_(seed) {}
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  uint32_t Word() { return static_cast<uint32_t>(rng_()); }
  int64_t Between(int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(rng_); }

 private:
  std::mt19937 rng_;
};

// A texture of random texels, a run of them the key colour, in rows that
// start on 4-byte boundaries (some with spare bytes at their ends), of up to
// 40 texels a side, or of `columns` columns.
struct Texture {
  std::vector<uint32_t> words;
  int width = 0, height = 0, pitch = 0;
  uint32_t key = 0;

  Texture(Random& r, const SurfaceLayout& layout, int columns = 0) {
    width = columns > 0 ? columns : 1 + static_cast<int>(r.Below(40));
    height = 1 + static_cast<int>(r.Below(40));
    pitch = (width * layout.bytes + 3) / 4 * 4 + 4 * static_cast<int>(r.Below(3));
    words.resize(static_cast<size_t>(pitch * height) / 4);
    for (uint32_t& w : words) w = r.Word();
    key = Texel(0, 0, layout) & layout.colorMask;
    for (int x = 0; x < width; x += 2) Put(x, static_cast<int>(r.Below(static_cast<uint32_t>(height))), key, layout);
  }
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
  uint32_t Texel(int x, int y, const SurfaceLayout& l) {
    uint32_t v = 0;
    std::memcpy(&v, Bytes() + y * pitch + x * l.bytes, static_cast<size_t>(l.bytes));
    return v;
  }
  void Put(int x, int y, uint32_t v, const SurfaceLayout& l) {
    std::memcpy(Bytes() + y * pitch + x * l.bytes, &v, static_cast<size_t>(l.bytes));
  }
};

// A pipeline of a draw the family takes: the target and texture layouts,
// the key, the blend of `kind` (a factor pair at random for Factors), and
// stage states at random among those that fit.
Pipeline MakePipeline(Random& r, PixelLayout target, PixelLayout texel, Texture* texture, bool keyed, BlendKind kind) {
  Pipeline p;
  p.target = describeLayout(FormatOf(target));
  if (texture != nullptr) {
    p.textured = true;
    p.texture = describeLayout(FormatOf(texel));
    p.texels = texture->Bytes();
    p.texturePitch = texture->pitch;
    p.textureWidth = texture->width;
    p.textureHeight = texture->height;
    p.keyed = keyed;
    p.key = r.Below(4) == 0 ? r.Word() & p.texture.colorMask : texture->key;
  }
  using F = factor::Factor;
  switch (kind) {
    case BlendKind::Opaque:
      p.blend = r.Below(2) == 0;
      break;
    case BlendKind::Alpha:
      p.blend = true;
      p.source = F::SourceAlpha;
      p.dest = F::InvSourceAlpha;
      break;
    case BlendKind::Add:
      p.blend = true;
      p.source = F::SourceAlpha;
      p.dest = F::One;
      break;
    case BlendKind::Factors:
      p.blend = true;
      do {
        p.source = static_cast<F>(r.Below(6));
        p.dest = static_cast<F>(r.Below(6));
        finishPipeline(p);
      } while (p.blendKind != BlendKind::Factors);
      break;
  }
  if (r.Below(2) == 0) std::swap(p.colorArg[0], p.colorArg[1]);
  p.alphaOp = static_cast<TextureOp3D>(r.Below(3));
  p.alphaArg[0] = static_cast<TextureArg3D>(r.Below(2));
  p.alphaArg[1] = p.alphaOp == TextureOp3D::Modulate ? static_cast<TextureArg3D>(1 - static_cast<int>(p.alphaArg[0]))
                                                     : static_cast<TextureArg3D>(r.Below(2));
  p.texelsApart = true;
  p.wideTexels = true;
  finishPipeline(p);
  return p;
}

// A diffuse colour: white, white at some alpha, or any.
uint32_t Diffuse(Random& r) {
  switch (r.Below(3)) {
    case 0:
      return 0xFFFFFFFFu;
    case 1:
      return r.Word() | 0xFFFFFFu;
    default:
      return r.Word();
  }
}

// Texture coordinates with 32 fraction bits: anywhere from two texture
// sizes before the texture to two after it, or on a texel's centre.
int64_t Start(Random& r, int size) {
  if (r.Below(3) == 0) return (r.Between(0, size - 1) << 32) + (int64_t{1} << 31);
  return r.Between(-2 * int64_t{size} << 32, 3 * int64_t{size} << 32);
}
// A step: none, one texel, or up to three texels either way.
int64_t Step(Random& r) {
  switch (r.Below(4)) {
    case 0:
      return 0;
    case 1:
      return int64_t{1} << 32;
    default:
      return r.Between(-3 * (int64_t{1} << 32), 3 * (int64_t{1} << 32));
  }
}

// A format is named by its depth and all four masks, and its channels are
// its masks' runs, whether the family knows the layout or not.
TEST(Device3DSpans, LayoutsAreNamedByTheirWholeFormatAndMeasuredFromTheirMasks) {
  const struct {
    SurfaceFormat format;
    PixelLayout layout;
    int bytes;
    int shift[4], width[4];
  } cases[] = {
      {SurfaceFormat::rgb565(), PixelLayout::Rgb565, 2, {11, 5, 0, 0}, {5, 6, 5, 0}},
      {SurfaceFormat::rgb555(), PixelLayout::Rgb555, 2, {10, 5, 0, 0}, {5, 5, 5, 0}},
      {platform::texformat::argb1555(), PixelLayout::Argb1555, 2, {10, 5, 0, 15}, {5, 5, 5, 1}},
      {platform::texformat::argb4444(), PixelLayout::Argb4444, 2, {8, 4, 0, 12}, {4, 4, 4, 4}},
      {SurfaceFormat::xrgb8888(), PixelLayout::Rgb888, 4, {16, 8, 0, 0}, {8, 8, 8, 0}},
      {SurfaceFormat::argb8888(), PixelLayout::Argb8888, 4, {16, 8, 0, 24}, {8, 8, 8, 8}},
      // Red and blue swapped; 5:6:5 with an alpha mask; 5:6:5 masks on 32 bits.
      {SurfaceFormat{16, 0x001F, 0x07E0, 0xF800, 0, false}, PixelLayout::Unsupported, 2, {0, 5, 11, 0}, {5, 6, 5, 0}},
      {SurfaceFormat{16, 0xF800, 0x07E0, 0x001F, 0x8000, false},
       PixelLayout::Unsupported,
       2,
       {11, 5, 0, 15},
       {5, 6, 5, 1}},
      {SurfaceFormat{32, 0xF800, 0x07E0, 0x001F, 0, false}, PixelLayout::Unsupported, 4, {11, 5, 0, 0}, {5, 6, 5, 0}},
  };
  for (const auto& c : cases) {
    const SurfaceFormat& f = c.format;
    SCOPED_TRACE(::testing::Message() << f.bitsPerPixel << " bits, alpha mask " << f.alphaMask);
    const SurfaceLayout l = describeLayout(f);
    EXPECT_EQ(l.layout, c.layout);
    EXPECT_EQ(l.bytes, c.bytes);
    EXPECT_EQ(l.colorMask, f.redMask | f.greenMask | f.blueMask);
    const uint32_t masks[4] = {f.redMask, f.greenMask, f.blueMask, f.alphaMask};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(l.channel[k].mask, masks[k]) << "channel " << k;
      EXPECT_EQ(l.channel[k].shift, c.shift[k]) << "channel " << k;
      EXPECT_EQ(l.channel[k].width, c.width[k]) << "channel " << k;
      EXPECT_EQ(l.channel[k].max, (1u << c.width[k]) - 1u) << "channel " << k;
    }
  }
}

// Every span loop and row copy of the table has a form of its own at each
// vector width, 64 bytes included: no width runs another width's loop.
TEST(Device3DSpans, EachVectorWidthHasItsOwnLoops) {
  int spans = 0, rows = 0;
  for (const SpanKernelRow& row : spanKernelRows()) {
    for (PixelLayout target : kTargets) {
      if ((row.gate.layouts & LayoutBitOf(target)) == 0) continue;
      for (PixelLayout texel : kTexels) {
        Pipeline p;
        p.target = describeLayout(FormatOf(target));
        p.textured = texel != PixelLayout::Unsupported;
        if (p.textured) p.texture = describeLayout(FormatOf(texel));
        const TexelLoops at16 = rowLoops(row, p, VectorWidth::Bytes16), at32 = rowLoops(row, p, VectorWidth::Bytes32),
                         at64 = rowLoops(row, p, VectorWidth::Bytes64);
        const std::string where = std::string(row.rule) + " target " + std::to_string(static_cast<int>(target)) +
                                  " texels " + std::to_string(static_cast<int>(texel));
        EXPECT_TRUE(testsupport::OwnLoopAtEachWidth(at16.span, at32.span, at64.span)) << where;
        for (int keyed : {0, 1}) {
          EXPECT_TRUE(testsupport::OwnLoopAtEachWidth(at16.rows[keyed], at32.rows[keyed], at64.rows[keyed]))
              << where << " keyed " << keyed;
        }
        EXPECT_TRUE(testsupport::OwnLoopAtEachWidth(at16.streamedRows, at32.streamedRows, at64.streamedRows)) << where;
        if (at16.span != at64.span) ++spans;
        if (at16.rows[0] != at64.rows[0]) ++rows;
      }
    }
  }
  EXPECT_GT(spans, 0);
  EXPECT_GT(rows, 0);
}

// The span loops take a vector of pixels a step, the last one ending on the
// span's last pixel; spans narrower than a vector, and untinted copies of
// 16-bit texels unless keyed and of four vectors of 16-bit pixels or more,
// one pixel at a time.  Spans of one pixel to five of the widest vectors of
// 16-bit pixels, in turn, reach every loop and every overlap of the last
// vector at every width: each length twice, with states at random, and in
// white (untinted: the copies) across the texture from one edge to the
// other, so that the texels change along the whole span.
constexpr int kLongestSpan = 5 * 64 / 2;

TEST(Device3DSpans, EveryLoopEqualsItsRulesSinglePixelLoopAndTheGenericLoop) {
  Random r(46);
  const std::vector<VectorWidth> widths = Widths();
  int loops = 0;
  for (const SpanKernelRow& row : spanKernelRows()) {
    const auto kind = static_cast<BlendKind>(row.gate.mode);
    for (PixelLayout target : kTargets) {
      if ((row.gate.layouts & LayoutBitOf(target)) == 0) continue;
      for (PixelLayout texel : kTexels) {
        const bool textured = texel != PixelLayout::Unsupported;
        ++loops;
        for (int keyed = 0; keyed < (textured ? 2 : 1); ++keyed) {
          for (int trial = 0; trial < 2 * kLongestSpan; ++trial) {
            const bool across = trial % 2 == 1;
            Texture texture(r, describeLayout(FormatOf(textured ? texel : PixelLayout::Rgb565)));
            const Pipeline p = MakePipeline(r, target, texel, textured ? &texture : nullptr, keyed != 0, kind);
            ASSERT_TRUE(p.stageFits);
            ASSERT_EQ(p.blendKind, kind);
            const Shade shade = makeShade(p, across ? 0xFFFFFFFFu : Diffuse(r));
            const int bytes = p.target.bytes;
            const int count = 1 + trial / 2;
            const int offset = static_cast<int>(r.Below(8));
            std::vector<uint8_t> background(static_cast<size_t>((count + 16) * bytes));
            for (uint8_t& b : background) b = static_cast<uint8_t>(r.Word());
            int64_t u = Start(r, texture.width), v = Start(r, texture.height);
            int64_t du = Step(r), dv = r.Below(2) == 0 ? 0 : Step(r);
            if (across) {
              du = (int64_t{texture.width} << 32) / count * (r.Below(2) == 0 ? 1 : -1);
              u = du > 0 ? 0 : (int64_t{texture.width} << 32) - 1;
              dv = 0;
            }
            auto run = [&](SpanFn fn) {
              std::vector<uint8_t> out = background;
              fn(p, shade, Span{out.data() + offset * bytes, count, u, v, du, dv});
              return out;
            };
            const TexelLoops single = rowSingleLoops(row, p);
            ASSERT_NE(single.span, nullptr) << row.rule;
            const std::vector<uint8_t> want = run(single.span);
            ASSERT_EQ(run(&genericSpan), want)
                << row.rule << " target " << static_cast<int>(target) << " texels " << static_cast<int>(texel)
                << " keyed " << keyed << " trial " << trial << ": the single-pixel loop";
            for (VectorWidth width : widths) {
              ASSERT_EQ(run(rowLoops(row, p, width).span), want)
                  << row.rule << " target " << static_cast<int>(target) << " texels " << static_cast<int>(texel)
                  << " keyed " << keyed << " count " << count << " offset " << offset << " trial " << trial
                  << " vector width " << static_cast<int>(width);
            }
          }
        }
      }
    }
  }
  // Four rules on three targets: a loop without a texture and one for each
  // of six texture layouts, run keyed and not.
  EXPECT_EQ(loops, 4 * 3 * 7);
}

// The row copies take a vector of pixels a step, then a tail of every length
// (under a mask at 64 bytes); the streamed copies rows of two vectors or
// more, from their first vector-aligned pixel on.  Rows of one pixel to
// four of the widest vectors of 16-bit pixels, in turn, each from another
// pixel of a 64-byte line, reach every loop and tail of every width.
constexpr int kLongestRow = 4 * 64 / 2;

TEST(Device3DSpans, RowCopiesEqualTheirSinglePixelFormsAndTheSpansOfTheirRows) {
  Random r(47);
  const std::vector<VectorWidth> widths = Widths();
  std::set<const void*> tried;
  for (const SpanKernelRow& row : spanKernelRows()) {
    const auto kind = static_cast<BlendKind>(row.gate.mode);
    for (PixelLayout target : kTargets) {
      if ((row.gate.layouts & LayoutBitOf(target)) == 0) continue;
      for (PixelLayout texel : kTexels) {
        if (texel == PixelLayout::Unsupported) continue;
        for (int keyed = 0; keyed < 2; ++keyed) {
          for (int trial = 0; trial < kLongestRow; ++trial) {
            const int count = 1 + trial;
            Texture texture(r, describeLayout(FormatOf(texel)), count + static_cast<int>(r.Below(8)));
            Pipeline p = MakePipeline(r, target, texel, &texture, keyed != 0, kind);
            const TexelLoops single = rowSingleLoops(row, p);
            if (single.rows[keyed] == nullptr) break;
            tried.insert(reinterpret_cast<const void*>(single.rows[keyed]));
            // An untinted quad at one alpha: its texels' alpha from the diffuse colour alone.
            const uint32_t alpha = r.Below(256);
            p.alphaOp = TextureOp3D::SelectArg1;
            p.alphaArg[0] = TextureArg3D::Diffuse;
            const Shade shade = makeShade(p, alpha << 24 | 0xFFFFFF);
            const int rows = 1 + static_cast<int>(r.Below(static_cast<uint32_t>(texture.height)));
            const int bytes = p.target.bytes;
            const int pitch = (count + 9) * bytes;
            const int offset = static_cast<int>(r.Below(static_cast<uint32_t>(64 / bytes)));
            std::vector<uint8_t> background(static_cast<size_t>(pitch * rows + 64));
            for (uint8_t& b : background) b = static_cast<uint8_t>(r.Word());
            auto copy = [&](RowsFn fn) {
              std::vector<uint8_t> out = background;
              fn(out.data() + offset * bytes, pitch, p.texels, p.texturePitch, count, rows, p.key, alpha);
              streamedRowsDone();
              return out;
            };
            const std::vector<uint8_t> want = copy(single.rows[keyed]);
            std::vector<uint8_t> spans = background;
            for (int y = 0; y < rows; ++y) {
              single.span(p, shade,
                          Span{spans.data() + offset * bytes + y * pitch, count, int64_t{1} << 31,
                               (int64_t{y} << 32) + (int64_t{1} << 31), int64_t{1} << 32, 0});
            }
            ASSERT_EQ(spans, want) << row.rule << " target " << static_cast<int>(target) << " texels "
                                   << static_cast<int>(texel) << " keyed " << keyed << ": the rows' spans";
            for (VectorWidth width : widths) {
              const TexelLoops wide = rowLoops(row, p, width);
              ASSERT_EQ(copy(wide.rows[keyed]), want)
                  << row.rule << " target " << static_cast<int>(target) << " texels " << static_cast<int>(texel)
                  << " keyed " << keyed << " count " << count << " offset " << offset << " vector width "
                  << static_cast<int>(width);
              if (keyed == 0 && wide.streamedRows != nullptr) {
                ASSERT_EQ(copy(wide.streamedRows), want)
                    << row.rule << " streamed, target " << static_cast<int>(target) << " count " << count << " offset "
                    << offset << " vector width " << static_cast<int>(width);
              }
            }
          }
        }
      }
    }
  }
  // Copies of 5:6:5, 5:5:5 and 32-bit pixels, and blends at one alpha on
  // the three targets, keyed or not.
  EXPECT_EQ(tried.size(), 2u * (3 + 3));
}

// The rule a draw's states name, and the generic loop where no row takes
// them; a run of draws alternating between states never keeps a choice
// made for other states.
TEST(Device3DSpans, EachDrawTakesTheLoopsOfItsStates) {
  Random r(48);
  Texture texture(r, describeLayout(SurfaceFormat::rgb565()));
  const struct {
    const char* name;
    PixelLayout target, texel;
    bool keyed;
    BlendKind kind;
    const char* rule;
  } cases[] = {
      {"opaque copy", PixelLayout::Rgb565, PixelLayout::Rgb565, false, BlendKind::Opaque, "FactorStore"},
      {"keyed copy", PixelLayout::Rgb565, PixelLayout::Rgb565, true, BlendKind::Opaque, "FactorStore"},
      {"alpha blend", PixelLayout::Rgb888, PixelLayout::Argb8888, false, BlendKind::Alpha, "FactorAlpha"},
      {"add", PixelLayout::Rgb555, PixelLayout::Argb1555, true, BlendKind::Add, "FactorAdd"},
      {"factor pair", PixelLayout::Rgb565, PixelLayout::Unsupported, false, BlendKind::Factors, "FactorPair"},
      {"a target the family does not draw", PixelLayout::Argb8888, PixelLayout::Rgb565, false, BlendKind::Alpha,
       "Generic"},
  };
  for (int round = 0; round < 3; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const bool textured = c.texel != PixelLayout::Unsupported;
      Pipeline p = MakePipeline(r, c.target, c.texel, textured ? &texture : nullptr, c.keyed, c.kind);
      p.wideTexels = round != 1;
      const DrawLoops chosen = chooseLoops(p, false);
      EXPECT_STREQ(chosen.rule, c.rule);
      EXPECT_STREQ(chooseLoops(p, true).rule, "Generic");
      if (std::string(c.rule) == "Generic") {
        EXPECT_EQ(chosen.span, &genericSpan);
        continue;
      }
      const SpanKernelRow* row = nullptr;
      for (const SpanKernelRow& k : spanKernelRows()) {
        if (std::string(k.rule) == c.rule) row = &k;
      }
      ASSERT_NE(row, nullptr);
      const int keyed = c.keyed ? 1 : 0;
      const TexelLoops widest = rowLoops(*row, p, platform::cpu::widestVectors());
      EXPECT_EQ(chosen.span, p.wideTexels ? widest.span : rowSingleLoops(*row, p).span);
      EXPECT_EQ(chosen.rows, widest.rows[keyed]);
      // A stage the family's loops do not follow: the generic loop.
      p.alphaOp = TextureOp3D::Modulate;
      p.alphaArg[1] = p.alphaArg[0];
      finishPipeline(p);
      EXPECT_EQ(chooseLoops(p, false).span, &genericSpan);
    }
  }
}

}  // namespace

// A choice is kept for the vector width it was made at: draws with the same
// states take the loops of the width allowed at each draw, as the widths
// take turns.
TEST(Device3DSpans, AKeptChoiceServesOnlyTheVectorWidthItWasMadeAt) {
  const std::vector<VectorWidth> widths = Widths();
  if (widths.size() < 2) GTEST_SKIP() << "the processor has one vector width";
  Random r(49);
  Texture texture(r, describeLayout(SurfaceFormat::rgb565()));
  Pipeline p = MakePipeline(r, PixelLayout::Rgb565, PixelLayout::Rgb565, &texture, false, BlendKind::Alpha);
  p.wideTexels = true;
  const SpanKernelRow* row = nullptr;
  for (const SpanKernelRow& k : spanKernelRows()) {
    if (std::string(k.rule) == "FactorAlpha") row = &k;
  }
  ASSERT_NE(row, nullptr);
  ASSERT_NE(rowLoops(*row, p, widths.front()).span, rowLoops(*row, p, widths.back()).span);
  const VectorWidth was = platform::cpu::limitVectors(widths.front());
  for (int round = 0; round < 2; ++round) {
    for (VectorWidth width : widths) {
      platform::cpu::limitVectors(width);
      const DrawLoops chosen = chooseLoops(p, false);
      const TexelLoops want = rowLoops(*row, p, width);
      EXPECT_EQ(chosen.span, want.span) << "vector width " << static_cast<int>(width) << " round " << round;
      EXPECT_EQ(chosen.rows, want.rows[0]) << "vector width " << static_cast<int>(width) << " round " << round;
    }
  }
  platform::cpu::limitVectors(was);
}
