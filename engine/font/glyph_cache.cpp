// The glyph cache of a font: the DIB cache's geometry, bitmap and palette,
// the ring of slots with the character index, the batch of missing
// characters, and the rendering of each glyph variant into its cell.  No
// pixel is written outside the glyph's own cell.
#include "engine/font/glyph_cache.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstddef>
#include <cstring>

#include "engine/font/font.h"
#include "engine/font/glyph_source.h"
#include "engine/base/shift_jis.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/base/app_log.h"
#include "engine/system/fatal_error.h"
#include "platform/bitmap.h"
#include "platform/palette.h"
#include "platform/surface.h"

namespace {

// Keeps a font's glyphs as pixels in square cells of one large cache, so that a character can be
// drawn again without being rendered again. A string is walked first and its uncached characters
// are gathered into a batch. The renderer then takes the next slot of a ring for each of them,
// unlinks the character that held it, and fills the cell from a texture glyph, a grey bitmap or
// plain text. Index and slots point at each other and must change together. Geometry must be set
// and the record cleared before the first render. The batch buffers are static and shared by all
// fonts.
constexpr int kDibCacheBytes = 0x50000;
constexpr int kDibHeightLimit = 0x4000;
constexpr int kMinDibSlots = 20;
constexpr uint8_t kPaletteExplicit = 0x02;
constexpr uint8_t kBodyByte = 255;  // a glyph pixel of a 1-byte cell
constexpr uint8_t kBodyBit = 2;     // the bit the edge step looks for
constexpr uint8_t kEdgeBit = 1;     // the bit it sets around the body
constexpr int kFullLevel = GlyphBitmap::kFullLevel;

// Overwritten by each walk that finds uncached characters, so its contents matter only until that
// batch has been rendered.
uint8_t g_missingBatch[kGlyphBatchMax * kCharItemBytes];
// Takes the walked characters when CacheMissingGlyphs is called without a list.
uint8_t g_stringList[kGlyphBatchMax * kCharItemBytes];

int CacheBitsPerPixel(int fontType, int vertical) {
  const int kind = fontType & (kFontTypeEdge | kFontTypeAntialias);
  // Only a plain horizontal font gets 1 bit a pixel. A plain vertical one takes 8, because the
  // quarter turn moves whole bytes and the vertical pitch is computed from bits / 8, which would
  // be 0 for 1 bit.
  if (kind == 0 && vertical == 0) return 1;
  // An edged anti-aliased pixel needs two coverage bytes, the body's and the edge's. Either flag
  // alone fits in one byte.
  return kind == (kFontTypeEdge | kFontTypeAntialias) ? 16 : 8;
}

// Level 16 * g - 1 of a grey level 1 to 16.
uint8_t CoverageByte(int g) { return static_cast<uint8_t>(kFullLevel * std::min(g, kFullLevel) - 1); }

// Empties a cell of the cache.
void ClearCell(FontRecord* f, int cx, int cy) {
  const int bits = CacheBitsPerPixel(f->fontType, f->vertical);
  for (int y = cy; y < cy + f->cell; ++y) {
    uint8_t* row = f->cachePixels + static_cast<ptrdiff_t>(y) * f->cachePitch;
    if (bits == 1) {
      // Clears single bits, leftmost pixel in the highest bit: x = 10 is byte 1, mask 0x20. The
      // cell's width need not be a multiple of 8, so whole bytes would not match it.
      for (int x = cx; x < cx + f->cell; ++x) row[x >> 3] = static_cast<uint8_t>(row[x >> 3] & ~(0x80 >> (x & 7)));
    } else {
      const int bytes = bits / 8;
      std::memset(row + static_cast<ptrdiff_t>(cx) * bytes, 0,
                  static_cast<size_t>(f->cell) * static_cast<size_t>(bytes));
    }
  }
}

void ClearScratch(FontRecord* f) {
  // The scratch is one cell high, so the full pitch times the cell covers it, padding included.
  std::memset(f->scratchPixels, 0, static_cast<size_t>(f->scratchPitch) * static_cast<size_t>(f->cell));
}

// Turns an area of the scratch a quarter turn clockwise into a cell.
void TurnScratchIntoCell(FontRecord* f, int cx, int cy, int columns, int rows, int bytesPerPixel, int offset) {
  // The offset skips the same margin at the top and left of both scratch and cell, so a glyph
  // drawn at (1, 1) for its edge also starts at (1, 1) after the turn.
  TurnQuarterClockwise(f->scratchPixels + static_cast<ptrdiff_t>(offset) * f->scratchPitch +
                           static_cast<ptrdiff_t>(offset) * bytesPerPixel,
                       f->scratchPitch,
                       f->cachePixels + static_cast<ptrdiff_t>(cy + offset) * f->cachePitch +
                           static_cast<ptrdiff_t>(cx + offset) * bytesPerPixel,
                       f->cachePitch, columns, rows, bytesPerPixel);
}

// A glyph of a plain or edged font drawn as text into its cell (a vertical
// font draws into the scratch and turns the extent into the cell).
void RenderTextGlyph(FontRecord* f, FontCacheEntry* entry, uint32_t code, int cx, int cy) {
  const int e = IsEdged(f) ? 1 : 0;
  const int room = f->cell - 2 * e;
  const uint32_t gdiCode = GlyphSourceCode(code, f->charsetIndex);
  const platform::gdi::CodeKind kind = GlyphCodeKind(f->charsetIndex);
  int w = 0;
  int h = 0;
  f->font->charExtent(gdiCode, kind, &w, &h);
  // The extent may exceed the cell, and the turn and the edge step below both rely on it staying
  // within the room. With a cell of 28 and an edge, neither side passes 26.
  w = std::clamp(w, 0, room);
  h = std::clamp(h, 0, room);
  ClearCell(f, cx, cy);
  const int bits = CacheBitsPerPixel(f->fontType, f->vertical);
  // 255 has kBodyBit set, which is how BuildEdge finds the body in a 1-byte cell.
  const uint8_t ink = bits == 1 ? 1 : kBodyByte;
  if (f->vertical == 0) {
    platform::gdi::TextTarget target{f->cachePixels, f->cachePitch, f->cacheWidth, f->cacheHeight, bits};
    // The clip is the cell itself, so strokes that overhang the extent do not reach the
    // neighbouring cells.
    f->font->drawChar(target, cx + e, cy + e, gdiCode, kind, ink, 0, true,
                      platform::Rect{cx, cy, cx + f->cell, cy + f->cell});
  } else {
    ClearScratch(f);
    platform::gdi::TextTarget scratch{f->scratchPixels, f->scratchPitch, f->cell, f->cell, 8};
    f->font->drawChar(scratch, e, e, gdiCode, kind, ink, 0, true, platform::Rect{0, 0, f->cell, f->cell});
    TurnScratchIntoCell(f, cx, cy, w, h, 1, e);
    // After the turn the glyph's height lies across the cell, so the stored size must be swapped
    // too.
    std::swap(w, h);
  }
  entry->width = w;
  entry->height = h;
}

// The one-pixel edge of an edged 1-byte cell: every body pixel of the
// glyph's area sets the edge bit of its four neighbours inside the cell.
void BuildEdge(FontRecord* f, int cx, int cy, int width, int height) {
  // Null outside the cell, so that an edge is not written into a neighbouring cell.
  auto pixel = [&](int x, int y) -> uint8_t* {
    if (x < cx || y < cy || x >= cx + f->cell || y >= cy + f->cell) return nullptr;
    return f->cachePixels + static_cast<ptrdiff_t>(y) * f->cachePitch + x;
  };
  for (int y = cy + 1; y < cy + 1 + height; ++y) {
    for (int x = cx + 1; x < cx + 1 + width; ++x) {
      // The area is at most the cell less 2 and starts 1 pixel in, so this pointer is not null.
      // Testing only the body bit lets the edge be built in place: a pixel that just received the
      // edge bit is not taken for body and does not spread further.
      if ((*pixel(x, y) & kBodyBit) == 0) continue;
      const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : around) {
        // A body pixel stays 255 when the bit is set, while an empty one becomes 1, which keeps
        // edge and body apart.
        if (uint8_t* p = pixel(n[0], n[1]); p != nullptr) *p = static_cast<uint8_t>(*p | kEdgeBit);
      }
    }
  }
}

