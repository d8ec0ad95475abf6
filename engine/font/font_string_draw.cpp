// Cached string drawing and measuring: the run of characters through the
// font's glyph cache, batch by batch, each glyph rectangle clipped and
// written into the locked destination.
#include "engine/font/font_string_draw.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include "engine/font/font.h"
#include "engine/font/glyph_cache.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen_color.h"
#include "engine/base/app_log.h"
#include "engine/system/fatal_error.h"
#include "platform/surface.h"

namespace {

// Picks the cell layout the glyph writer has to read. Mono is only for a font that is neither
// edged, antialiased nor vertical; a plain vertical font shares Edged8 with the edged ones.
GlyphCellKind CellKindOf(const FontRecord* f) {
  const int kind = f->fontType & (kFontTypeEdge | kFontTypeAntialias);
  if (kind == (kFontTypeEdge | kFontTypeAntialias)) return GlyphCellKind::Coverage16;
  if (kind == kFontTypeAntialias) return GlyphCellKind::Coverage8;
  if (kind == 0 && f->vertical == 0) return GlyphCellKind::Mono;
  return GlyphCellKind::Edged8;
}

}  // namespace

// Scales each channel by the matching byte of a 0xRRGGBB colour, rounding down: 200 with a
// modulate byte of 128 gives 25600 / 255 = 100. A byte of 255 leaves the channel as it is.
void ModulateColorChannels(int* red, int* green, int* blue, uint32_t modulate) {
  *red = *red * static_cast<int>((modulate >> 16) & 0xFF) / 255;
  *green = *green * static_cast<int>((modulate >> 8) & 0xFF) / 255;
  *blue = *blue * static_cast<int>(modulate & 0xFF) / 255;
}

namespace {

// The walk shared by both kinds of cache: each character's entry in turn
// (rendered when missing), `paint` (entry, cell x, cell y, pen x, pen y) for
// each that has pixels when `paint` is not null, and the run's advance and
// size.
template <typename Paint>
int WalkStringThroughCache(FontRecord* f, int x, int y, const char* string, int maxLength, int vertical, int* sizeOut,
                           platform::Surface* locked, const Paint* paint) {
  // Null and empty strings return 0 and leave sizeOut unwritten.
  if (string == nullptr) return 0;
  int units = FontStringUnits(string, f->charsetIndex);
  if (units == 0) return 0;
  // The limit counts units, bytes or 16-bit words by character set, not characters. A negative
  // limit means the whole string; 0 gives a run of size 0.
  if (maxLength >= 0 && units >= maxLength) units = maxLength;

  const int unitBytes = f->charsetIndex == kUtf16CharsetIndex ? 2 : 1;
  uint8_t list[kGlyphBatchMax * kCharItemBytes];
  // Pen and totals are 64-bit so that a long run far from the origin cannot overflow; they are
  // clamped to int only where they are handed on.
  int64_t penX = x;
  int64_t penY = y;
  int64_t width = 0;
  int64_t height = 0;
  int pos = 0;
  while (pos < units) {
    int count = 0;
    int consumed = 0;
    // One call takes at most 256 characters. It reports characters in count and units in consumed,
    // and the two differ when a character takes more than one unit, so pos moves by consumed.
    CacheMissingGlyphsInRecord(f, string + static_cast<ptrdiff_t>(pos) * unitBytes, units - pos, list, &count,
                               &consumed, locked);
    // Without progress the loop would never end.
    if (consumed <= 0) break;
    pos += consumed;
    for (int k = 0; k < count; ++k) {
      const uint8_t* item = list + k * kCharItemBytes;
      const uint32_t code = CharItemCode(item);
      // The index is asked again for each character just before use, and a glyph that is not
      // cached at this moment is rendered alone. The entry's slot is therefore current when its
      // cell is painted.
      FontCacheEntry* entry =
          f->index[code].cached != 0 ? f->index[code].entry : RenderGlyphsIntoCache(f, 1, item, locked);
      if (entry == nullptr) return kStringDrawCacheFailed;

      // Spaces and blank glyphs skip painting but still advance the pen below.
      const bool visible =
          IsSpaceCode(code, f->charsetIndex) == 0 && entry->blank == 0 && !(entry->width == 0 && entry->height == 0);
      if (paint != nullptr && visible) {
        int cx = 0;
        int cy = 0;
        FontCellPosition(f, entry->slotNumber, &cx, &cy);
        (*paint)(*entry, cx, cy, penX, penY);
      }
      // Advances add up along the run and the largest extent counts across it. Two glyphs of 8x16
      // and 16x16 measure 24x16 horizontally and 16x32 vertically.
      if (vertical == 0) {
        width += entry->width;
        height = std::max<int64_t>(height, entry->height);
        penX += entry->width;
      } else {
        height += entry->height;
        width = std::max<int64_t>(width, entry->width);
        penY += entry->height;
      }
    }
  }
  if (sizeOut != nullptr) {
    sizeOut[0] = platform::clampToInt(width);
    sizeOut[1] = platform::clampToInt(height);
  }
  return platform::clampToInt(vertical == 0 ? width : height);
}

}  // namespace

