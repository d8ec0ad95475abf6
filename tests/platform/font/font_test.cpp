// Fonts through fontconfig and FreeType with the IPAGothic face: the height
// rule and metrics, advances of Japanese text and digits, the glyph bitmap
// formats, one character drawn into 1- and 8-bit pixels within a clip, and
// the vertical form's quarter turn.
#include "platform/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/fault_testing.h"
#include "platform/text.h"

namespace {

using namespace platform::gdi;

std::unique_ptr<Font> MakeFont(const char* face, int height, int weight = 400) {
  FontRequest r;
  r.face = face;
  r.height = height;
  r.weight = weight;
  r.charset = kShiftJisCharset;
  return std::unique_ptr<Font>(Font::create(r));
}

// Shift-JIS codes (lead x 256 + trail) of a string.
std::vector<uint32_t> Codes(const char* sjis) {
  std::vector<uint32_t> codes;
  for (size_t i = 0; sjis[i] != '\0';) {
    auto c = static_cast<unsigned char>(sjis[i]);
    if (platform::text::isSjisLeadByte(c) && sjis[i + 1] != '\0') {
      codes.push_back(c * 256u + static_cast<unsigned char>(sjis[i + 1]));
      i += 2;
    } else {
      codes.push_back(c);
      i += 1;
    }
  }
  return codes;
}

uint32_t Code(const char* sjis) { return Codes(sjis).at(0); }

// An 8-bit pixel block with a view on it.
struct Pixels {
  Pixels(int w, int h, uint8_t fill) : width(w), height(h), bytes(static_cast<size_t>(w * h), fill) {}
  TextTarget View() { return TextTarget{bytes.data(), width, width, height, 8}; }
  uint8_t At(int x, int y) const { return bytes[static_cast<size_t>(y * width + x)]; }
  int width, height;
  std::vector<uint8_t> bytes;
};

TEST(FontTest, DefaultFaceKeepsThePositiveHeightAsCellAndMeasuresItsWidestAdvance) {
  auto regular = MakeFont(nullptr, 16);
  ASSERT_NE(regular, nullptr);
  EXPECT_STREQ(regular->familyName(), "IPAGothic");
  EXPECT_EQ(regular->metrics().height, 16);
  EXPECT_EQ(regular->metrics().ascent, 13);
  EXPECT_EQ(regular->metrics().maxCharWidth, 15);  // the full-width em of 15 pixels
  EXPECT_FALSE(regular->vertical());

  // Weight 600 on the regular face is made bold: one pixel wider.
  auto bold = MakeFont("IPAGothic", 16, 600);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->metrics().height, 16);
  EXPECT_EQ(bold->metrics().maxCharWidth, 16);

  // A negative height is the em height; the cell grows by the face's descent.
  auto em = MakeFont("IPAGothic", -15);
  ASSERT_NE(em, nullptr);
  EXPECT_EQ(em->metrics().ascent, 13);
  EXPECT_EQ(em->metrics().height, 16);

  for (int height : {1, 7, 33, 100}) {
    auto f = MakeFont("IPAGothic", height);
    ASSERT_NE(f, nullptr) << height;
    EXPECT_EQ(f->metrics().height, height);
    EXPECT_LE(f->metrics().ascent, height);
  }
}

TEST(FontTest, JapaneseTextAndDigitsAdvanceByTheirWidths) {
  auto regular = MakeFont("IPAGothic", 16);
  auto bold = MakeFont("IPAGothic", 16, 600);
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(bold, nullptr);
  const std::vector<uint32_t> text = Codes("左クリックでメニューに戻ります");
  ASSERT_EQ(text.size(), 15u);
  for (uint32_t code : text) {
    int w = 0, h = 0;
    regular->charExtent(code, CodeKind::ShiftJis, &w, &h);
    EXPECT_EQ(w, 15) << std::hex << code;
    EXPECT_EQ(h, 16);
    bold->charExtent(code, CodeKind::ShiftJis, &w, &h);
    EXPECT_EQ(w, 16) << std::hex << code;
  }
  for (uint32_t code : Codes("0123456789")) {
    int w = 0;
    regular->charExtent(code, CodeKind::ShiftJis, &w, nullptr);
    EXPECT_EQ(w, 8);
    bold->charExtent(code, CodeKind::ShiftJis, &w, nullptr);
    EXPECT_EQ(w, 9);
  }
  // The same characters as UTF-16 units.
  int w = 0;
  regular->charExtent(0x5DE6, CodeKind::Utf16, &w, nullptr);  // 左
  EXPECT_EQ(w, 15);
  regular->charExtent('7', CodeKind::Utf16, &w, nullptr);
  EXPECT_EQ(w, 8);
}

