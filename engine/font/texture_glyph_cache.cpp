// The texture side of the glyph cache: its layout, the 16-bit cache graph and
// glyph images, and each glyph built from the font's glyph bitmaps into the
// glyph image (white, with the coverage in alpha; an edged font's edge in the
// right half) and copied into its cell of the cache graph.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/app_log.h"
#include "engine/font/font.h"
#include "engine/font/glyph_cache.h"
#include "engine/font/glyph_source.h"
#include "engine/graphics/d3d_services.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graphics_manager.h"

namespace {

constexpr int kStartSide = 512;
constexpr int kMinSlots = 10;
constexpr int kMaxSide = 1 << 20;  // far beyond any texture a device takes
constexpr int kTexelBytes = 2;     // both glyph formats are 16-bit

int IntegerSquareRoot(int n) {
  int64_t r = 0;
  while ((r + 1) * (r + 1) <= n) ++r;
  return static_cast<int>(r);
}

// The texel of a grey level (0 to 16): white, with alpha level g - 1 out of
// the format's alpha bits (none for 0).
uint16_t LevelTexel(const PixelFormat& format, int g) {
  const uint32_t white = format.redMask | format.greenMask | format.blueMask;
  const int alpha = g > 0 ? ((std::min(g, GlyphBitmap::kFullLevel) << format.alphaWidth) >> 4) - 1 : 0;
  if (alpha <= 0) return static_cast<uint16_t>(white);
  return static_cast<uint16_t>(white | ((static_cast<uint32_t>(alpha) << format.alphaShift) & format.alphaMask));
}

uint16_t OpaqueWhite(const PixelFormat& format) {
  return static_cast<uint16_t>(format.redMask | format.greenMask | format.blueMask | format.alphaMask);
}

// One half (0 body, 1 edge) of a glyph image, a cell square, that writes only
// inside itself.
class GlyphHalf {
 public:
  GlyphHalf(GraphImage* image, int half, int cell) : image_(image), left_(half * cell), cell_(cell) {}
  uint16_t* at(int x, int y) const {
    if (x < 0 || y < 0 || x >= cell_ || y >= cell_ || y >= image_->height) return nullptr;
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(image_->pixels) +
                                       static_cast<ptrdiff_t>(y) * image_->pitch +
                                       static_cast<ptrdiff_t>(left_ + x) * kTexelBytes);
  }
  void put(int x, int y, uint16_t texel) const {
    if (uint16_t* p = at(x, y); p != nullptr) *p = texel;
  }

 private:
  GraphImage* image_;
  int left_;
  int cell_;
};

void ClearImage(GraphImage* image) {
  if (image->pixels != nullptr) {
    std::memset(image->pixels, 0, static_cast<size_t>(image->pitch) * static_cast<size_t>(image->height));
  }
}

// A glyph without edge: every black-box pixel white, its level in alpha.
void PlacePlainGlyph(const FontRecord* f, const GlyphBitmap& glyph, const platform::gdi::GlyphMetrics& m,
                     GraphImage* work) {
  const PixelFormat& format = f->glyphImage.format;
  const GlyphHalf body(work, 0, f->cell);
  const int ox = m.originX;
  const int oy = f->ascent - m.originY;
  for (int by = 0; by < glyph.height(); ++by) {
    for (int bx = 0; bx < glyph.width(); ++bx) body.put(ox + bx, oy + by, LevelTexel(format, glyph.level(bx, by)));
  }
}

// A glyph with edge: the body in the left half, one pixel one row and one
// column in; around it in the right half the edge, each pixel covered as far
// as its covered neighbours cover it together.
void PlaceEdgedGlyph(const FontRecord* f, const GlyphBitmap& glyph, const platform::gdi::GlyphMetrics& m,
                     GraphImage* work, bool mono) {
  const PixelFormat& format = f->glyphImage.format;
  const GlyphHalf body(work, 0, f->cell);
  const GlyphHalf edge(work, 1, f->cell);
  const int ox = m.originX + 1;
  const int oy = std::max(f->ascent + 1 - m.originY, 1);
  const int around[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  if (mono) {
    const uint16_t white = OpaqueWhite(format);
    for (int by = 0; by < glyph.height(); ++by) {
      for (int bx = 0; bx < glyph.width(); ++bx) {
        if (glyph.level(bx, by) == 0) continue;
        body.put(ox + bx, oy + by, white);
        for (const auto& d : around) edge.put(ox + bx + d[0], oy + by + d[1], white);
      }
    }
    return;
  }
  // Levels of the box and its one-pixel ring, then texels.
  const int w = glyph.width() + 2;
  const int h = glyph.height() + 2;
  std::vector<uint8_t> edgeLevels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int by = 0; by < glyph.height(); ++by) {
    for (int bx = 0; bx < glyph.width(); ++bx) {
      const int g = glyph.level(bx, by);
      if (g == 0) continue;
      for (const auto& d : around) {
        uint8_t& c = edgeLevels[static_cast<size_t>(by + 1 + d[1]) * static_cast<size_t>(w) +
                                static_cast<size_t>(bx + 1 + d[0])];
        c = static_cast<uint8_t>((256 - (GlyphBitmap::kFullLevel - c) * (GlyphBitmap::kFullLevel - g)) >> 4);
      }
    }
  }
  for (int ry = 0; ry < h; ++ry) {
    for (int rx = 0; rx < w; ++rx) {
      const int x = ox + rx - 1;
      const int y = oy + ry - 1;
      body.put(x, y, LevelTexel(format, glyph.level(rx - 1, ry - 1)));
      edge.put(
          x, y,
          LevelTexel(format, edgeLevels[static_cast<size_t>(ry) * static_cast<size_t>(w) + static_cast<size_t>(rx)]));
    }
  }
}

}  // namespace

