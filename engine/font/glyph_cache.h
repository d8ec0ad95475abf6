// The glyph cache at the level of a font record: the cell size, the DIB
// cache's geometry and pixels, slot bookkeeping, the batching of missing
// characters and the rendering of glyphs into cells.  The handle-level calls
// of font.h check the handle and the graphics state and come here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/font/font_record.h"
#include "platform/font.h"

namespace platform {
class Surface;
}

// The edge of a square cell for a font's metrics and type: large enough for
// the widest advance and the font's height, even, and 2 more for an edge.
int FontCellSize(const platform::gdi::FontMetrics& metrics, int fontType);

// The DIB cache's layout for a cell, type and direction.
struct DibCacheGeometry {
  int slots;
  int width;
  int height;
  int cellsPerColumn;
  int bitsPerPixel;
};
// `slotSetting` 0 chooses the slot count from the cell.
DibCacheGeometry ComputeDibCacheGeometry(int cell, int fontType, int vertical, int slotSetting);

// Makes the DIB cache of a record whose cell, type and direction are set
// (geometry, bitmap, vertical cache, palette); failures are logged, -1.
int SetUpDibFontCache(FontRecord* font);
// Frees the DIB cache's bitmap, pixels and palette.
void ReleaseDibFontCache(FontRecord* font);

// The texture cache's layout for a cell: a square of 512 pixels grown until
// it holds 10 cells, or the power-of-two square for `slotSetting` cells.
struct TextureCacheGeometry {
  int slots;
  int width;
  int height;
  int cellsPerColumn;
};
TextureCacheGeometry ComputeTextureCacheGeometry(int cell, int slotSetting);

// Makes the texture cache of a record (already in the font table as
// `handle`) whose cell, type and direction are set: the cache graph and the
// glyph images.  0; 1 when the cache graph cannot be made (logged: the font
// takes a DIB cache instead); -1 after logging a failed allocation.
int SetUpTextureFontCache(FontRecord* font, int handle);

// Builds the glyph of a character in the glyph image of a texture cache (the
// left half the body, the right half the edge of an edged font) and sets the
// entry's width and height, without the edge's 2 pixels.
void BuildTextureGlyph(FontRecord* font, FontCacheEntry* entry, uint32_t code, platform::Surface* locked = nullptr);
// Builds the glyph and copies it into the cell at (cellX, cellY) of the cache
// graph (and of its right half for an edged font).
void RenderTextureGlyph(FontRecord* font, FontCacheEntry* entry, uint32_t code, int cellX, int cellY,
                        platform::Surface* locked);

int ClearFontCacheRecord(FontRecord* font);

// Top-left pixel of a slot's cell.
void FontCellPosition(const FontRecord* font, int slotNumber, int* x, int* y);

// The character list item's code, and the code as the glyph source takes it
// (a Shift-JIS lead byte in the high byte).
uint32_t CharItemCode(const uint8_t* item);
uint32_t GlyphSourceCode(uint32_t cacheCode, int charsetIndex);
platform::gdi::CodeKind GlyphCodeKind(int charsetIndex);
// Length of a string in bytes, or in UTF-16 units for charset index 2.
int FontStringUnits(const char* string, int charsetIndex);
// 1 for the half-width or full-width space of the font's character set.
int IsSpaceCode(uint32_t cacheCode, int charsetIndex);

// Turns `rows` rows of `columns` pixels a quarter turn clockwise: the
// destination's column i, row j is the source's column j, row rows - 1 - i.
void TurnQuarterClockwise(const uint8_t* source, ptrdiff_t sourcePitch, uint8_t* dest, ptrdiff_t destPitch, int columns,
                          int rows, int bytesPerPixel);
// Ends the program on a glyph that cannot be rendered, unlocking the
// destination a string was being drawn into (`locked`, null: none) first.
[[noreturn]] void GlyphFatalExit(platform::Surface* locked, const char* message);

// A glyph bitmap read as levels 0 to 16, 0 outside its black box.
class GlyphBitmap {
 public:
  static constexpr int kFullLevel = 16;  // the highest grey level

  GlyphBitmap(const uint8_t* bits, int64_t stride, int width, int height, bool mono)
      : bits_(bits), stride_(stride), width_(width), height_(height), mono_(mono) {}
  int level(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const uint8_t* row = bits_ + y * stride_;
    if (mono_) return (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? kFullLevel : 0;
    return std::min<int>(row[x], kFullLevel);
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  const uint8_t* bits_;
  int64_t stride_;
  int width_;
  int height_;
  bool mono_;
};

// Places a glyph's pixels into its cell (and turns them for a vertical
// font): the part of a glyph cell that each cache does its own way.
using PlaceGlyph = std::function<void(const GlyphBitmap& glyph, const platform::gdi::GlyphMetrics& metrics)>;

// The glyph cell of both caches, built from the font's glyph bitmap in
// `format` (one bit a pixel for Mono, else 17 levels): a failed query ends
// the program; a space takes its size (half the font's size across or the
// whole size, the size down, each at most the cell's room) and places
// nothing (false); a glyph without pixels is marked blank; any other is
// fetched and placed.  The entry's width is the advance and its height the
// cell's room, without an edged font's 2 pixels, turned for a vertical font.
bool BuildCellGlyph(FontRecord* font, FontCacheEntry* entry, uint32_t code, platform::gdi::GlyphFormat format,
                    platform::Surface* locked, const PlaceGlyph& place);

// `locked` below: the surface a string is being drawn into while it is
// locked (null: none); a glyph that cannot be rendered unlocks it before the
// program ends.

// Walks the string (at most `length` bytes, or UTF-16 units for charset
// index 2, and at most 256 characters) into `list`, renders the characters
// not cached in one batch, and gives the characters walked and the bytes
// or units they took.
int CacheMissingGlyphsInRecord(FontRecord* font, const char* string, int length, uint8_t* list, int* countOut,
                               int* consumedOut, platform::Surface* locked = nullptr);

// Renders `count` characters of a list into the next slots of the ring; the
// entry of the last one.
FontCacheEntry* RenderGlyphsIntoCache(FontRecord* font, int count, const uint8_t* list,
                                      platform::Surface* locked = nullptr);
