// A glyph source with glyphs drawn by hand, for pixel-exact tests of the
// glyph cache and the string drawer, and a font record built over it.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/font/font_record.h"
#include "engine/font/glyph_cache.h"
#include "engine/font/glyph_source.h"
#include "engine/graphics/graphics_manager.h"

namespace fonttest {

// A glyph given as rows of characters: '.' is level 0, '1'-'9' those
// levels, 'a'-'g' 10 to 16 and '#' 16.  `left` is the first column's
// distance right of the pen, `top` the first row's height above the baseline.
struct FakeGlyph {
  int left = 0;
  int top = 0;
  int advance = 0;
  std::vector<std::string> rows;

  int width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
  int height() const { return static_cast<int>(rows.size()); }
  int level(int x, int y) const {
    char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
    if (c == '#') return 16;
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'g') return c - 'a' + 10;
    return 0;
  }
  bool blank() const {
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x)
        if (level(x, y) != 0) return false;
    return true;
  }
};

class FakeGlyphSource : public GlyphSource {
 public:
  FakeGlyphSource(int height, int ascent, int maxCharWidth) {
    metrics_.height = height;
    metrics_.ascent = ascent;
    metrics_.maxCharWidth = maxCharWidth;
  }

  // Glyphs by the code the source is asked for (Shift-JIS lead x 256 +
  // trail, or the UTF-16 unit); other codes get `fallback`.
  std::map<uint32_t, FakeGlyph> glyphs;
  FakeGlyph fallback{0, 0, 4, {"##", "##"}};
  mutable std::map<uint32_t, int> renders;  // glyphs drawn or fetched with a buffer

  const FakeGlyph& glyph(uint32_t code) const {
    auto it = glyphs.find(code);
    return it == glyphs.end() ? fallback : it->second;
  }

  platform::gdi::FontMetrics metrics() const override { return metrics_; }
  void charExtent(uint32_t code, platform::gdi::CodeKind, int* width, int* height) const override {
    *width = glyph(code).advance;
    *height = metrics_.height;
  }
  bool drawChar(const platform::gdi::TextTarget& t, int x, int y, uint32_t code, platform::gdi::CodeKind, uint8_t ink,
                uint8_t background, bool opaque, const platform::Rect& clip) const override {
    ++renders[code];
    const FakeGlyph& g = glyph(code);
    auto put = [&](int px, int py, uint8_t v) {
      if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) return;
      if (px < 0 || py < 0 || px >= t.width || py >= t.height) return;
      uint8_t* row = t.top + static_cast<ptrdiff_t>(py) * t.pitch;
      if (t.bitCount == 8) {
        row[px] = v;
      } else if (v != 0) {
        row[px >> 3] = static_cast<uint8_t>(row[px >> 3] | (0x80 >> (px & 7)));
      } else {
        row[px >> 3] = static_cast<uint8_t>(row[px >> 3] & ~(0x80 >> (px & 7)));
      }
    };
    if (opaque) {
      for (int py = y; py < y + metrics_.height; ++py)
        for (int px = x; px < x + g.advance; ++px) put(px, py, background);
    }
    for (int j = 0; j < g.height(); ++j)
      for (int i = 0; i < g.width(); ++i)
        if (g.level(i, j) != 0) put(x + g.left + i, y + metrics_.ascent - g.top + j, ink);
    return true;
  }
  int64_t glyphBitmap(uint32_t code, platform::gdi::CodeKind, platform::gdi::GlyphFormat format,
                      platform::gdi::GlyphMetrics* m, void* buffer, size_t size) const override {
    const FakeGlyph& g = glyph(code);
    platform::gdi::GlyphMetrics out;
    out.cellIncX = g.advance;
    if (!g.blank()) {
      out.blackBoxWidth = g.width();
      out.blackBoxHeight = g.height();
      out.originX = g.left;
      out.originY = g.top;
    }
    if (m != nullptr) *m = out;
    if (g.blank()) return 0;
    const bool mono = format == platform::gdi::GlyphFormat::Mono;
    const int stride = mono ? (g.width() + 31) / 32 * 4 : (g.width() + 3) / 4 * 4;
    const int64_t bytes = int64_t{stride} * g.height();
    if (buffer == nullptr) return bytes;
    if (size < static_cast<size_t>(bytes)) return -1;
    ++renders[code];
    auto* b = static_cast<uint8_t*>(buffer);
    std::memset(b, 0, static_cast<size_t>(bytes));
    for (int j = 0; j < g.height(); ++j) {
      for (int i = 0; i < g.width(); ++i) {
        if (mono) {
          if (g.level(i, j) != 0)
            b[j * stride + i / 8] = static_cast<uint8_t>(b[j * stride + i / 8] | (0x80 >> (i % 8)));
        } else {
          b[j * stride + i] = static_cast<uint8_t>(g.level(i, j));
        }
      }
    }
    return bytes;
  }

 private:
  platform::gdi::FontMetrics metrics_;
};

// A font record over a fake source with its DIB cache made (the record owns
// the source); `slotSetting` 0 lets the cell choose the slot count.
class FakeFont {
 public:
  FakeFont(FakeGlyphSource* source, int fontType, int vertical = 0, int charsetIndex = 1, int slotSetting = 0,
           int size = 16) {
    f = static_cast<FontRecord*>(std::calloc(1, sizeof(FontRecord)));
    f->font = source;
    f->fontType = fontType;
    f->vertical = vertical;
    f->charsetIndex = charsetIndex;
    f->size = size;
    const platform::gdi::FontMetrics m = source->metrics();
    f->ascent = m.ascent;
    f->fontHeight = m.height;
    f->cell = FontCellSize(m, fontType);
    const int saved = GraphicsManager().fontCacheEntryCount;
    GraphicsManager().fontCacheEntryCount = slotSetting;
    ok = SetUpDibFontCache(f) == 0;
    GraphicsManager().fontCacheEntryCount = saved;
    ClearFontCacheRecord(f);
  }
  ~FakeFont() {
    ReleaseDibFontCache(f);
    delete f->font;
    std::free(f);
  }
  FakeFont(const FakeFont&) = delete;
  FakeFont& operator=(const FakeFont&) = delete;

  FakeGlyphSource& source() const { return *static_cast<FakeGlyphSource*>(f->font); }
  // A byte of the cache (1-byte and 2-byte cells), or a bit of a 1-bit cache.
  int Byte(int x, int y, int byteInPixel = 0) const {
    const int bpp = (f->fontType & 3) == 3 ? 2 : 1;
    return f->cachePixels[y * f->cachePitch + x * bpp + byteInPixel];
  }
  int Bit(int x, int y) const { return (f->cachePixels[y * f->cachePitch + x / 8] >> (7 - x % 8)) & 1; }
  // The entry of a cached code (cache index code), or null.
  FontCacheEntry* Entry(uint32_t code) const { return f->index[code].cached ? f->index[code].entry : nullptr; }

  FontRecord* f = nullptr;
  bool ok = false;
};

}  // namespace fonttest
