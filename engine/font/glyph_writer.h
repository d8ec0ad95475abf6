// Writing one glyph rectangle of a DIB cache into destination pixels of 8,
// 16 or 32 bits, with an optional one-byte-per-pixel alpha plane, by the
// rules of each kind of cell.
#pragma once

#include <cstdint>

enum class GlyphCellKind {
  Mono,        // 1 bit a pixel, most significant bit first: set = glyph
  Edged8,      // 1 byte: 0 empty, bit 1 set = body, other values = edge
  Coverage8,   // 1 byte of body coverage
  Coverage16,  // 2 bytes: body coverage, then edge coverage
};

struct GlyphCellSource {
  const uint8_t* pixels;  // the cache's first row
  int pitch;
  GlyphCellKind kind;
};

struct GlyphDestination {
  uint8_t* pixels;  // the first row
  int pitch;
  int depth;       // 8, 16 or 32; other depths draw nothing
  uint8_t* alpha;  // null = none; written for the coverage kinds only
  int alphaPitch;
  uint32_t redMask;  // the 16-bit layout (5:6:5 or 5:5:5) for blending an edge
  uint32_t greenMask;
  uint32_t blueMask;
};

// Copies the source rectangle (sx, sy, width x height) to (dx, dy).  With
// `transparent` 0 the pixels the glyph does not cover are set to 0 (alpha
// 0) instead of being left alone.
void WriteGlyphRect(const GlyphCellSource& source, int sx, int sy, const GlyphDestination& dest, int dx, int dy,
                    int width, int height, uint32_t color, uint32_t edgeColor, int transparent);

// The blend of an edged anti-aliased pixel with body coverage b and edge
// coverage e (b not 0 or 255): its alpha s and the body weight m of 256.
void BlendEdgeCoverage(int body, int edge, int* alpha, int* weight);
// edge + ((body - edge) x weight >> 8) for one channel.
int BlendChannel(int bodyChannel, int edgeChannel, int weight);
