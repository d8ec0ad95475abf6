// The records behind font handles: the font table that lies in the graphics
// manager's state, and each font's record with its glyph cache (cache slots,
// the character index, the cache pixels and the surfaces the drawers use).
#pragma once

#include <cstdint>

#include "engine/base/engine_handle.h"
#include "engine/graphics/graph_image.h"

namespace platform {
class Palette;
struct PaletteEntry;
namespace gdi {
class Bitmap;
}
}  // namespace platform

class GlyphSource;

constexpr int kFontMax = 40;
constexpr int kFontFaceSize = 256;
constexpr int kDefaultFaceSize = 128;
constexpr int kFontCacheSlotMax = 2024;
constexpr int kFontCharCodes = 65536;
constexpr int kGlyphBatchMax = 256;  // characters in one batch or one string list
constexpr int kCharItemBytes = 3;    // code as a little-endian 16-bit word, then 0

// Font type bits.
constexpr int kFontTypeEdge = 1;
constexpr int kFontTypeAntialias = 2;

constexpr int kDefaultFontSize = 16;
constexpr int kDefaultFontThickness = 6;
constexpr int kDefaultFontType = 0;
constexpr int kDefaultCharsetIndex = 1;
constexpr int kUtf16CharsetIndex = 2;

struct FontCharIndex;

// One glyph slot of a cache.
struct FontCacheEntry {
  uint8_t inUse;
  int slotNumber;  // -1 in the entry after the last usable slot
  int width;       // pixels the character covers across (its horizontal advance)
  int height;      // pixels it covers down (its vertical advance)
  FontCharIndex* indexEntry;
  uint8_t blank;  // the glyph has no pixel: it advances and draws nothing
};

// Where a character code's glyph is.
struct FontCharIndex {
  uint8_t cached;
  FontCacheEntry* entry;
};

struct FontRecord {
  int check;
  int* deleteNotify;
  FontCacheEntry slots[kFontCacheSlotMax + 1];
  FontCharIndex index[kFontCharCodes];
  int ringPosition;
  int slotCount;
  platform::gdi::Bitmap* cacheBitmap;  // the DIB section (the one-cell scratch of a vertical font)
  uint8_t* cachePixels;
  uint8_t* scratchPixels;
  int cachePitch;
  int scratchPitch;
  platform::Palette* palette;
  platform::PaletteEntry* paletteEntries;
  char face[kFontFaceSize];
  int thickness;
  int size;
  int cell;
  GlyphSource* font;
  int fontType;
  int charsetIndex;
  int cacheWidth;
  int cacheHeight;
  int cellsPerColumn;
  int workScreen;
  int workScreenLost;
  int cacheGraph;
  int cacheGraphLost;
  GraphImage glyphImage;
  GraphImage verticalImage;
  int vertical;
  int textureCache;
  // Beside the named fields: the font's ascent and height, read once at
  // creation for placing glyph bitmaps.
  int ascent;
  int fontHeight;
};

// Whether a font's glyphs have an edge, and whether they are antialiased.
inline bool IsEdged(const FontRecord* f) { return (f->fontType & kFontTypeEdge) != 0; }
inline bool IsAntialiased(const FontRecord* f) { return (f->fontType & kFontTypeAntialias) != 0; }

// The font table with the default font and its settings.
struct FontHandleTable : HandleTable<FontRecord, kHandleFont, kFontMax> {
  int defaultFont;
  char defaultFace[kDefaultFaceSize];
  int defaultSize;
  int defaultThickness;
  int defaultFontType;
  int defaultCharsetIndex;
};
