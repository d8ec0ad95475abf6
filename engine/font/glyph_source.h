// Where a font's glyphs come from: the platform's fonts, or, in tests, a
// hand-drawn source.  A font record keeps one source for its life; the glyph
// cache asks it for metrics, extents, glyph bitmaps and characters drawn
// into the cache's pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/font.h"

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  virtual platform::gdi::FontMetrics metrics() const = 0;
  virtual void charExtent(uint32_t code, platform::gdi::CodeKind kind, int* width, int* height) const = 0;
  virtual bool drawChar(const platform::gdi::TextTarget& target, int x, int y, uint32_t code,
                        platform::gdi::CodeKind kind, uint8_t ink, uint8_t background, bool opaque,
                        const platform::Rect& clip) const = 0;
  virtual int64_t glyphBitmap(uint32_t code, platform::gdi::CodeKind kind, platform::gdi::GlyphFormat format,
                              platform::gdi::GlyphMetrics* metrics, void* buffer, size_t bufferSize) const = 0;
};

// A platform font for the request as a source; null when the font cannot be
// made.
GlyphSource* CreateGlyphSource(const platform::gdi::FontRequest& request);
