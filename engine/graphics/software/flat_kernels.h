// The flat-colour kernels of the software shape operations: the value that
// one colour gives a destination pixel under the blend mode, blend parameter
// and sixteen-level flag, by screen layout.  The kernel is chosen from a
// table of rows, each holding its rule's spans, and kept among those of the
// last few calls' inputs (the vector width among them); what depends only on
// the colour and the parameter is computed then, and the chosen span
// function writes a run of pixels.  Everything works on plain memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/graphics/pixel_format.h"
#include "platform/pixel/kernel_table.h"
#include "platform/pixel/pixel_layout.h"
#include "platform/pixel/pixel_rules.h"

// The operations name their rules in five sets: the circle's kernel; the
// filled box (halved sixteen-level add and subtract on 16-bit screens, exact
// rules on the generic layout); the single pixel (exact rules everywhere);
// the strokes, that is lines and the ellipses, which take the circle's rules
// but for the sixteen-level add, which keeps the colour's lowest bits of
// green and red; and the triangle's spans (full packed add and subtract, the
// exact mean at sixteen levels of weight 8, nothing in BlendMul).
enum class FlatRuleSet { Circle, Shapes, SinglePixel, Strokes, TriangleSpan };

struct FlatBlend;
// One row of a block of rows: its span starts `from` pixels right of the
// block's left column and runs `count` pixels (none when count <= 0).
struct FlatRowSpan {
  int32_t from;
  int32_t count;
};
using FlatSpanFn = void (*)(const FlatBlend& blend, uint8_t* dest, const uint8_t* read, int count);
// Applies the kernel to `count` scattered pixels, in order: pixel i's old
// value is read at read[i] and its result written at dest[i], so a pixel that
// comes twice is blended twice when both point into the same memory.
using FlatPointsFn = void (*)(const FlatBlend& blend, uint8_t* const* dest, const uint8_t* const* read, int count);
// Applies the kernel to a block of `count` rows, top row first, each span
// as the span loop would: row i's pixels are written from dest + i *
// destPitch and read from read + i * readPitch on, both at the block's left
// column.
using FlatRowsFn = void (*)(const FlatBlend& blend, const FlatRowSpan* rows, int count, uint8_t* dest,
                            ptrdiff_t destPitch, const uint8_t* read, ptrdiff_t readPitch);

// The pixels of a one-pixel line, read and written in place: `count`
// pixels from the first on, each step moving `straight` bytes, or
// `diagonal` bytes where the remainder, which starts at `remainder` and
// grows by `minor` a step, reaches `major` (and drops by it).
struct FlatLineSteps {
  int64_t count;
  ptrdiff_t straight, diagonal;
  int64_t minor, major, remainder;
};
using FlatLineFn = void (*)(const FlatBlend& blend, uint8_t* dest, const FlatLineSteps& steps);

struct FlatBlend {
  const char* rule;  // the chosen rule's name ("Nothing" when nothing is drawn)
  FlatSpanFn span;   // null when nothing is drawn
  uint32_t color;    // the scaled colour
  uint32_t source;   // the colour's per-call term: the rule's Texel(color)
  uint32_t p;
  MulRow rowQ;         // the destination's row (255 - p)
  ShiftSumMasks rest;  // F(d, 16 - k)
  Generic16Layout generic;
  FlatPointsFn points;  // null when nothing is drawn
  FlatRowsFn rows;      // null when nothing is drawn
  // The colour's term for two 16-bit pixels in one word, for the loops that
  // blend two at once.
  uint32_t sourcePair;
  FlatLineFn line;  // null when nothing is drawn
};

// A rule's entry points on one layout for one vector width: the span, the
// block of rows (null: the rows go one by one through the span), the points
// and the line; `ofWeight`, where the rule's loops are one per sixteen-level
// weight, sets the span and rows of the call's weight.
struct FlatEntry {
  FlatSpanFn span;
  FlatRowsFn rows;
  FlatPointsFn points;
  void (*ofWeight)(FlatBlend* blend) = nullptr;
  FlatLineFn line = nullptr;
};

// A rule on one layout: what it computes once per call from the colour and
// the parameter (null: nothing), and its entry points, one pixel at a time
// (`single`) and for each vector width.
using FlatLoop = kerneltable::RuleLoops<void (*)(FlatBlend* blend, const int32_t* multiplyTable), FlatEntry>;