// A glyph's coverage bytes at (ox, oy) of its cell; `at` gives a pixel of
// the cell, null outside it.
template <class At>
void PlaceGreyGlyph(const GlyphBitmap& glyph, int ox, int oy, At at) {
  for (int by = 0; by < glyph.height(); ++by) {
    for (int bx = 0; bx < glyph.width(); ++bx) {
      const int g = glyph.level(bx, by);
      // Level 0 must be skipped: CoverageByte would turn it into -1, stored as 255. Level 1 gives
      // 15, 8 gives 127 and 16 gives 255.
      if (g == 0) continue;
      if (uint8_t* p = at(ox + bx, oy + by); p != nullptr) *p = CoverageByte(g);
    }
  }
}

// An edged glyph: the body's coverage in the first byte of each pixel, the
// edge's in the second, each edge pixel as covered as its most covered
// neighbour that is not fully covered itself.
template <class At>
void PlaceGreyEdgedGlyph(const GlyphBitmap& glyph, int ox, int oy, At at) {
  const int boxW = glyph.width(), boxH = glyph.height();
  for (int by = 0; by < boxH; ++by) {
    for (int bx = 0; bx < boxW; ++bx) {
      const int g = glyph.level(bx, by);
      if (g == 0) continue;
      if (uint8_t* p = at(ox + bx, oy + by); p != nullptr) p[0] = CoverageByte(g);
      const int around[4][2] = {{bx - 1, by}, {bx + 1, by}, {bx, by - 1}, {bx, by + 1}};
      for (const auto& n : around) {
        // A fully covered neighbour would hide its edge, so it gets none. Pixels outside the black
        // box read as level 0 and do get one.
        if (glyph.level(n[0], n[1]) >= kFullLevel) continue;
        // The second byte holds raw levels during this pass so that they can be compared. A pixel
        // between neighbours of levels 5 and 12 keeps 12, which the next pass turns into 191.
        if (uint8_t* q = at(ox + n[0], oy + n[1]); q != nullptr) q[1] = static_cast<uint8_t>(std::max<int>(q[1], g));
      }
    }
  }
  // Runs only after all maxima are known, and reaches one pixel past the box on each side because
  // the edge does. Each pixel is converted once; a second conversion would corrupt the level.
  for (int by = -1; by <= boxH; ++by) {
    for (int bx = -1; bx <= boxW; ++bx) {
      if (uint8_t* q = at(ox + bx, oy + by); q != nullptr && q[1] != 0) q[1] = CoverageByte(q[1]);
    }
  }
}