TEST(FontTest, GlyphBitmapsComeInPaddedMonoAndGreyRows) {
  auto font = MakeFont("IPAGothic", 16);
  ASSERT_NE(font, nullptr);
  for (uint32_t code : Codes("左1")) {
    GlyphMetrics mono;
    const int64_t monoSize = font->glyphBitmap(code, CodeKind::ShiftJis, GlyphFormat::Mono, &mono, nullptr, 0);
    ASSERT_GT(monoSize, 0);
    EXPECT_EQ(monoSize, (mono.blackBoxWidth + 31) / 32 * 4 * mono.blackBoxHeight);
    std::vector<uint8_t> bits(static_cast<size_t>(monoSize), 0xAA);
    ASSERT_EQ(font->glyphBitmap(code, CodeKind::ShiftJis, GlyphFormat::Mono, &mono, bits.data(), bits.size()),
              monoSize);
    // Every edge of the black box holds ink; padding bits are clear.
    const int stride = (mono.blackBoxWidth + 31) / 32 * 4;
    auto bit = [&](int x, int y) { return (bits[static_cast<size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1; };
    int top = 0, bottom = 0, left = 0, right = 0, padding = 0;
    for (int x = 0; x < mono.blackBoxWidth; ++x) top += bit(x, 0), bottom += bit(x, mono.blackBoxHeight - 1);
    for (int y = 0; y < mono.blackBoxHeight; ++y) {
      left += bit(0, y);
      right += bit(mono.blackBoxWidth - 1, y);
      for (int x = mono.blackBoxWidth; x < stride * 8; ++x) padding += bit(x, y);
    }
    EXPECT_GT(top * bottom * left * right, 0);
    EXPECT_EQ(padding, 0);
    EXPECT_LE(mono.originY, 13);
    EXPECT_LE(mono.originX + mono.blackBoxWidth, mono.cellIncX + 1);

    GlyphMetrics grey;
    const int64_t greySize = font->glyphBitmap(code, CodeKind::ShiftJis, GlyphFormat::Gray17, &grey, nullptr, 0);
    EXPECT_EQ(greySize, (grey.blackBoxWidth + 3) / 4 * 4 * grey.blackBoxHeight);
    std::vector<uint8_t> levels(static_cast<size_t>(greySize));
    ASSERT_EQ(font->glyphBitmap(code, CodeKind::ShiftJis, GlyphFormat::Gray17, &grey, levels.data(), levels.size()),
              greySize);
    uint8_t highest = 0;
    for (uint8_t v : levels) highest = std::max(highest, v);
    EXPECT_GE(highest, 8);
    EXPECT_LE(highest, 16);
    EXPECT_EQ(grey.cellIncX, mono.cellIncX);

    // A buffer that is too small is refused.
    EXPECT_EQ(font->glyphBitmap(code, CodeKind::ShiftJis, GlyphFormat::Gray17, &grey, levels.data(), 1), -1);
  }

  // Spaces are blank: size 0, a 1 x 1 black box, and their advance.
  for (const char* blank : {" ", "\x81\x40"}) {
    GlyphMetrics m;
    EXPECT_EQ(font->glyphBitmap(Code(blank), CodeKind::ShiftJis, GlyphFormat::Mono, &m, nullptr, 0), 0);
    EXPECT_EQ(m.blackBoxWidth, 1);
    EXPECT_EQ(m.blackBoxHeight, 1);
    EXPECT_EQ(m.cellIncX, blank[0] == ' ' ? 8 : 15);
  }

  platform::fault::inject("gdi.glyphOutline", platform::fault::Mode::Once);
  EXPECT_EQ(font->glyphBitmap(Code("左"), CodeKind::ShiftJis, GlyphFormat::Mono, nullptr, nullptr, 0), -1);
  platform::fault::clearAll();
}

TEST(FontTest, DrawCharPaintsItsExtentAndTheMonoGlyphWithinTheClip) {
  auto font = MakeFont("IPAGothic", 16);
  ASSERT_NE(font, nullptr);
  const uint32_t code = Code("戻");
  GlyphMetrics m;
  std::vector<uint8_t> bits(256);
  ASSERT_GT(font->glyphBitmap(code, CodeKind::ShiftJis, GlyphFormat::Mono, &m, bits.data(), bits.size()), 0);
  const int stride = (m.blackBoxWidth + 31) / 32 * 4;
  auto glyph = [&](int x, int y) {  // the glyph at (x, y) of its cell
    int bx = x - m.originX, by = y - (13 - m.originY);
    if (bx < 0 || by < 0 || bx >= m.blackBoxWidth || by >= m.blackBoxHeight) return false;
    return ((bits[static_cast<size_t>(by * stride + bx / 8)] >> (7 - bx % 8)) & 1) != 0;
  };

  // Into 8-bit pixels at (3, 2), clipped to (5, 2)-(14, 20): the extent is
  // 15 x 16, so columns 3-4 and 14-17 and rows 0-1 keep their 7.
  Pixels px(24, 20, 7);
  ASSERT_TRUE(font->drawChar(px.View(), 3, 2, code, CodeKind::ShiftJis, 255, 0, true, platform::Rect{5, 0, 14, 20}));
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 24; ++x) {
      uint8_t expected = 7;
      if (x >= 5 && x < 14 && y >= 2 && y < 18) expected = glyph(x - 3, y - 2) ? 255 : 0;
      ASSERT_EQ(px.At(x, y), expected) << x << "," << y;
    }
  }

  // Transparent into 1-bit pixels, partly outside them: only ink bits change.
  std::vector<uint8_t> mono(4 * 10, 0);
  TextTarget v;
  v.top = mono.data();
  v.width = 32;
  v.height = 10;
  v.pitch = 4;
  v.bitCount = 1;
  ASSERT_TRUE(font->drawChar(v, 9, -4, code, CodeKind::ShiftJis, 1, 0, false, platform::Rect{0, 0, 32, 10}));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool set = (mono[static_cast<size_t>(y * 4 + x / 8)] >> (7 - x % 8)) & 1;
      ASSERT_EQ(set, x >= 9 && glyph(x - 9, y + 4)) << x << "," << y;
    }
  }

  v.bitCount = 16;
  EXPECT_FALSE(font->drawChar(v, 0, 0, code, CodeKind::ShiftJis, 1, 0, false, platform::Rect{0, 0, 32, 10}));
}

