// Cached string drawing over a hand-drawn glyph source: the glyph writers
// at 8 bits, 5:6:5, 5:5:5 and 32 bits with the blend of edged anti-aliased
// pixels, colour modulation, and the run of a string (measuring, vertical
// runs, spaces, clipping, length limits and batches of many characters).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/font/font_string_draw.h"
#include "engine/font/glyph_writer.h"
#include "fake_glyph_source.h"

namespace {

using fonttest::FakeFont;
using fonttest::FakeGlyph;
using fonttest::FakeGlyphSource;

// Destination pixels of one depth with an alpha plane, filled with a marker.
struct Dest {
  Dest(int w, int h, int depth, uint32_t red = 0, uint32_t green = 0, uint32_t blue = 0, uint32_t fill = 0x5A5A5A5A)
      : width(w), height(h), bytes(static_cast<size_t>(w * h * (depth / 8))), alpha(static_cast<size_t>(w * h), 0x77) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(fill >> (8 * (i % 4)));
    d = GlyphDestination{bytes.data(), w * (depth / 8), depth, alpha.data(), w, red, green, blue};
  }
  uint32_t At(int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + static_cast<size_t>(y * d.pitch + x * (d.depth / 8)),
                static_cast<size_t>(d.depth / 8));
    return v;
  }
  int Alpha(int x, int y) const { return alpha[static_cast<size_t>(y * width + x)]; }
  int width, height;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> alpha;
  GlyphDestination d;
};

constexpr uint32_t kUntouched8 = 0x5A, kUntouched16 = 0x5A5A, kUntouched32 = 0x5A5A5A5A;

