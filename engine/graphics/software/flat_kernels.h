// The flat-colour kernels of the software shape operations: the value that
// one colour gives a destination pixel under the blend mode, blend parameter
// and sixteen-level flag, by screen layout.  The kernel is chosen once per
// call from a table of entries; what depends only on the colour and the
// parameter is computed then, and the chosen span function writes a run of
// pixels.  Everything works on plain memory.
#pragma once

#include <cstdint>

#include "engine/graphics/pixel_format.h"
#include "engine/graphics/pixel/pixel_layout.h"
#include "engine/graphics/pixel/pixel_rules.h"

// The operations name their rules in three sets: the circle's kernel, the
// filled and line shapes (halved sixteen-level add and subtract on 16-bit
// screens, exact rules on the generic layout), and the single pixel (exact
// rules everywhere).
enum class FlatRuleSet { Circle, Shapes, SinglePixel };

enum class FlatRule {
  Nothing,
  Index,           // 8-bit: the colour's low byte
  Copy,            // the colour itself
  TableAlpha,      // T[255 - p][d] + T[p][c]
  SixteenAlpha,    // F(c, k) + F(d, 16 - k)
  ExactAlpha,      // (d * (255 - p) + c * p) >> 8
  AddTable,        // packed add of the table source term
  AddSixteen,      // packed add of F(c, k)
  AddSixteenOwnLow,  // the same, OR-ing only the destination's lowest bits of green and red
  SubTable,
  SubSixteen,
  HalvedAdd,  // halved packed add of F(c, k) (16-bit)
  HalvedSub,
  ExactAdd,
  ExactSub,
  Mul,
};

struct FlatBlend;
using FlatSpanFn = void (*)(const FlatBlend& blend, uint8_t* dest, const uint8_t* read, int count);

struct FlatBlend {
  FlatRule rule;
  FlatSpanFn span;  // null when nothing is drawn
  uint32_t color;   // the scaled colour
  uint32_t source;  // the colour's per-call term: table term, F(c, k) or F(c, s)
  uint32_t p;
  MulRow rowQ;        // the destination's row (255 - p)
  ShiftSumMasks rest;  // F(d, 16 - k)
  Generic16Layout generic;
};

// The kernel of one call.  `format` is the screen's (read for the generic
// layout); `multiplyTable` is 256 x 256.
FlatBlend ChooseFlatBlend(FlatRuleSet set, ScreenLayout layout, const PixelFormat& format, int blendMode,
                          int blendParam, int fastBlend, uint32_t color, const int32_t* multiplyTable);

// Applies the kernel to `count` pixels in a row: each old value is read at
// `read`, each result written at `dest`.
inline void DrawFlatSpan(const FlatBlend& blend, uint8_t* dest, const uint8_t* read, int count) {
  if (blend.span != nullptr && count > 0) blend.span(blend, dest, read, count);
}