// A grey glyph's pixels in the cell at (cx, cy) (a vertical font's drawn
// into the scratch and turned into the cell).
void PlaceGreyCell(FontRecord* f, int cx, int cy, const GlyphBitmap& glyph, const platform::gdi::GlyphMetrics& m) {
  const bool edged = IsEdged(f);
  const int bpp = edged ? 2 : 1;
  // A vertical font's scratch is a single cell, so its base is the first pixel; otherwise the base
  // is the cell's corner in the cache. The same cell coordinates then serve both.
  uint8_t* base = f->vertical
                      ? f->scratchPixels
                      : f->cachePixels + static_cast<ptrdiff_t>(cy) * f->cachePitch + static_cast<ptrdiff_t>(cx) * bpp;
  const int pitch = f->vertical ? f->scratchPitch : f->cachePitch;
  auto at = [&](int x, int y) -> uint8_t* {
    if (x < 0 || y < 0 || x >= f->cell || y >= f->cell) return nullptr;
    return base + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * bpp;
  };
  if (edged) {
    // Body pixels move 1 right and down to leave room for the edge, and the top row is at least 1.
    // With ascent 20, an origin of 18 gives row 3, and one of 22 gives row 1 instead of -1.
    PlaceGreyEdgedGlyph(glyph, m.originX + 1, std::max(f->ascent + 1 - m.originY, 1), at);
  } else {
    // No lower limit here: rows or columns that fall outside the cell are dropped by `at`.
    PlaceGreyGlyph(glyph, m.originX, f->ascent - m.originY, at);
  }
  if (f->vertical) {
    // The last row turned lands in the cell's first column. Turning only the font's height keeps
    // the empty rows beneath it from pushing the glyph to the right.
    const int rows = std::min(f->cell, f->fontHeight + (edged ? 2 : 0));
    TurnScratchIntoCell(f, cx, cy, f->cell, rows, bpp, 0);
  }
}

