// The glyph cache over a hand-drawn glyph source: the DIB geometry, the ring
// of slots with its index, the batch of missing characters, the four kinds
// of cell pixel by pixel (edge step and grey edge combine included), the
// quarter turn of vertical fonts, and glyphs cut to their cell.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/font/glyph_cache.h"
#include "engine/base/shift_jis.h"
#include "fake_glyph_source.h"

namespace {

using fonttest::FakeFont;
using fonttest::FakeGlyph;
using fonttest::FakeGlyphSource;

// The glyph the cell tests draw: levels 16 and 8 above, 16 below right.
const FakeGlyph kSmall{1, 5, 6, {"#8", ".#"}};

// The cell of slot 0 as a picture: for 1-byte cells '#' 255, '+' 1, a digit
// d the value 16 * d - 1 (for d < 10), other values '?'; `byteInPixel` picks
// the edge byte of 2-byte cells.
std::vector<std::string> CellPicture(const FakeFont& font, int byteInPixel = 0) {
  std::vector<std::string> rows;
  for (int y = 0; y < font.f->cell; ++y) {
    std::string row;
    for (int x = 0; x < font.f->cell; ++x) {
      const int v = font.f->cachePixels == nullptr ? 0 : font.Byte(x, y, byteInPixel);
      if (v == 0)
        row += '.';
      else if (v == 255)
        row += '#';
      else if (v == 1)
        row += '+';
      else if ((v + 1) % 16 == 0 && (v + 1) / 16 < 10)
        row += static_cast<char>('0' + (v + 1) / 16);
      else
        row += '?';
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> BitPicture(const FakeFont& font) {
  std::vector<std::string> rows;
  for (int y = 0; y < font.f->cell; ++y) {
    std::string row;
    for (int x = 0; x < font.f->cell; ++x) row += font.Bit(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

std::vector<uint8_t> Item(uint32_t code) {
  return {static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8), 0};
}

FakeGlyphSource* Source(int height, int ascent, int maxWidth) {
  auto* s = new FakeGlyphSource(height, ascent, maxWidth);
  s->glyphs['A'] = kSmall;
  return s;
}

TEST(GlyphCacheTest, CellSizeAndDibGeometry) {
  struct CellCase {
    int maxWidth, height, fontType, cell;
  };
  for (const CellCase& c : {CellCase{15, 16, 0, 16}, CellCase{15, 16, 1, 18}, CellCase{17, 16, 2, 18},
                            CellCase{9, 12, 3, 14}, CellCase{0, 0, 0, 2}}) {
    platform::gdi::FontMetrics m;
    m.maxCharWidth = c.maxWidth;
    m.height = c.height;
    EXPECT_EQ(FontCellSize(m, c.fontType), c.cell) << c.maxWidth << " " << c.height << " " << c.fontType;
  }

  struct GeometryCase {
    int cell, fontType, vertical, setting;
    DibCacheGeometry expected;  // slots, width, height, cells per column, bits
  };
  const GeometryCase cases[] = {
      {16, 0, 0, 0, {1024, 16, 16384, 1024, 1}},  // 1280 slots cut to the height limit
      {16, 1, 0, 0, {1280, 32, 10240, 640, 8}},   // two columns of 640
      {16, 0, 1, 0, {1280, 32, 10240, 640, 8}},   // vertical plain fonts use bytes
      {18, 2, 0, 0, {1011, 36, 9108, 506, 8}},    // an odd count halves to whole cells
      {16, 3, 0, 0, {1280, 32, 10240, 640, 16}},  {4, 0, 0, 0, {2024, 4, 8096, 2024, 1}},  // at most 2024 slots
      {200, 2, 0, 0, {20, 200, 4000, 20, 8}},                                              // at least 20
      {1000, 3, 0, 0, {20, 2000, 10000, 10, 16}}, {16, 1, 0, 5, {5, 16, 80, 5, 8}},        // the slot-count setting
  };
  for (const GeometryCase& c : cases) {
    const DibCacheGeometry g = ComputeDibCacheGeometry(c.cell, c.fontType, c.vertical, c.setting);
    SCOPED_TRACE(testing::Message() << "cell " << c.cell << " type " << c.fontType << " vertical " << c.vertical);
    EXPECT_EQ(g.slots, c.expected.slots);
    EXPECT_EQ(g.width, c.expected.width);
    EXPECT_EQ(g.height, c.expected.height);
    EXPECT_EQ(g.cellsPerColumn, c.expected.cellsPerColumn);
    EXPECT_EQ(g.bitsPerPixel, c.expected.bitsPerPixel);
    EXPECT_LE(g.slots, g.width / c.cell * g.cellsPerColumn);
  }

  // Slots fill the first column from the top, then the next.
  FakeFont font(Source(14, 11, 13), 1);
  ASSERT_TRUE(font.ok);
  ASSERT_EQ(font.f->cell, 16);
  int x = 0, y = 0;
  FontCellPosition(font.f, 639, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 639 * 16);
  FontCellPosition(font.f, 640, &x, &y);
  EXPECT_EQ(x, 16);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(font.f->slots[font.f->slotCount].slotNumber, -1);
}

TEST(GlyphCacheTest, TheRingReusesSlotsAndTheBatchTakesEachMissingCharacterOnce) {
  FakeFont font(Source(8, 6, 4), 0, 0, 1, 3);
  ASSERT_TRUE(font.ok);
  ASSERT_EQ(font.f->slotCount, 3);
  uint8_t list[kGlyphBatchMax * kCharItemBytes];
  int count = 0, consumed = 0;
  auto walk = [&](const char* s) {
    CacheMissingGlyphsInRecord(font.f, s, static_cast<int>(std::strlen(s)), list, &count, &consumed);
  };
  FakeGlyphSource& src = font.source();

  walk("ABA");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(consumed, 3);
  EXPECT_EQ(std::memcmp(list, "A\0\0B\0\0A\0\0", 9), 0);
  EXPECT_EQ(src.renders['A'], 1);
  EXPECT_EQ(src.renders['B'], 1);
  ASSERT_NE(font.Entry('A'), nullptr);
  EXPECT_EQ(font.Entry('A')->slotNumber, 0);
  EXPECT_EQ(font.Entry('B')->slotNumber, 1);

  walk("CD");  // D takes slot 0 and A loses its entry
  EXPECT_EQ(font.Entry('C')->slotNumber, 2);
  EXPECT_EQ(font.Entry('D')->slotNumber, 0);
  EXPECT_EQ(font.Entry('A'), nullptr);
  walk("A");  // rendered again into the next slot
  EXPECT_EQ(src.renders['A'], 2);
  EXPECT_EQ(font.Entry('A')->slotNumber, 1);
  EXPECT_EQ(font.Entry('B'), nullptr);

  // Five new characters and three slots: only three go in the batch.
  walk("EFGHI");
  EXPECT_EQ(count, 5);
  EXPECT_EQ(src.renders['E'] + src.renders['F'] + src.renders['G'], 3);
  EXPECT_EQ(src.renders['H'] + src.renders['I'], 0);

  // A slot whose character was cached again elsewhere keeps that entry when
  // the ring comes back to it.
  FakeFont twice(Source(8, 6, 4), 0, 0, 1, 3);
  for (uint32_t code : {'X', 'X', 'Y', 'Z'}) RenderGlyphsIntoCache(twice.f, 1, Item(code).data());
  ASSERT_NE(twice.Entry('X'), nullptr);
  EXPECT_EQ(twice.Entry('X')->slotNumber, 1);
  EXPECT_EQ(twice.Entry('Z')->slotNumber, 0);
}

TEST(GlyphCacheTest, CharactersAreWalkedAsShiftJisOrUtf16) {
  for (int b : {0x81, 0x9F, 0xE0, 0xFC}) EXPECT_EQ(IsShiftJisLeadByte(b), 1) << b;
  for (int b : {0x80, 0xA0, 0xDF, 0xFD, 0x20}) EXPECT_EQ(IsShiftJisLeadByte(b), 0) << b;

  FakeFont sjis(Source(8, 6, 4), 0);
  uint8_t list[kGlyphBatchMax * kCharItemBytes];
  int count = 0, consumed = 0;
  // A double-byte character, a single byte, and a lead byte at the end alone.
  const char text[] =
      "\x82\xA0"
      "a\x82";
  CacheMissingGlyphsInRecord(sjis.f, text, 4, list, &count, &consumed);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(consumed, 4);
  EXPECT_EQ(CharItemCode(list), 0xA082u);  // lead + 256 x trail in the cache
  EXPECT_EQ(CharItemCode(list + 6), 0x82u);
  EXPECT_EQ(sjis.source().renders[0x82A0], 1);  // lead x 256 + trail for the source
  EXPECT_EQ(sjis.source().renders[0x82], 1);
  // A length that ends inside a double-byte character still takes it whole.
  CacheMissingGlyphsInRecord(sjis.f, text, 1, list, &count, &consumed);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(consumed, 2);

  FakeFont wide(Source(8, 6, 4), 0, 0, kUtf16CharsetIndex);
  const char16_t units[] = u"左a";
  CacheMissingGlyphsInRecord(wide.f, reinterpret_cast<const char*>(units), 2, list, &count, &consumed);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(CharItemCode(list), 0x5DE6u);
  EXPECT_EQ(wide.source().renders[0x5DE6], 1);

  // At most 256 characters in one walk.
  std::string many(300, 'q');
  CacheMissingGlyphsInRecord(sjis.f, many.c_str(), 300, list, &count, &consumed);
  EXPECT_EQ(count, 256);
  EXPECT_EQ(consumed, 256);
  EXPECT_EQ(sjis.source().renders['q'], 1);
}

TEST(GlyphCacheTest, FourKindsOfCell) {
  const std::vector<uint8_t> itemA = Item('A');
  const uint8_t* a = itemA.data();
  {  // Plain: one bit a pixel, the glyph at the pen.
    FakeFont font(Source(8, 6, 6), 0);
    ASSERT_EQ(font.f->cell, 8);
    FontCacheEntry* e = RenderGlyphsIntoCache(font.f, 1, Item('A').data());
    EXPECT_EQ(e->width, 6);
    EXPECT_EQ(e->height, 8);
    EXPECT_EQ(BitPicture(font), (std::vector<std::string>{"........", ".##.....", "..#.....", "........", "........",
                                                          "........", "........", "........"}));
  }
  {  // Edged: body 255 one pixel in, its four neighbours 1.
    FakeFont font(Source(8, 6, 6), 1);
    ASSERT_EQ(font.f->cell, 10);
    FontCacheEntry* e = RenderGlyphsIntoCache(font.f, 1, Item('A').data());
    EXPECT_EQ(e->width, 8);
    EXPECT_EQ(e->height, 10);
    EXPECT_EQ(CellPicture(font),
              (std::vector<std::string>{"..........", "..++......", ".+##+.....", "..+#+.....", "...+......",
                                        "..........", "..........", "..........", "..........", ".........."}));
  }
  {  // Anti-aliased: coverage 16 g - 1 at the black box's place.
    FakeFont font(Source(8, 6, 6), 2);
    FontCacheEntry* e = RenderGlyphsIntoCache(font.f, 1, a);
    EXPECT_EQ(e->width, 6);
    EXPECT_EQ(e->height, 8);
    EXPECT_EQ(CellPicture(font), (std::vector<std::string>{"........", ".#8.....", "..#.....", "........", "........",
                                                           "........", "........", "........"}));
  }
  {  // Anti-aliased and edged: body bytes, and edge bytes from the largest
     // level of each pixel's covered neighbours where it is not full.
    FakeFont font(Source(8, 6, 6), 3);
    FontCacheEntry* e = RenderGlyphsIntoCache(font.f, 1, a);
    EXPECT_EQ(e->width, 8);
    EXPECT_EQ(e->height, 10);
    EXPECT_EQ(CellPicture(font, 0),
              (std::vector<std::string>{"..........", "..........", "..#8......", "...#......", "..........",
                                        "..........", "..........", "..........", "..........", ".........."}));
    EXPECT_EQ(CellPicture(font, 1),
              (std::vector<std::string>{"..........", "..#8......", ".#.#8.....", "..#.#.....", "...#......",
                                        "..........", "..........", "..........", "..........", ".........."}));
  }
  {  // A black box above the cell starts at row 1.
    FakeGlyphSource* s = Source(8, 6, 6);
    s->glyphs['T'] = FakeGlyph{0, 9, 6, {"#"}};
    FakeFont font(s, 3);
    RenderGlyphsIntoCache(font.f, 1, Item('T').data());
    EXPECT_EQ(font.Byte(1, 1, 0), 255);
    EXPECT_EQ(font.Byte(1, 0, 1), 255);
  }
  {  // Spaces and blank glyphs take their advance and draw nothing.
    FakeGlyphSource* s = Source(8, 6, 6);
    s->glyphs[' '] = FakeGlyph{0, 0, 3, {"."}};
    s->glyphs['b'] = FakeGlyph{0, 0, 5, {"."}};
    FakeFont font(s, 2, 0, 1, 0, 8);
    FontCacheEntry* space = RenderGlyphsIntoCache(font.f, 1, Item(' ').data());
    EXPECT_EQ(space->width, 4);  // half the size
    EXPECT_EQ(space->height, 8);
    FontCacheEntry* blank = RenderGlyphsIntoCache(font.f, 1, Item('b').data());
    EXPECT_EQ(blank->width, 5);
    EXPECT_EQ(blank->blank, 1);
  }
}

TEST(GlyphCacheTest, VerticalFontsTurnTheirGlyphsAQuarterTurnClockwise) {
  // The glyph drawn upright has pixels at (1, 1), (2, 1), (2, 2); turned
  // clockwise in a cell 8 high they land at (6, 1), (6, 2), (5, 2).
  const std::vector<std::string> turned{"........", "......#.", ".....##.", "........",
                                        "........", "........", "........", "........"};
  {
    FakeFont font(Source(8, 6, 6), 0, 1);
    FontCacheEntry* e = RenderGlyphsIntoCache(font.f, 1, Item('A').data());
    EXPECT_EQ(e->width, 8);  // the extent 6 x 8, swapped
    EXPECT_EQ(e->height, 6);
    EXPECT_EQ(CellPicture(font), turned);
  }
  {
    FakeFont font(Source(8, 6, 6), 2, 1);
    FontCacheEntry* e = RenderGlyphsIntoCache(font.f, 1, Item('A').data());
    EXPECT_EQ(e->width, 8);
    EXPECT_EQ(e->height, 6);
    std::vector<std::string> grey = turned;
    grey[2][6] = '8';
    EXPECT_EQ(CellPicture(font), grey);
  }
}

TEST(GlyphCacheTest, GlyphsLargerThanTheCellAreCutToIt) {
  for (int fontType = 0; fontType < 4; ++fontType) {
    for (int vertical = 0; vertical < 2; ++vertical) {
      SCOPED_TRACE(testing::Message() << "type " << fontType << " vertical " << vertical);
      FakeGlyphSource* s = Source(8, 6, 6);
      s->glyphs['W'] = FakeGlyph{-3, 10, 40, std::vector<std::string>(14, std::string(14, '#'))};
      FakeFont font(s, fontType, vertical);
      ASSERT_TRUE(font.ok);
      const int bits = fontType == 0 && vertical == 0 ? 1 : fontType == 3 ? 16 : 8;
      const size_t bytes = static_cast<size_t>(font.f->cachePitch) * static_cast<size_t>(font.f->cacheHeight);
      std::memset(font.f->cachePixels, 0xAB, bytes);
      RenderGlyphsIntoCache(font.f, 1, Item('W').data());
      const int cell = font.f->cell;
      EXPECT_LE(font.Entry('W')->width, cell);
      EXPECT_LE(font.Entry('W')->height, cell);
      int touched = 0;
      for (int y = 0; y < font.f->cacheHeight; ++y) {
        for (int x = 0; x < font.f->cachePitch * 8 / bits; ++x) {
          if (x < cell && y < cell) continue;
          const int bit = y * font.f->cachePitch * 8 + x * bits;
          const uint8_t byte = font.f->cachePixels[bit / 8];
          const int mask = bits == 1 ? 0x80 >> (bit % 8) : 0xFF;
          touched += (byte & mask) != (0xAB & mask);
        }
      }
      EXPECT_EQ(touched, 0);
    }
  }
}

}  // namespace