// Draws through a DIB cache, or only measures when mode is 0 or when dest or clip is null.
// Measuring walks the same path, so it also renders missing glyphs into the cache. Returns the
// advance along the run, or kStringDrawCacheFailed.
int DrawStringThroughCache(FontRecord* f, int mode, int x, int y, const char* string, uint32_t color,
                           uint32_t edgeColor, const GlyphDestination* dest, const Rect* clip, int transparent,
                           int maxLength, int vertical, int* sizeOut, platform::Surface* locked) {
  const GlyphCellSource source{f->cachePixels, f->cachePitch, CellKindOf(f)};
  auto write = [&](const FontCacheEntry& entry, int cx, int cy, int64_t penX, int64_t penY) {
    const Rect whole{platform::clampToInt(penX), platform::clampToInt(penY), platform::clampToInt(penX + entry.width),
                     platform::clampToInt(penY + entry.height)};
    Rect cut = whole;
    ClipRect(&cut, clip);
    if (cut.left != cut.right && cut.top != cut.bottom) {
      // The source moves by as much as the clip cut off. A glyph 16 wide at x = -5, clipped at 0,
      // is read from cx + 5 and written 11 wide at 0.
      WriteGlyphRect(source, cx + (cut.left - whole.left), cy + (cut.top - whole.top), *dest, cut.left, cut.top,
                     cut.width(), cut.height(), color, edgeColor, transparent);
    }
  };
  const bool drawing = mode != 0 && dest != nullptr && clip != nullptr;
  return WalkStringThroughCache(f, x, y, string, maxLength, vertical, sizeOut, locked, drawing ? &write : nullptr);
}

// Draws each glyph as a part of the cache graph, so the current draw screen state applies. The
// modulate colour is borrowed for the tint and put back after each glyph.
int DrawStringThroughTextureCache(FontRecord* f, int x, int y, const char* string, uint32_t color, uint32_t edgeColor,
                                  int maxLength, int vertical, int* sizeOut) {
  DrawScreenState* screen = GetDrawScreenState();
  // Antialiased cells carry their shape in the alpha channel; the others need the transparent
  // drawing mode.
  const int transparent = (f->fontType & kFontTypeAntialias) != 0 ? 0 : 1;
  const bool edged = (f->fontType & kFontTypeEdge) != 0;
  // Each glyph is the white cell tinted by the modulate colour: first the
  // edge from the right half, then the body over it.
  auto draw = [&](const FontCacheEntry& entry, int cx, int cy, int64_t penX, int64_t penY) {
    const uint32_t saved = screen->modulateColor;
    const int px = platform::clampToInt(penX);
    const int py = platform::clampToInt(penY);
    if (edged) {
      screen->modulateColor = edgeColor;
      DrawGraphPart(px, py, cx + f->cacheWidth, cy, entry.width, entry.height, f->cacheGraph, transparent, 0);
    }
    screen->modulateColor = color;
    DrawGraphPart(px, py, cx, cy, entry.width, entry.height, f->cacheGraph, transparent, 0);
    screen->modulateColor = saved;
  };
  return WalkStringThroughCache(f, x, y, string, maxLength, vertical, sizeOut, nullptr, &draw);
}