// A glyph of an anti-aliased font from its 17-level bitmap: coverage bytes,
// and for an edged font a second byte with the edge's coverage.
void RenderGreyGlyph(FontRecord* f, FontCacheEntry* entry, uint32_t code, int cx, int cy, platform::Surface* locked) {
  // The slot may still hold an older glyph, and a space or a blank glyph places nothing over it,
  // so the cell is cleared first.
  ClearCell(f, cx, cy);
  if (f->vertical) ClearScratch(f);
  BuildCellGlyph(
      f, entry, code, platform::gdi::GlyphFormat::Gray17, locked,
      [&](const GlyphBitmap& glyph, const platform::gdi::GlyphMetrics& m) { PlaceGreyCell(f, cx, cy, glyph, m); });
}

// Fetches the bitmap of a glyph whose size query gave `size` (> 0) bytes
// into a new buffer the caller frees, after checking that rows of
// `stride` bytes (set here) hold the black box (`mono`: one bit a pixel);
// a box that does not fit, a failed fetch or no memory ends the program.
uint8_t* FetchGlyphBitmap(const FontRecord* font, uint32_t gdiCode, platform::gdi::CodeKind kind,
                          platform::gdi::GlyphFormat format, bool mono, int64_t size, platform::gdi::GlyphMetrics* m,
                          int64_t* stride, platform::Surface* locked) {
  const int boxW = m->blackBoxWidth;
  const int boxH = m->blackBoxHeight;
  *stride = boxH > 0 ? (size / boxH) & ~int64_t{3} : 0;
  // The stride is the share of the buffer each row gets, rounded down to 4 bytes. A grey box of 13
  // by 10 in 160 bytes gives a stride of 16 for 13 needed; in mono, 40 bytes give 4 for 2 needed.
  const int64_t rowBytes = mono ? (int64_t{boxW} + 7) / 8 : boxW;
  if (boxW < 1 || boxH < 1 || *stride < rowBytes || *stride * boxH > size) {
    GlyphFatalExit(locked, "GetGlyphOutline 関数が失敗しました");
  }
  auto* buffer = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
  if (buffer == nullptr) GlyphFatalExit(locked, "アンチエイリアス文字取得用バッファの確保に失敗しました");
  // The metrics are passed again and may be rewritten, so a caller that needs the checked box must
  // copy it beforehand.
  if (font->font->glyphBitmap(gdiCode, kind, format, m, buffer, static_cast<size_t>(size)) < 0) {
    std::free(buffer);
    GlyphFatalExit(locked, "GetGlyphOutline 関数が失敗しました");
  }
  return buffer;
}

// The size of a half-width or full-width space rendered from glyph
// bitmaps: half the font's size across or the whole size, the size down,
// each at most `room`.
void SpaceGlyphSize(const FontRecord* f, uint32_t cacheCode, int room, int* width, int* height) {
  *width = std::clamp(cacheCode == 0x20 ? f->size / 2 : f->size, 0, room);
  *height = std::clamp(f->size, 0, room);
}

// Needed because the index marks a character as cached only when the batch is rendered, so a
// repeat within the batch would not show there.
bool InBatch(uint32_t code, int batchCount) {
  for (int i = 0; i < batchCount; ++i) {
    if (CharItemCode(g_missingBatch + i * kCharItemBytes) == code) return true;
  }
  return false;
}

void PutItem(uint8_t* item, uint32_t code) {
  // Low byte first, which for a Shift-JIS pair is string order: 0x82 0xA0 has the code 0xA082 and
  // is stored as 82 A0 00.
  item[0] = static_cast<uint8_t>(code & 0xFF);
  item[1] = static_cast<uint8_t>((code >> 8) & 0xFF);
  item[2] = 0;
}

}  // namespace

void GlyphFatalExit(platform::Surface* locked, const char* message) {
  if (locked != nullptr) locked->unlock();
  FatalErrorExit(message);
}

