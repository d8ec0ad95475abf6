// Fonts: a face found through fontconfig and rendered with FreeType, with
// its metrics, the extent of one character, one character drawn into 1- or
// 8-bit pixels, and glyph bitmaps in a 1-bit and a 17-level grey format.
//
// Heights: a positive height is the cell height (ascent + descent equal it),
// a negative one the character (em) height, 0 a cell of 16.  A face name
// beginning with '@' asks for the vertical form of the face: its full-width
// characters are drawn turned a quarter turn counter-clockwise, centred in a
// cell as tall as the font, so that text turned back a quarter turn
// clockwise stands upright.  Weights of 600 and more on a lighter face are
// made bold by doubling each glyph one pixel to the right (advance + 1).
//
// Character codes are given either as Shift-JIS codes (lead byte x 256 +
// trail byte, or a single byte) or as UTF-16 units; a code that has no
// character draws the face's missing-glyph shape.
//
// Calls that can fail ask the fault hook first: "gdi.createFont",
// "gdi.glyphOutline".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/geometry.h"

namespace platform::gdi {

// Character sets a font is asked for (the values the engine's table holds).
constexpr int kDefaultCharset = 1;
constexpr int kShiftJisCharset = 0x80;
constexpr int kHangeulCharset = 0x81;

constexpr int kMaxFontHeight = 1024;  // larger heights are refused

struct FontRequest {
  const char* face = nullptr;  // Shift-JIS; null or "" = the default monospaced Japanese face
  int height = 0;
  int weight = 0;  // 0 = regular, else 1 to 1000
  bool italic = false;
  int charset = kDefaultCharset;
};

struct FontMetrics {
  int height = 0;        // ascent + descent
  int ascent = 0;        // baseline below the cell's top
  int maxCharWidth = 0;  // the widest advance of the characters the face maps
};

enum class CodeKind : uint8_t { ShiftJis, Utf16 };

enum class GlyphFormat : uint8_t {
  Mono,    // 1 bit a pixel, most significant bit first, rows padded to 4 bytes
  Gray17,  // 1 byte a pixel, 0 (empty) to 16 (covered), rows padded to 4 bytes
};

// 1- or 8-bit pixels that a character is drawn into, top row first.
struct TextTarget {
  uint8_t* top = nullptr;
  ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;
  int bitCount = 8;  // 1 (most significant bit first) or 8
};

struct GlyphMetrics {
  int blackBoxWidth = 1;  // the glyph's inked pixels, at least 1 x 1
  int blackBoxHeight = 1;
  int originX = 0;   // black box's left from the pen position
  int originY = 0;   // black box's top above the baseline
  int cellIncX = 0;  // the advance
  int cellIncY = 0;
};

class Font {
 public:
  // Null when the face cannot be found or opened, or the height is above
  // kMaxFontHeight.
  static Font* create(const FontRequest& request);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const FontMetrics& metrics() const { return metrics_; }
  bool vertical() const { return vertical_; }
  // The face's family as fontconfig names it (UTF-8).
  const char* familyName() const;

  // Advance and height of one character.
  void charExtent(uint32_t code, CodeKind kind, int* width, int* height) const;

  // Draws one character with the pen at (x, y) (the cell's top-left, the
  // baseline `ascent` below it) into 1- or 8-bit pixels: when `opaque`, the
  // character's extent is first filled with `background`; inked pixels get
  // `ink` (for 1-bit pixels: 0 clears, anything else sets the bit).  Nothing
  // is written outside `clip` or the pixels.  False for a target of another
  // bit count.
  bool drawChar(const TextTarget& target, int x, int y, uint32_t code, CodeKind kind, uint8_t ink, uint8_t background,
                bool opaque, const Rect& clip) const;

  // The glyph bitmap of a character: the bytes it needs (0 for a glyph
  // with no inked pixel), -1 on failure.  With a buffer of at least that
  // size the bitmap is written into it; a smaller non-null buffer fails.
  int64_t glyphBitmap(uint32_t code, CodeKind kind, GlyphFormat format, GlyphMetrics* metrics, void* buffer,
                      size_t bufferSize) const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
  FontMetrics metrics_;
  bool vertical_ = false;
};

}  // namespace platform::gdi