// A row of the flat-colour table: the gate (one flag: sixteen levels), the
// rule sets it serves as its callers (bits 1, 2, 4 and 32 for Circle,
// Shapes, SinglePixel and Strokes; 8 and 16 for the triangle's spans of a
// plain and a scaled colour), and the rule's name and loops by layout.
using FlatKernelRow = kerneltable::KernelRow<1, FlatLoop>;

// The table, in the order it is walked.
std::span<const FlatKernelRow> FlatKernelRows();

// The kernel of one call.  `format` is the screen's (read for the generic
// layout); `multiplyTable` is 256 x 256.
FlatBlend ChooseFlatBlend(FlatRuleSet set, PixelLayout layout, const PixelFormat& format, int blendMode, int blendParam,
                          int fastBlend, uint32_t color, const int32_t* multiplyTable);

// Whether the triangle's flat span scales the colour by the modulation
// colour itself, or the caller passes a colour it has scaled already.
enum class FlatColorScaling { BySpan, AlreadyScaled };

// The triangle's span of one call.  Unless `modulateColor` is none
// (0xFFFFFFFF), the span is that of a scaled colour (never the exact mean)
// and, scaled BySpan, scales the colour by its bytes first: each channel
// through its byte's multiply-table row, or at sixteen levels when
// `fastBlend` is set; the generic 16-bit layout and 8 bits keep the colour
// and its span.
FlatBlend ChooseTriangleSpan(PixelLayout layout, const PixelFormat& format, int blendMode, int blendParam,
                             int fastBlend, uint32_t modulateColor, uint32_t color, const int32_t* multiplyTable,
                             FlatColorScaling scaling = FlatColorScaling::BySpan);

// The kernel of one call with the loop of a given rule.
FlatBlend PrepareFlatBlend(const FlatLoop& loop, const char* rule, PixelLayout layout, const PixelFormat& format,
                           int blendParam, uint32_t color, const int32_t* multiplyTable);

// Applies the kernel to `count` pixels in a row: each old value is read at
// `read`, each result written at `dest`.
inline void DrawFlatSpan(const FlatBlend& blend, uint8_t* dest, const uint8_t* read, int count) {
  if (blend.span != nullptr && count > 0) blend.span(blend, dest, read, count);
}

inline void DrawFlatRows(const FlatBlend& blend, const FlatRowSpan* rows, int count, uint8_t* dest, ptrdiff_t destPitch,
                         const uint8_t* read, ptrdiff_t readPitch) {
  if (blend.rows != nullptr && count > 0) blend.rows(blend, rows, count, dest, destPitch, read, readPitch);
}

inline void DrawFlatLine(const FlatBlend& blend, uint8_t* dest, const FlatLineSteps& steps) {
  if (blend.line != nullptr && steps.count > 0) blend.line(blend, dest, steps);
}

inline void DrawFlatPoints(const FlatBlend& blend, uint8_t* const* dest, const uint8_t* const* read, int count) {
  if (blend.points != nullptr && count > 0) blend.points(blend, dest, read, count);
}

// Everything a kernel is made of, as the call brings it, but the colour,
// packed into words: the rule set, layout, mode, sixteen-level flag, the
// vector width of the loops, the parameter, the multiply table (fixed once
// made, so known by its address) and the channel masks the generic layout
// reads.
struct FlatRawInputs {
  uint64_t setLayoutModeFast;
  uint64_t param;
  const int32_t* multiplyTable;
  uint64_t redGreen;
  uint32_t blue;
  constexpr bool operator==(const FlatRawInputs&) const = default;
};

// A kept kernel, prepared for the last colour drawn with it, and what its
// rule works out of a colour.
struct FlatChoice {
  FlatBlend blend;
  void (*prepare)(FlatBlend*, const int32_t*);
};

// The kernels of the last few settings (kernel_table.h): a run of draws
// with one setting and one colour takes the kernel prepared for the first,
// and draws that take turns between a few settings find theirs kept.
using FlatKernelCache = kerneltable::LastChoice<FlatRawInputs, FlatChoice>;
extern FlatKernelCache g_flatKernels;