bool BuildCellGlyph(FontRecord* f, FontCacheEntry* entry, uint32_t code, platform::gdi::GlyphFormat format,
                    platform::Surface* locked, const PlaceGlyph& place) {
  const int room = std::max(f->cell - (IsEdged(f) ? 2 : 0), 0);
  const bool mono = format == platform::gdi::GlyphFormat::Mono;
  const uint32_t gdiCode = GlyphSourceCode(code, f->charsetIndex);
  const platform::gdi::CodeKind kind = GlyphCodeKind(f->charsetIndex);
  platform::gdi::GlyphMetrics m;
  // A null buffer asks only for the size and the metrics. Spaces are queried too, so a failure
  // ends the program for them as well.
  const int64_t size = f->font->glyphBitmap(gdiCode, kind, format, &m, nullptr, 0);
  if (size < 0) GlyphFatalExit(locked, "GetGlyphOutline 関数が失敗しました");
  if (IsSpaceCode(code, f->charsetIndex)) {
    SpaceGlyphSize(f, code, room, &entry->width, &entry->height);
    // A space is not marked blank; only its size is stored.
    return false;
  }
  // A negative advance counts as 0, and one wider than the cell is cut to the room.
  int width = std::clamp(m.cellIncX, 0, room);
  int height = room;
  if (size == 0) {
    // Only ever set here, never cleared, so the flag must be 0 on entry. RenderGlyphsIntoCache
    // resets it for each slot it takes.
    entry->blank = 1;
  } else {
    // The box the fetch checked the buffer against.
    const int boxW = m.blackBoxWidth;
    // Copied before the fetch, which hands the metrics to the glyph source a second time.
    const int boxH = m.blackBoxHeight;
    int64_t stride = 0;
    uint8_t* buffer = FetchGlyphBitmap(f, gdiCode, kind, format, mono, size, &m, &stride, locked);
    place(GlyphBitmap(buffer, stride, boxW, boxH, mono), m);
    std::free(buffer);
  }
  if (f->vertical) std::swap(width, height);
  entry->width = width;
  entry->height = height;
  return true;
}

void TurnQuarterClockwise(const uint8_t* source, ptrdiff_t sourcePitch, uint8_t* dest, ptrdiff_t destPitch, int columns,
                          int rows, int bytesPerPixel) {
  // Source rows abc and def become da, eb, fc: the last row turns into the first column. The two
  // areas must not overlap.
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      std::memcpy(dest + j * destPitch + static_cast<ptrdiff_t>(i) * bytesPerPixel,
                  source + (rows - 1 - i) * sourcePitch + static_cast<ptrdiff_t>(j) * bytesPerPixel,
                  static_cast<size_t>(bytesPerPixel));
    }
  }
}

int FontStringUnits(const char* string, int charsetIndex) {
  if (charsetIndex != kUtf16CharsetIndex) return static_cast<int>(std::min<size_t>(std::strlen(string), INT_MAX));
  int n = 0;
  for (;; ++n) {
    uint16_t unit;
    // Copied rather than read through a cast, since the char pointer may not be aligned for a
    // 16-bit unit. The string must not be null and must end in a zero unit.
    std::memcpy(&unit, string + 2 * static_cast<ptrdiff_t>(n), sizeof unit);
    if (unit == 0 || n == INT_MAX) return n;
  }
}

int FontCellSize(const platform::gdi::FontMetrics& metrics, int fontType) {
  // The 1 keeps the cell positive for metrics of 0. A widest advance of 23 and a height of 25 give
  // 25, then 26 as the next even size, and 28 with an edge.
  int cell = std::max({metrics.maxCharWidth, metrics.height, 1});
  if ((cell & 1) != 0) ++cell;
  if ((fontType & kFontTypeEdge) != 0) cell += 2;
  return cell;
}

DibCacheGeometry ComputeDibCacheGeometry(int cell, int fontType, int vertical, int slotSetting) {
  DibCacheGeometry g{};
  cell = std::max(cell, 1);
  g.bitsPerPixel = CacheBitsPerPixel(fontType, vertical);
  // Without a setting, the count is what fits the byte budget at one byte a pixel: a cell of 24
  // gives 327680 / 576 = 568, while a cell of 200 would give 8 and is raised to 20. A positive
  // setting bypasses that minimum, but not the clamp below.
  int slots = slotSetting > 0 ? slotSetting : std::max(kDibCacheBytes / (cell * cell), kMinDibSlots);
  slots = std::clamp(slots, 1, kFontCacheSlotMax);
  int rows = slots;
  int columns = 1;
  if (g.bitsPerPixel == 1) {
    // A 1-bit cache stays a single column, so slots beyond the height limit are given up: 2000
    // cells of 16 pixels become 1024.
    if (static_cast<int64_t>(rows) * cell > kDibHeightLimit) rows = std::max(kDibHeightLimit / cell, 1);
    slots = rows;
  } else {
    // Half as high and twice as wide, in whole cells, until it fits.
    while (static_cast<int64_t>(rows) * cell > kDibHeightLimit && rows > 1) {
      // Rounding up keeps rows times columns at or above the slot count. 1280 rows of 16 pixels
      // are 20480 high and become 640 rows in 2 columns, 10240 high.
      rows = (rows + 1) / 2;
      columns *= 2;
    }
  }
  g.slots = slots;
  g.cellsPerColumn = rows;
  g.width = columns * cell;
  g.height = rows * cell;
  return g;
}

