// The platform's fonts as glyph sources.
#include "engine/font/glyph_source.h"

#include <memory>

namespace {

// Adapts a platform font to the GlyphSource interface. CreateGlyphSource makes the font and wraps
// it, and the wrapper passes metrics, extents, drawing and bitmap requests straight on, with
// arguments and results unchanged.
class PlatformGlyphSource final : public GlyphSource {
 public:
  explicit PlatformGlyphSource(platform::gdi::Font* font) : font_(font) {}

  platform::gdi::FontMetrics metrics() const override { return font_->metrics(); }
  void charExtent(uint32_t code, platform::gdi::CodeKind kind, int* width, int* height) const override {
    font_->charExtent(code, kind, width, height);
  }
  bool drawChar(const platform::gdi::TextTarget& target, int x, int y, uint32_t code, platform::gdi::CodeKind kind,
                uint8_t ink, uint8_t background, bool opaque, const platform::Rect& clip) const override {
    return font_->drawChar(target, x, y, code, kind, ink, background, opaque, clip);
  }
  int64_t glyphBitmap(uint32_t code, platform::gdi::CodeKind kind, platform::gdi::GlyphFormat format,
                      platform::gdi::GlyphMetrics* metrics, void* buffer, size_t bufferSize) const override {
    return font_->glyphBitmap(code, kind, format, metrics, buffer, bufferSize);
  }

 private:
  // Owned by the wrapper and destroyed with it.
  std::unique_ptr<platform::gdi::Font> font_;
};

}  // namespace

GlyphSource* CreateGlyphSource(const platform::gdi::FontRequest& request) {
  platform::gdi::Font* font = platform::gdi::Font::create(request);
  // Null when the platform makes no font, so a wrapper always holds one and its methods need no
  // test. The new source belongs to the caller.
  return font == nullptr ? nullptr : new PlatformGlyphSource(font);
}