TEST(GlyphWriterTest, EveryKindAtEveryDepth) {
  // One row of source pixels per kind.
  const uint8_t mono[] = {0xA0};           // set, clear, set
  const uint8_t edged[] = {255, 1, 0, 3};  // body, edge, empty, body by bit 1
  const uint8_t coverage[] = {200, 0};
  const uint8_t both[] = {0, 100, 255, 9, 128, 255, 0, 0, 200, 100};  // (b, e) pairs

  {  // 8 bits: low bytes; 255 alone is body; coverage kinds draw nothing.
    Dest out(4, 1, 8);
    WriteGlyphRect({mono, 1, GlyphCellKind::Mono}, 0, 0, out.d, 0, 0, 3, 1, 0x1234, 0x56, 1);
    EXPECT_EQ(out.At(0, 0), 0x34u);
    EXPECT_EQ(out.At(1, 0), kUntouched8);
    EXPECT_EQ(out.At(2, 0), 0x34u);
    WriteGlyphRect({edged, 4, GlyphCellKind::Edged8}, 0, 0, out.d, 0, 0, 4, 1, 0x11, 0x22, 1);
    EXPECT_EQ((std::vector<uint32_t>{out.At(0, 0), out.At(1, 0), out.At(2, 0), out.At(3, 0)}),
              (std::vector<uint32_t>{0x11, 0x22, 0x34, 0x22}));
    Dest none(2, 1, 8);
    WriteGlyphRect({coverage, 2, GlyphCellKind::Coverage8}, 0, 0, none.d, 0, 0, 2, 1, 0x11, 0x22, 0);
    EXPECT_EQ(none.At(0, 0), kUntouched8);
    EXPECT_EQ(none.At(1, 0), kUntouched8);
  }
  {  // 16 bits: bit 1 tells body from edge; coverage goes to the alpha plane.
    Dest out(4, 1, 16, 0xF800, 0x07E0, 0x001F);
    WriteGlyphRect({edged, 4, GlyphCellKind::Edged8}, 0, 0, out.d, 0, 0, 4, 1, 0xF800, 0x001F, 1);
    EXPECT_EQ((std::vector<uint32_t>{out.At(0, 0), out.At(1, 0), out.At(2, 0), out.At(3, 0)}),
              (std::vector<uint32_t>{0xF800, 0x001F, kUntouched16, 0xF800}));
    EXPECT_EQ(out.Alpha(0, 0), 0x77);
    WriteGlyphRect({coverage, 2, GlyphCellKind::Coverage8}, 0, 0, out.d, 1, 0, 2, 1, 0x07E0, 0, 1);
    EXPECT_EQ(out.At(1, 0), 0x07E0u);
    EXPECT_EQ(out.Alpha(1, 0), 200);
    EXPECT_EQ(out.At(2, 0), kUntouched16);
    EXPECT_EQ(out.Alpha(2, 0), 0x77);
  }
  // Edged anti-aliased pixels at each layout: edge only, full body, the blend
  // of body 128 over edge 255 (alpha 255, body weight 128) and of body 200
  // over edge 100 (alpha 221, body weight 231).
  struct BlendCase {
    int depth;
    uint32_t red, green, blue;  // masks
    uint32_t color, edge;
    uint32_t blended, partial;
  };
  const BlendCase cases[] = {
      {16, 0xF800, 0x07E0, 0x001F, 0xF800, 0x001F, 0x780F, 0xD803},  // red 15, blue 31 - 16 = 15
      {16, 0x7C00, 0x03E0, 0x001F, 0x7C00, 0x001F, 0x3C0F, 0x6C03},
      {32, 0, 0, 0, 0x00FF0000, 0xFF0000FF, 0x007F007F, 0x00E60018},             // the edge's top byte is dropped
      {16, 0x0F00, 0x00F0, 0x000F, 0x0F00, 0x000F, kUntouched16, kUntouched16},  // another layout: not blended
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " " << std::hex << c.red);
    Dest out(5, 1, c.depth, c.red, c.green, c.blue);
    WriteGlyphRect({both, 10, GlyphCellKind::Coverage16}, 0, 0, out.d, 0, 0, 5, 1, c.color, c.edge, 1);
    EXPECT_EQ(out.At(0, 0), c.depth == 32 ? c.edge & 0xFFFFFF : c.edge);
    EXPECT_EQ(out.Alpha(0, 0), 100);
    EXPECT_EQ(out.At(1, 0), c.color);
    EXPECT_EQ(out.Alpha(1, 0), 255);
    EXPECT_EQ(out.At(2, 0), c.blended);
    EXPECT_EQ(out.Alpha(2, 0), 255);
    EXPECT_EQ(out.At(3, 0), c.depth == 32 ? kUntouched32 : kUntouched16);
    EXPECT_EQ(out.Alpha(3, 0), 0x77);
    EXPECT_EQ(out.At(4, 0), c.partial);
    EXPECT_EQ(out.Alpha(4, 0), 221);  // the pixel's own coverage, also where it is not blended
  }
  {  // Not transparent: uncovered pixels become 0 with alpha 0.
    Dest out(2, 1, 32);
    WriteGlyphRect({coverage, 2, GlyphCellKind::Coverage8}, 0, 0, out.d, 0, 0, 2, 1, 0xABCDEF, 0, 0);
    EXPECT_EQ(out.At(0, 0), 0xABCDEFu);
    EXPECT_EQ(out.At(1, 0), 0u);
    EXPECT_EQ(out.Alpha(1, 0), 0);
  }
  {  // Other depths draw nothing.
    Dest out(2, 1, 24);
    WriteGlyphRect({mono, 1, GlyphCellKind::Mono}, 0, 0, out.d, 0, 0, 2, 1, 0, 0, 0);
    EXPECT_EQ(out.bytes[0], 0x5A);
  }
}