int SetUpDibFontCache(FontRecord* f) {
  const DibCacheGeometry geo =
      ComputeDibCacheGeometry(f->cell, f->fontType, f->vertical, GraphicsManager().fontCacheEntryCount);
  f->slotCount = geo.slots;
  f->cacheWidth = geo.width;
  f->cacheHeight = geo.height;
  f->cellsPerColumn = geo.cellsPerColumn;
  const int bits = geo.bitsPerPixel;

  platform::gdi::BitmapInfo info;
  // For a vertical font the bitmap is only the one-cell scratch that glyphs are drawn into
  // upright; the cache itself is plain memory allocated below.
  info.width = f->vertical ? f->cell : f->cacheWidth;
  // A negative height asks for a top-down DIB, so row 0 comes first in memory, as the pixel
  // arithmetic here assumes.
  info.height = -(f->vertical ? f->cell : f->cacheHeight);
  info.bitCount = bits;
  if (bits <= 8) {
    info.colorCount = 1 << bits;
    for (int i = 0; i < info.colorCount; ++i)
      info.colors[i] = static_cast<uint32_t>(i) << 16 | static_cast<uint32_t>(i);
    info.colors[0] = 0x000000;
    if (bits == 1) {
      info.colors[1] = 0xFFFFFF;
    } else {
      info.colors[1] = 0x0000FF;
      info.colors[2] = 0x808080;
      info.colors[3] = 0xFFFFFF;
    }
  }
  f->cacheBitmap = platform::gdi::createDIBSection(info);
  if (f->cacheBitmap == nullptr) return WriteAppLog("テキストキャッシュ用ＤＩＢの作成に失敗しました\n");
  // Rows are padded to 4 bytes: 30 bytes take a pitch of 32.
  const int pitch = (f->cacheBitmap->rowBytes() + 3) & ~3;
  if (f->vertical) {
    f->scratchPixels = f->cacheBitmap->bits();
    f->scratchPitch = pitch;
    f->cachePitch = ((bits / 8) * f->cacheWidth + 3) & ~3;
    f->cachePixels =
        static_cast<uint8_t*>(std::calloc(static_cast<size_t>(f->cacheHeight), static_cast<size_t>(f->cachePitch)));
    if (f->cachePixels == nullptr) return WriteAppLog("縦描画用テキストキャッシュ用メモリの確保に失敗しました\n");
  } else {
    f->cachePixels = f->cacheBitmap->bits();
    f->cachePitch = pitch;
  }

  // A 16-bit cell holds two coverage bytes rather than a colour index, so it gets no palette.
  if (bits <= 8) {
    f->paletteEntries = static_cast<platform::PaletteEntry*>(std::calloc(256, sizeof(platform::PaletteEntry)));
    if (f->paletteEntries == nullptr) {
      return WriteAppLog("テキストキャッシュＤＩＢ用パレットのメモリの確保に失敗しました\n");
    }
    platform::PaletteEntry* e = f->paletteEntries;
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<uint8_t>(i);
      e[i] = platform::PaletteEntry{v, v, v, kPaletteExplicit};
    }
    e[0] = platform::PaletteEntry{0, 0, 0, kPaletteExplicit};
    if (bits == 1) {
      e[1] = platform::PaletteEntry{255, 255, 255, kPaletteExplicit};
    } else {
      e[1] = platform::PaletteEntry{255, 0, 0, kPaletteExplicit};
      e[2] = platform::PaletteEntry{128, 128, 128, kPaletteExplicit};
      e[3] = platform::PaletteEntry{255, 255, 255, kPaletteExplicit};
    }
    f->palette = platform::Palette::create(e);
    if (f->palette == nullptr) return WriteAppLog("テキストキャッシュＤＩＢ用パレットの作成に失敗しました\n");
  }
  return 0;
}