TextureCacheGeometry ComputeTextureCacheGeometry(int cell, int slotSetting) {
  const int64_t c = std::max(cell, 1);
  int64_t width = kStartSide;
  int64_t height = kStartSide;
  int64_t slots = 0;
  if (slotSetting <= 0) {
    slots = (width / c) * (height / c);
    while (slots < kMinSlots && width < kMaxSide) {
      if (width <= height) {
        width *= 2;
      } else {
        height *= 2;
      }
      slots = (width / c) * (height / c);
    }
  } else {
    const int64_t side = (IntegerSquareRoot(slotSetting) + 1) * c;
    width = 8;
    while (width < side && width < kMaxSide) width *= 2;
    height = width;
    slots = (width / c) * (width / c);
  }
  TextureCacheGeometry g{};
  g.slots = static_cast<int>(std::min<int64_t>(slots, kFontCacheSlotMax));
  g.width = static_cast<int>(width);
  g.height = static_cast<int>(height);
  g.cellsPerColumn = static_cast<int>(height / c);
  return g;
}

int SetUpTextureFontCache(FontRecord* f, int handle) {
  const TextureCacheGeometry geo = ComputeTextureCacheGeometry(f->cell, GraphicsManager().fontCacheEntryCount);
  f->slotCount = geo.slots;
  f->cacheWidth = geo.width;
  f->cacheHeight = geo.height;
  f->cellsPerColumn = geo.cellsPerColumn;
  f->cacheGraphLost = 1;
  if (EnsureFontCacheSurfaces(handle) != 0) {
    WriteAppLog("テクスチャ文字キャッシュの作成に失敗しました\n");
    f->textureCache = 0;
    f->cacheGraphLost = 0;
    return 1;
  }

  const bool antialiased = IsAntialiased(f);
  const PixelFormat* format = GetTexPixelFormatByFlags(antialiased ? 1 : 0, antialiased ? 0 : 1, 0, 0);
  GraphImage& image = f->glyphImage;
  if (format != nullptr && format->bytesPerPixel == kTexelBytes) {
    image.format = *format;
    image.width = f->cell * (IsEdged(f) ? 2 : 1);
    image.height = f->cell;
    image.pitch = image.width * kTexelBytes;
    image.pixels = std::calloc(static_cast<size_t>(image.height), static_cast<size_t>(image.pitch));
  }
  if (image.pixels == nullptr) return WriteAppLog("文字キャッシュ処理用メモリの確保に失敗しました\n");
  if (f->vertical != 0) {
    f->verticalImage = image;
    f->verticalImage.pixels = std::calloc(static_cast<size_t>(image.height), static_cast<size_t>(image.pitch));
    if (f->verticalImage.pixels == nullptr) {
      return WriteAppLog("文字キャッシュ処理作業用メモリの確保に失敗しました\n");
    }
  }
  return 0;
}

void BuildTextureGlyph(FontRecord* f, FontCacheEntry* entry, uint32_t code, platform::Surface* locked) {
  const bool edged = IsEdged(f);
  const int extra = edged ? 2 : 0;
  const bool mono = !IsAntialiased(f);
  ClearImage(&f->glyphImage);
  if (f->vertical != 0) ClearImage(&f->verticalImage);
  auto place = [&](const GlyphBitmap& glyph, const platform::gdi::GlyphMetrics& m) {
    GraphImage* work = f->vertical != 0 ? &f->verticalImage : &f->glyphImage;
    if (edged) {
      PlaceEdgedGlyph(f, glyph, m, work, mono);
    } else {
      PlacePlainGlyph(f, glyph, m, work);
    }
    if (f->vertical == 0) return;
    // The rows the font's height takes, turned into columns from the right.
    const int rows = std::min(f->cell, f->fontHeight + extra);
    for (int half = 0; half < (edged ? 2 : 1); ++half) {
      const ptrdiff_t offset = static_cast<ptrdiff_t>(half) * f->cell * kTexelBytes;
      TurnQuarterClockwise(static_cast<const uint8_t*>(f->verticalImage.pixels) + offset, f->verticalImage.pitch,
                           static_cast<uint8_t*>(f->glyphImage.pixels) + offset, f->glyphImage.pitch, f->cell, rows,
                           kTexelBytes);
    }
  };
  const platform::gdi::GlyphFormat format =
      mono ? platform::gdi::GlyphFormat::Mono : platform::gdi::GlyphFormat::Gray17;
  if (!BuildCellGlyph(f, entry, code, format, locked, place) && edged) {
    // The cleared image goes into the cell; an edged font's space is as
    // high as its size with the edge.
    entry->height = std::clamp(f->size - extra, 0, std::max(f->cell - extra, 0));
  }
}

void RenderTextureGlyph(FontRecord* f, FontCacheEntry* entry, uint32_t code, int cellX, int cellY,
                        platform::Surface* locked) {
  BuildTextureGlyph(f, entry, code, locked);
  const int extra = IsEdged(f) ? 2 : 0;
  const Rect body{0, 0, entry->width + extra, entry->height + extra};
  TransferImagePartToGraph(nullptr, nullptr, nullptr, nullptr, 0, &f->glyphImage, nullptr, &body, cellX, cellY,
                           f->cacheGraph, 0);
  if (extra != 0) {
    const Rect edge{f->cell, 0, f->cell + body.right, body.bottom};
    TransferImagePartToGraph(nullptr, nullptr, nullptr, nullptr, 0, &f->glyphImage, nullptr, &edge,
                             cellX + f->cacheWidth, cellY, f->cacheGraph, 0);
  }
}
