// The texture side of the glyph cache without a device: the cache's layout
// for a cell, and the texels each kind of font builds for hand-drawn glyphs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/font/glyph_cache.h"
#include "fake_glyph_source.h"

namespace {

using fonttest::FakeGlyph;
using fonttest::FakeGlyphSource;

TEST(TextureGlyphTest, TheCacheGrowsUntilItHoldsTenCells) {
  struct Case {
    int cell, setting;
    TextureCacheGeometry expected;  // slots, width, height, cells per column
  } cases[] = {
      {16, 0, {1024, 512, 512, 32}}, {8, 0, {2024, 512, 512, 64}},    // 4096 cells, at most 2024 slots
      {200, 0, {10, 1024, 512, 2}},                                   // 4 cells: twice as wide
      {600, 0, {18, 4096, 2048, 3}}, {16, 100, {256, 256, 256, 16}},  // 11 cells a side: 176 pixels, 256 square
      {4, 2, {4, 8, 8, 2}},                                           // at least 8 pixels
  };
  for (const Case& c : cases) {
    const TextureCacheGeometry g = ComputeTextureCacheGeometry(c.cell, c.setting);
    SCOPED_TRACE(::testing::Message() << "cell " << c.cell << " setting " << c.setting);
    EXPECT_EQ(g.slots, c.expected.slots);
    EXPECT_EQ(g.width, c.expected.width);
    EXPECT_EQ(g.height, c.expected.height);
    EXPECT_EQ(g.cellsPerColumn, c.expected.cellsPerColumn);
  }
}

// A font record over a fake source with the glyph image of a texture cache:
// 1:5:5:5 for plain fonts, 4:4:4:4 for anti-aliased ones.
class TextureFont {
 public:
  TextureFont(FakeGlyphSource* source, int fontType) {
    f = static_cast<FontRecord*>(std::calloc(1, sizeof(FontRecord)));
    f->font = source;
    f->fontType = fontType;
    f->charsetIndex = 1;
    f->size = 16;
    f->textureCache = 1;
    const platform::gdi::FontMetrics m = source->metrics();
    f->ascent = m.ascent;
    f->fontHeight = m.height;
    f->cell = FontCellSize(m, fontType);
    GraphImage& image = f->glyphImage;
    if ((fontType & kFontTypeAntialias) != 0) {
      BuildPixelFormatFromMasks(&image.format, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    } else {
      BuildPixelFormatFromMasks(&image.format, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
    }
    image.width = f->cell * ((fontType & kFontTypeEdge) != 0 ? 2 : 1);
    image.height = f->cell;
    image.pitch = image.width * 2;
    image.pixels = std::calloc(static_cast<size_t>(image.height), static_cast<size_t>(image.pitch));
  }
  ~TextureFont() {
    std::free(f->glyphImage.pixels);
    delete f->font;
    std::free(f);
  }
  TextureFont(const TextureFont&) = delete;
  TextureFont& operator=(const TextureFont&) = delete;

  // Builds the glyph of a code; the entry's width and height.
  FontCacheEntry Build(uint32_t code) {
    FontCacheEntry entry{};
    BuildTextureGlyph(f, &entry, code);
    return entry;
  }
  uint16_t Texel(int x, int y) const {
    uint16_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(f->glyphImage.pixels) + y * f->glyphImage.pitch + x * 2, 2);
    return v;
  }
  int Count(uint16_t texel) const {
    int n = 0;
    for (int y = 0; y < f->glyphImage.height; ++y)
      for (int x = 0; x < f->glyphImage.width; ++x) n += Texel(x, y) == texel;
    return n;
  }

  FontRecord* f = nullptr;
};

// A 16-pixel font, ascent 12, cell 16 (18 with an edge).
FakeGlyphSource* Source() {
  auto* s = new FakeGlyphSource(16, 12, 8);
  s->glyphs['A'] = FakeGlyph{2, 10, 8, {"#8", "1."}};  // box at (2, 2) below the cell's top
  return s;
}

TEST(TextureGlyphTest, PlainGlyphsAreWhiteWithTheirCoverageInAlpha) {
  // 1-bit alpha: every black-box texel white, opaque where the bit is set.
  TextureFont mono(Source(), 0);
  FontCacheEntry e = mono.Build('A');
  EXPECT_EQ(e.width, 8);
  EXPECT_EQ(e.height, 16);
  EXPECT_EQ(mono.Texel(2, 2), 0xFFFF);
  EXPECT_EQ(mono.Texel(3, 2), 0xFFFF);
  EXPECT_EQ(mono.Texel(2, 3), 0xFFFF);
  EXPECT_EQ(mono.Texel(3, 3), 0x7FFF);
  EXPECT_EQ(mono.Count(0), 16 * 16 - 4);

  // 4-bit alpha: level g has alpha g - 1.
  TextureFont grey(Source(), kFontTypeAntialias);
  grey.Build('A');
  EXPECT_EQ(grey.Texel(2, 2), 0xFFFF);
  EXPECT_EQ(grey.Texel(3, 2), 0x7FFF);
  EXPECT_EQ(grey.Texel(2, 3), 0x0FFF);
  EXPECT_EQ(grey.Texel(3, 3), 0x0FFF);
}

TEST(TextureGlyphTest, EdgedGlyphsPutTheirEdgeInTheRightHalf) {
  // Plain: the body one pixel in, its four neighbours opaque on the right.
  TextureFont mono(Source(), kFontTypeEdge);
  FontCacheEntry e = mono.Build('A');
  EXPECT_EQ(e.width, 8);
  EXPECT_EQ(e.height, 16);
  const int cell = mono.f->cell;
  ASSERT_EQ(cell, 18);
  EXPECT_EQ(mono.Texel(3, 3), 0xFFFF);
  EXPECT_EQ(mono.Texel(4, 3), 0xFFFF);
  EXPECT_EQ(mono.Texel(3, 4), 0xFFFF);
  EXPECT_EQ(mono.Count(0xFFFF), 3 + 10);  // an L of three pixels and its ten neighbours
  for (auto [x, y] : {std::pair{2, 3}, {3, 3}, {4, 3}, {5, 3}, {3, 2}, {4, 2}, {2, 4}, {3, 4}, {4, 4}, {3, 5}})
    EXPECT_EQ(mono.Texel(cell + x, y), 0xFFFF) << x << "," << y;

  // Anti-aliased: each edge pixel covered as far as its covered neighbours
  // cover it together, (256 - (16 - c) x (16 - g)) >> 4 for each in turn.
  TextureFont grey(Source(), kFontTypeEdge | kFontTypeAntialias);
  grey.Build('A');
  const int left = 3, top = 3;  // the box's top-left in the cell
  struct Case {
    int x, y, level;
  } cases[] = {
      {-1, 0, 16},  // beside the 16
      {1, 0, 16},   // the 8, beside the 16
      {0, 0, 8},    // the 16, beside the 8 (8), then above the 1: (256 - 8 x 15) >> 4
      {1, 1, 8},    // below the 8, beside the 1
      {2, 0, 8},   {0, -1, 16}, {1, -1, 8}, {0, 1, 16}, {-1, 1, 1}, {0, 2, 1}, {2, 2, 0},
  };
  for (const Case& c : cases) {
    const uint16_t want = c.level == 0 ? 0x0FFF : static_cast<uint16_t>(0x0FFF | (c.level - 1) << 12);
    EXPECT_EQ(grey.Texel(cell + left + c.x, top + c.y), want) << c.x << "," << c.y;
  }
  EXPECT_EQ(grey.Texel(left, top), 0xFFFF);
  EXPECT_EQ(grey.Texel(left + 1, top), 0x7FFF);
}

TEST(TextureGlyphTest, SpacesAndGlyphsBeyondTheCellStayInsideTheImage) {
  auto* s = Source();
  // Far wider and higher than the cell, starting left of it and above it.
  s->glyphs['W'] = FakeGlyph{-5, 40, 60, std::vector<std::string>(70, std::string(50, '#'))};
  TextureFont font(s, kFontTypeEdge | kFontTypeAntialias);
  FontCacheEntry w = font.Build('W');
  EXPECT_EQ(w.width, font.f->cell - 2);  // the advance is held to the cell
  EXPECT_EQ(w.height, font.f->cell - 2);
  FontCacheEntry space = font.Build(' ');
  EXPECT_EQ(space.width, 8);
  EXPECT_EQ(space.height, 14);  // with the edge's 2 pixels as high as the size
  EXPECT_EQ(font.Count(0), font.f->glyphImage.width * font.f->glyphImage.height);  // the space leaves it clear
}

}  // namespace