void ReleaseDibFontCache(FontRecord* f) {
  // Only a vertical font owns its cache pixels. Otherwise they point into the bitmap and go with
  // it, as the scratch pixels do, so `vertical` must still have the value it had at set-up.
  if (f->vertical) std::free(f->cachePixels);
  delete f->cacheBitmap;
  f->cacheBitmap = nullptr;
  f->cachePixels = nullptr;
  f->scratchPixels = nullptr;
  if (f->palette != nullptr) f->palette->release();
  f->palette = nullptr;
  std::free(f->paletteEntries);
  f->paletteEntries = nullptr;
}

int ClearFontCacheRecord(FontRecord* f) {
  std::memset(static_cast<void*>(f->index), 0, sizeof f->index);
  std::memset(static_cast<void*>(f->slots), 0, sizeof(FontCacheEntry) * kFontCacheSlotMax);
  // The slot array has one element beyond the maximum, which the memset leaves out.
  f->slots[kFontCacheSlotMax].inUse = 0;
  const int count = std::clamp(f->slotCount, 0, kFontCacheSlotMax);
  for (int i = 0; i < count; ++i) f->slots[i].slotNumber = i;
  // Marks the end of the slots in use; at the full count this is the extra element. The slot count
  // must therefore be set before the record is cleared.
  f->slots[count].slotNumber = -1;
  f->ringPosition = 0;
  return 0;
}

void FontCellPosition(const FontRecord* f, int slotNumber, int* x, int* y) {
  // Slots fill a column from top to bottom before the next begins. With 5 cells a column and a
  // cell of 24, slot 7 is at x = 24, y = 48. The minimum of 1 avoids a division by zero.
  const int perColumn = std::max(f->cellsPerColumn, 1);
  *x = slotNumber / perColumn * f->cell;
  *y = slotNumber % perColumn * f->cell;
}

uint32_t CharItemCode(const uint8_t* item) {
  return static_cast<uint32_t>(item[0]) | static_cast<uint32_t>(item[1]) << 8;
}

uint32_t GlyphSourceCode(uint32_t cacheCode, int charsetIndex) {
  // Swaps the bytes of a Shift-JIS pair, 0xA082 becoming 0x82A0. Single bytes and UTF-16 units
  // pass unchanged.
  if (charsetIndex == kUtf16CharsetIndex || cacheCode <= 0xFF) return cacheCode;
  return (cacheCode & 0xFF) << 8 | (cacheCode >> 8 & 0xFF);
}

platform::gdi::CodeKind GlyphCodeKind(int charsetIndex) {
  return charsetIndex == kUtf16CharsetIndex ? platform::gdi::CodeKind::Utf16 : platform::gdi::CodeKind::ShiftJis;
}

int IsSpaceCode(uint32_t cacheCode, int charsetIndex) {
  if (cacheCode == 0x20) return 1;
  // 0x4081 is the Shift-JIS full-width space 0x8140 with its lead byte in the low byte, as cache
  // codes have it.
  return cacheCode == (charsetIndex == kUtf16CharsetIndex ? 0x3000u : 0x4081u) ? 1 : 0;
}