TEST(GlyphWriterTest, EdgeBlendTable) {
  struct Case {
    int body, edge, alpha, weight;
  };
  for (const Case& c : {Case{128, 255, 255, 128}, Case{64, 0, 64, 256}, Case{1, 255, 255, 1}, Case{200, 100, 221, 231},
                        Case{254, 255, 255, 254}}) {
    int alpha = 0, weight = 0;
    BlendEdgeCoverage(c.body, c.edge, &alpha, &weight);
    EXPECT_EQ(alpha, c.alpha) << c.body << "," << c.edge;
    EXPECT_EQ(weight, c.weight) << c.body << "," << c.edge;
  }
  EXPECT_EQ(BlendChannel(31, 0, 128), 15);
  EXPECT_EQ(BlendChannel(0, 31, 128), 15);  // the difference is shifted arithmetically
  EXPECT_EQ(BlendChannel(0, 31, 256), 0);
  EXPECT_EQ(BlendChannel(200, 10, 0), 10);
}

TEST(StringDrawTest, ModulationTruncatesEachChannel) {
  struct Case {
    int r, g, b;
    uint32_t modulate;
    int er, eg, eb;
  };
  for (const Case& c : {Case{255, 100, 0, 0x808080, 128, 50, 0}, Case{255, 100, 7, 0xFFFFFFFF, 255, 100, 7},
                        Case{255, 255, 255, 0x00FF0001, 255, 0, 1}, Case{1, 254, 128, 0x7F7F7F, 0, 126, 63}}) {
    int r = c.r, g = c.g, b = c.b;
    ModulateColorChannels(&r, &g, &b, c.modulate);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.er, c.eg, c.eb})) << std::hex << c.modulate;
  }
}

FakeGlyphSource* Eights() {
  // A 16-pixel font whose characters are 8 wide; "A" has a pixel at its
  // top-left corner and one at (7, 15).
  auto* s = new FakeGlyphSource(16, 12, 8);
  s->fallback =
      FakeGlyph{0,
                12,
                8,
                {"#.......", "........", "........", "........", "........", "........", "........", "........",
                 "........", "........", "........", "........", "........", "........", "........", ".......#"}};
  s->glyphs[' '] = s->fallback;
  s->glyphs[0x8140] = FakeGlyph{0, 12, 16, s->fallback.rows};
  return s;
}

TEST(StringDrawTest, MeasuresAndDrawsRunsThroughTheCache) {
  FakeFont font(Eights(), 0);
  ASSERT_TRUE(font.ok);
  int size[2] = {-1, -1};
  // The same answer whether the glyphs are rendered by the call or cached.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(DrawStringThroughCache(font.f, 0, 0, 0, "AB", 0, 0, nullptr, nullptr, 0, -1, 0, size), 16);
    EXPECT_EQ(size[0], 16);
    EXPECT_EQ(size[1], 16);
  }
  Dest out(40, 20, 16, 0xF800, 0x07E0, 0x001F, 0);
  Rect clip{0, 0, 40, 20};
  EXPECT_EQ(DrawStringThroughCache(font.f, 1, 3, 2, "AB", 0xFFFF, 0, &out.d, &clip, 1, -1, 0, nullptr), 16);
  int lit = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) lit += out.At(x, y) != 0;
  EXPECT_EQ(lit, 4);
  EXPECT_EQ(out.At(3, 2), 0xFFFFu);
  EXPECT_EQ(out.At(10, 17), 0xFFFFu);
  EXPECT_EQ(out.At(11, 2), 0xFFFFu);
  EXPECT_EQ(out.At(18, 17), 0xFFFFu);

  // Spaces advance (a full-width one by its own width) and draw nothing;
  // so do glyphs wholly outside the clip.
  Dest spaces(40, 20, 8, 0, 0, 0, 0);
  EXPECT_EQ(DrawStringThroughCache(font.f, 1, 0, 0, " \x81\x40 A", 9, 0, &spaces.d, &clip, 1, -1, 0, nullptr), 40);
  EXPECT_EQ(spaces.At(32, 0), 9u);
  EXPECT_EQ(spaces.At(0, 0) + spaces.At(8, 0) + spaces.At(24, 0), 0u);
  Rect right{20, 0, 40, 20};
  Dest cut(40, 20, 8, 0, 0, 0, 0);
  EXPECT_EQ(DrawStringThroughCache(font.f, 1, 0, 0, "AAA", 9, 0, &cut.d, &right, 1, -1, 0, nullptr), 24);
  EXPECT_EQ(cut.At(0, 0), 0u);
  EXPECT_EQ(cut.At(16, 0), 0u);  // the third "A" starts at 16: its first column is cut away
  EXPECT_EQ(cut.At(23, 15), 9u);

  // Length limits: a cut of 3 measures three characters; a cut inside a
  // double-byte character keeps it whole.
  EXPECT_EQ(DrawStringThroughCache(font.f, 0, 0, 0, "abcde", 0, 0, nullptr, nullptr, 0, 3, 0, nullptr), 24);
  EXPECT_EQ(DrawStringThroughCache(font.f, 0, 0, 0,
                                   "\x82\xA0"
                                   "bc",
                                   0, 0, nullptr, nullptr, 0, 1, 0, nullptr),
            8);
  // A lead byte before the terminator is one character.
  EXPECT_EQ(DrawStringThroughCache(font.f, 0, 0, 0, "a\x82", 0, 0, nullptr, nullptr, 0, -1, 0, nullptr), 16);
  // Null and empty strings give 0 and leave the size alone.
  size[0] = size[1] = -7;
  EXPECT_EQ(DrawStringThroughCache(font.f, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, 0, -1, 0, size), 0);
  EXPECT_EQ(DrawStringThroughCache(font.f, 0, 0, 0, "", 0, 0, nullptr, nullptr, 0, -1, 0, size), 0);
  EXPECT_EQ(size[0], -7);
}