TEST(FontTest, VerticalFormTurnsFullWidthCharactersOnly) {
  auto upright = MakeFont("IPAGothic", 16);
  auto turned = MakeFont("@IPAGothic", 16);
  ASSERT_NE(upright, nullptr);
  ASSERT_NE(turned, nullptr);
  EXPECT_TRUE(turned->vertical());
  EXPECT_EQ(turned->metrics().maxCharWidth, 15);

  auto draw = [](const Font& f, uint32_t code) {
    Pixels px(16, 16, 0);
    f.drawChar(px.View(), 0, 0, code, CodeKind::ShiftJis, 255, 0, true, platform::Rect{0, 0, 16, 16});
    return px;
  };
  // The vertical form's "左", turned back a quarter turn clockwise, is the
  // upright glyph (whose em square is the cell's top 15 rows).
  const uint32_t left = Code("左");
  int w = 0, h = 0;
  turned->charExtent(left, CodeKind::ShiftJis, &w, &h);
  EXPECT_EQ(w, 15);
  EXPECT_EQ(h, 16);
  Pixels a = draw(*upright, left);
  Pixels b = draw(*turned, left);
  int ink = 0;
  for (int j = 0; j < 15; ++j) {
    for (int i = 0; i < 16; ++i) {
      // Clockwise: column i, row j of the result is row 15 - i, column j of b.
      uint8_t back = b.At(j, 15 - i);
      ASSERT_EQ(back, i < 15 ? a.At(i, j) : 0) << i << "," << j;
      ink += back != 0;
    }
  }
  EXPECT_GT(ink, 20);

  // Half-width characters are not turned.
  Pixels c = draw(*upright, '7');
  Pixels d = draw(*turned, '7');
  EXPECT_EQ(c.bytes, d.bytes);
}

TEST(FontTest, CreationFailsOnlyForTheFaultAndHeightsTooLarge) {
  // An unknown face still gives a face, as does an overlong name.
  EXPECT_NE(MakeFont("NoSuchFaceAnywhere", 16), nullptr);
  std::string longName(1000, 'x');
  EXPECT_NE(MakeFont(longName.c_str(), 16), nullptr);
  EXPECT_NE(MakeFont(nullptr, 0), nullptr);

  EXPECT_EQ(MakeFont(nullptr, kMaxFontHeight + 1), nullptr);
  EXPECT_EQ(MakeFont(nullptr, -kMaxFontHeight - 1), nullptr);
  platform::fault::inject("gdi.createFont", platform::fault::Mode::Once);
  EXPECT_EQ(MakeFont(nullptr, 16), nullptr);
  EXPECT_NE(MakeFont(nullptr, 16), nullptr);
}

}  // namespace