// Works out the colours, then takes one of three ways: the texture cache, measuring only (mode 0),
// or writing into the locked surface. The surface, alpha plane and clip matter only to the last,
// so the surface may be null for the other two. Returns the run's advance, 0 for an empty string,
// or -1.
int FontCacheStringDraw(int mode, int x, int y, const char* string, int color, platform::Surface* surface,
                        uint8_t* alphaPlane, int alphaPitch, const Rect* clip, int depth, int transparent, int font,
                        int edgeColor, int maxLength, int vertical, int* sizeOut) {
  if (IsGraphicsStopped() || GetDirectDrawObject() == nullptr) return -1;
  FontRecord* f = GetFontRecord(font);
  if (f == nullptr) return -1;

  // Each colour as a screen value and, for a texture cache, as the
  // 0xFFRRGGBB tint of the white glyphs.
  const uint32_t modulate = GetDrawScreenState()->modulateColor;
  uint32_t tints[2] = {0, 0};
  int* colors[2] = {&color, &edgeColor};
  for (int i = 0; i < 2; ++i) {
    int red = 0, green = 0, blue = 0;
    SplitScreenColor(*colors[i], &red, &green, &blue);
    // White leaves colours unchanged, so the caller's exact screen value is kept rather than split
    // and rebuilt.
    if ((modulate & 0xFFFFFF) != 0xFFFFFF) {
      ModulateColorChannels(&red, &green, &blue, modulate);
      *colors[i] = MakeScreenColor(red, green, blue);
    }
    // Red 255, green 128 and blue 0 pack to 0xFFFF8000.
    tints[i] = 0xFF000000u | static_cast<uint32_t>(red & 0xFF) << 16 | static_cast<uint32_t>(green & 0xFF) << 8 |
               static_cast<uint32_t>(blue & 0xFF);
  }
  if (string == nullptr || FontStringUnits(string, f->charsetIndex) == 0) return 0;

  if (mode != 0 && f->textureCache != 0) {
    const int result = DrawStringThroughTextureCache(f, x, y, string, tints[0], tints[1], maxLength, vertical, sizeOut);
    // A glyph that cannot be cached ends the program rather than leaving text incomplete.
    if (result == kStringDrawCacheFailed) FatalErrorExit("テキストキャッシュの作成に失敗しました");
    return result;
  }
  if (mode == 0) {
    return DrawStringThroughCache(f, 0, x, y, string, static_cast<uint32_t>(color), static_cast<uint32_t>(edgeColor),
                                  nullptr, nullptr, transparent, maxLength, vertical, sizeOut);
  }
  if (surface == nullptr) return -1;
  int pitch = 0;
  void* pixels = nullptr;
  if (surface->lock(&pitch, &pixels) != platform::SurfaceResult::Ok) {
    FatalErrorExit("描画先サーフェスのロックに失敗しました in FontCacheStringDraw");
  }
  const platform::SurfaceFormat& format = surface->format();
  const GlyphDestination dest{static_cast<uint8_t*>(pixels),
                              pitch,
                              depth,
                              alphaPlane,
                              alphaPitch,
                              format.redMask,
                              format.greenMask,
                              format.blueMask};
  // Nothing is written outside the surface, nor at a depth it does not have.
  Rect bounds{0, 0, surface->width(), surface->height()};
  // On a depth mismatch the empty bounds clip away every glyph, yet the run is still walked and
  // measured.
  if (depth != format.bitsPerPixel) bounds = Rect{};
  Rect area = clip != nullptr ? *clip : bounds;
  // An inverted clip is treated as empty before it is cut to the surface.
  if (area.right < area.left || area.bottom < area.top) area = Rect{};
  ClipRect(&area, &bounds);
  // The surface is passed along because it stays locked while missing glyphs are rendered during
  // the walk.
  const int result =
      DrawStringThroughCache(f, mode, x, y, string, static_cast<uint32_t>(color), static_cast<uint32_t>(edgeColor),
                             &dest, &area, transparent, maxLength, vertical, sizeOut, surface);
  // Unlocked before the result is tested, so the lock is not held on the fatal exit.
  surface->unlock();
  if (result == kStringDrawCacheFailed) FatalErrorExit("テキストキャッシュの作成に失敗しました");
  return result;
}