TEST(StringDrawTest, VerticalRunsAddHeightsAndKeepTheWidestCharacter) {
  auto* s = new FakeGlyphSource(16, 12, 14);
  s->glyphs[0x82A0] = FakeGlyph{0, 12, 12, {"#"}};
  s->glyphs[0x82A2] = FakeGlyph{0, 12, 14, {"#"}};
  FakeFont font(s, 0, 1);
  int size[2] = {0, 0};
  EXPECT_EQ(DrawStringThroughCache(font.f, 0, 0, 0, "\x82\xA0\x82\xA2", 0, 0, nullptr, nullptr, 0, -1, 1, size), 26);
  EXPECT_EQ(size[0], 16);
  EXPECT_EQ(size[1], 26);
}

TEST(StringDrawTest, LongStringsGoThroughInBatches) {
  // 600 different UTF-16 characters, each rendered once and measured.
  FakeFont wide(Eights(), 0, 0, kUtf16CharsetIndex);
  std::u16string text;
  for (int i = 0; i < 600; ++i) text += static_cast<char16_t>(0x4E00 + i);
  int size[2] = {0, 0};
  EXPECT_EQ(DrawStringThroughCache(wide.f, 0, 0, 0, reinterpret_cast<const char*>(text.c_str()), 0, 0, nullptr, nullptr,
                                   0, -1, 0, size),
            600 * 8);
  EXPECT_EQ(size[1], 16);
  EXPECT_EQ(wide.source().renders.size(), 600u);
  for (const auto& [code, n] : wide.source().renders) EXPECT_EQ(n, 1) << std::hex << code;

  // More characters than slots: the ring turns over within one string.
  FakeFont small(Eights(), 0, 0, 1, 5);
  std::string letters;
  for (int i = 0; i < 40; ++i) letters += static_cast<char>('A' + i % 26);
  Dest out(400, 20, 32, 0, 0, 0, 0);
  Rect clip{0, 0, 400, 20};
  EXPECT_EQ(DrawStringThroughCache(small.f, 1, 0, 0, letters.c_str(), 0x123456, 0, &out.d, &clip, 1, -1, 0, nullptr),
            320);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(out.At(i * 8, 0), 0x123456u) << i;
}

}  // namespace