int CacheMissingGlyphsInRecord(FontRecord* f, const char* string, int length, uint8_t* list, int* countOut,
                               int* consumedOut, platform::Surface* locked) {
  const bool wide = f->charsetIndex == kUtf16CharsetIndex;
  // A batch larger than the ring would come round and overwrite glyphs it had just rendered.
  const int batchLimit = std::min(kGlyphBatchMax, f->slotCount);
  int pos = 0;
  int count = 0;
  int batch = 0;
  while (pos < length && count < kGlyphBatchMax) {
    uint32_t code;
    if (wide) {
      uint16_t unit;
      std::memcpy(&unit, string + 2 * static_cast<ptrdiff_t>(pos), sizeof unit);
      code = unit;
      pos += 1;
    } else {
      const auto lead = static_cast<uint8_t>(string[pos]);
      // A lead byte pairs with the next byte unless that is the terminator.
      if (IsShiftJisLeadByte(lead) && string[pos + 1] != '\0') {
        code = lead | static_cast<uint32_t>(static_cast<uint8_t>(string[pos + 1])) << 8;
        pos += 2;
      } else {
        code = lead;
        pos += 1;
      }
    }
    // The list receives every character walked, repeats included, while the batch takes each
    // uncached one once. For ABA with only B cached, the list has 3 items and the batch just A.
    // `list` needs room for kGlyphBatchMax items.
    PutItem(list + count * kCharItemBytes, code);
    ++count;
    if (f->index[code].cached == 0 && batch < batchLimit && !InBatch(code, batch)) {
      PutItem(g_missingBatch + batch * kCharItemBytes, code);
      ++batch;
    }
  }
  if (batch > 0) RenderGlyphsIntoCache(f, batch, g_missingBatch, locked);
  if (countOut != nullptr) *countOut = count;
  if (consumedOut != nullptr) *consumedOut = pos;
  return 0;
}

FontCacheEntry* RenderGlyphsIntoCache(FontRecord* f, int count, const uint8_t* list, platform::Surface* locked) {
  FontCacheEntry* last = nullptr;
  if (f->slotCount < 1) return nullptr;
  for (int i = 0; i < count; ++i) {
    const uint32_t code = CharItemCode(list + i * kCharItemBytes);
    FontCacheEntry* entry = &f->slots[f->ringPosition];
    // The slot's former character is unlinked only if it still points here; it may since have been
    // rendered into another slot, whose link must survive. This comes before the new link, which
    // would be wiped if the same character were taking the slot again.
    if (entry->inUse != 0 && entry->indexEntry != nullptr && entry->indexEntry->entry == entry) {
      entry->indexEntry->cached = 0;
      entry->indexEntry->entry = nullptr;
    }
    FontCharIndex* index = &f->index[code];
    index->cached = 1;
    index->entry = entry;
    entry->inUse = 1;
    entry->indexEntry = index;
    entry->blank = 0;

    int cx = 0;
    int cy = 0;
    FontCellPosition(f, entry->slotNumber, &cx, &cy);
    if (f->textureCache != 0) {
      RenderTextureGlyph(f, entry, code, cx, cy, locked);
    } else if (IsAntialiased(f)) {
      RenderGreyGlyph(f, entry, code, cx, cy, locked);
    } else {
      RenderTextGlyph(f, entry, code, cx, cy);
    }
    const int extra = IsEdged(f) ? 2 : 0;
    // Works on the size without the edge, so it has to run before the 2 pixels are added. The grey
    // and texture paths make their own edge.
    if (f->textureCache == 0 && IsEdged(f) && !IsAntialiased(f)) BuildEdge(f, cx, cy, entry->width, entry->height);
    entry->width += extra;
    entry->height += extra;

    // The oldest slot is reused next, however recently its glyph was drawn.
    f->ringPosition = f->ringPosition + 1 >= f->slotCount ? 0 : f->ringPosition + 1;
    last = entry;
  }
  return last;
}

// --- the calls on handles ---------------------------------------------------------

int ClearFontCache(int font) {
  FontRecord* f = GetFontRecord(font);
  return f == nullptr ? -1 : ClearFontCacheRecord(f);
}

int CacheMissingGlyphs(int font, const char* string, int length, uint8_t* list, int* countOut) {
  FontRecord* f = GetFontRecord(font);
  if (f == nullptr) return -1;
  int units = string == nullptr ? 0 : FontStringUnits(string, f->charsetIndex);
  // -1 takes the whole string; other lengths are cut to 0 up to its end. A null string has 0 units
  // and is not read.
  if (length != -1) units = std::clamp(length, 0, units);
  return CacheMissingGlyphsInRecord(f, string, units, list != nullptr ? list : g_stringList, countOut, nullptr);
}

FontCacheEntry* RenderGlyphsToCache(int count, const uint8_t* list, int font) {
  // Unlike CacheMissingGlyphs, this renders the listed characters even when they are already
  // cached, each into a new slot.
  if (IsGraphicsStopped() || GetDirectDrawObject() == nullptr) return nullptr;
  FontRecord* f = GetFontRecord(font);
  if (f == nullptr || list == nullptr || count < 1) return nullptr;
  return RenderGlyphsIntoCache(f, count, list);
}
