// Text through the platform font module (see text_painter.h).
#include "text_painter.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace gamedata {

namespace {

// Turns UTF-8 labels into glyph bitmaps and blends them onto a canvas pixel by pixel. The
// constructor opens the face once; measure() and draw() step through the same decoded units, and
// drawCentred() uses the measured width to find where draw() has to start. Without a face, sizes
// are 0 and nothing is drawn.
constexpr int kBoldWeight = 700;
constexpr int kFullLevel = 16;

// UTF-16 units of a UTF-8 text (the labels use only the basic plane).
std::vector<uint32_t> Utf16Units(const std::string& utf8) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    uint32_t code = lead;
    size_t extra = 0;
    // The lead byte tells how many bytes follow: E7 A7 92 (秒) becomes 7, then 0x1E7, then 0x79D2.
    // If the text ends early, the loop's bound check stops the reading at its end.
    if (lead >= 0xE0) {
      code = lead & 0x0F;
      extra = 2;
    } else if (lead >= 0xC0) {
      code = lead & 0x1F;
      extra = 1;
    }
    for (size_t k = 1; k <= extra && i + k < utf8.size(); ++k) {
      code = (code << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    }
    out.push_back(code);
    i += extra + 1;
  }
  return out;
}

}  // namespace

TextPainter::TextPainter(int cellHeight, bool bold) {
  platform::gdi::FontRequest request;
  request.face = "IPAGothic";
  request.height = cellHeight;
  request.weight = bold ? kBoldWeight : 0;
  request.charset = platform::gdi::kShiftJisCharset;
  font_.reset(platform::gdi::Font::create(request));
}

TextPainter::~TextPainter() = default;

int TextPainter::cellHeight() const { return font_ ? font_->metrics().height : 0; }

int TextPainter::measure(const std::string& utf8) const {
  int width = 0;
  if (!font_) return 0;
  for (uint32_t code : Utf16Units(utf8)) {
    int w = 0, h = 0;
    font_->charExtent(code, platform::gdi::CodeKind::Utf16, &w, &h);
    width += w;
  }
  return width;
}

void TextPainter::draw(Canvas* canvas, double x, double y, const std::string& utf8, const Color& color,
                       double opacity) const {
  if (!font_) return;
  const int left = static_cast<int>(std::lround(x));
  const int baseline = static_cast<int>(std::lround(y)) + font_->metrics().ascent;
  int pen = left;
  std::vector<uint8_t> levels;
  for (uint32_t code : Utf16Units(utf8)) {
    platform::gdi::GlyphMetrics m;
    const auto kind = platform::gdi::CodeKind::Utf16;
    const auto format = platform::gdi::GlyphFormat::Gray17;
    // The first call, without a buffer, only asks for the size. A glyph without pixels, such as a
    // space, skips the blending but still moves the pen.
    const int64_t size = font_->glyphBitmap(code, kind, format, &m, nullptr, 0);
    if (size > 0) {
      levels.assign(static_cast<size_t>(size), 0);
      font_->glyphBitmap(code, kind, format, &m, levels.data(), levels.size());
      // Rows are padded to a multiple of four bytes: a width of 13 takes 16.
      const int stride = (m.blackBoxWidth + 3) / 4 * 4;
      for (int j = 0; j < m.blackBoxHeight; ++j) {
        for (int i = 0; i < m.blackBoxWidth; ++i) {
          const int level = levels[static_cast<size_t>(j) * static_cast<size_t>(stride) + static_cast<size_t>(i)];
          if (level == 0) continue;
          // originY counts upwards from the baseline, hence the minus. Level 8 of 16 at opacity
          // 0.5 blends at 0.25.
          canvas->blend(pen + m.originX + i, baseline - m.originY + j, color,
                        opacity * level / static_cast<double>(kFullLevel));
        }
      }
    }
    pen += m.cellIncX;
  }
}

void TextPainter::drawCentred(Canvas* canvas, double cx, double cy, const std::string& utf8, const Color& color,
                              double opacity) const {
  draw(canvas, cx - measure(utf8) / 2.0, cy - cellHeight() / 2.0, utf8, color, opacity);
}

}  // namespace gamedata
