// The pixel kernels of the software image transforms: a graph piece drawn
// stretched or mirrored into a rectangle, or mapped onto triangles and turned
// pictures.  One table of rows, keyed by layout, blend mode, the walker, the
// alpha plane, modulation, the sixteen-level flag and the class of the blend
// parameter, chooses the rule of a call; the rule's values for the call are
// prepared once and kept in the kernel, which is kept among those of the
// last few calls' inputs (the vector width among them).  Two walks run a kernel: the
// stretched walk over a clipped rectangle (the texel worked out once per run
// of pixels that show it) and the span of an affine texel walk (one row of
// pixels, u and v stepped per pixel).  Everything works on plain memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/pixel/kernel_table.h"
#include "platform/pixel/pixel_layout.h"
#include "engine/graphics/pixel_format.h"

// Who walks the pixels.  The key test differs: the stretched walk honours
// any non-zero transparent flag (bit 0 in its plain copy), the others only 1.
enum class TransformWalker : uint8_t { Stretch = 1, Triangle = 2, Rotate = 4 };

// What a call brings to the kernels.
struct TransformCall {
  int blendParam;                   // read clamped to 0..255
  uint32_t modulateColor;           // 0xFFFFFFFF: none
  int fastBlend;                    // sixteen-level blends
  bool plane;                       // the piece's surface has an alpha plane
  int transparent;                  // the caller's flag
  uint32_t key;                     // a screen pixel value; 16-bit screens compare its low 16 bits
  const int32_t* multiplyTable;     // 256 x 256, entry [i][j] = (i * j) >> 8
  const PixelFormat* screenFormat;  // read for the generic 16-bit layout
};

// The stretched walk over a clipped rectangle of width x height pixels.  The
// texel stepping is in 16.16: `stepX` destination pixels per texel, the first
// column starting with the accumulator at `startX` (1 to stepX); after each
// pixel it drops by 0x10000 and, while it is 0 or below, the source moves one
// texel (`texelStep` bytes, `alphaStep` plane bytes) and gains stepX.  Rows
// step alike with `stepY`, `sourcePitch` and `alphaPitch`.  The source and
// alpha pointers address the first texel drawn; on a mirrored axis their
// steps are negative.
struct StretchWalk {
  uint8_t* dest;
  int destPitch;
  const uint8_t* read;  // where d is read: the destination itself or a copy of it
  int readPitch;
  const uint8_t* source;
  int texelStep;
  ptrdiff_t sourcePitch;
  const uint8_t* alpha;  // null without a plane
  int alphaStep;
  ptrdiff_t alphaPitch;
  int width;
  int height;
  int64_t stepX;
  int64_t stepY;
  int64_t startX;
  int64_t startY;
  bool sourceApart;  // the texels are not in the destination's memory: a repeated texel row may be copied
};

// One span of an affine texel walk: `count` pixels from `dest` (d read at
// `read`), texel (u >> kSpanFractionBits, v >> kSpanFractionBits) of the
// piece at pixel i, with u and v growing by du and dv per pixel.  Pixels
// whose texel lies outside width x height are left alone.
constexpr int kSpanFractionBits = 18;

struct TransformSpan {
  uint8_t* dest;
  const uint8_t* read;
  int count;
  int32_t u;
  int32_t v;
  int32_t du;
  int32_t dv;
  uint32_t texelWidth;
  uint32_t texelHeight;
  const uint8_t* source;  // texel (0, 0)
  ptrdiff_t sourcePitch;
  const uint8_t* alpha;  // the plane's byte of texel (0, 0); null without a plane
  ptrdiff_t alphaPitch;
};

struct TransformKernel;
using TransformStretchFn = void (*)(const TransformKernel& kernel, const StretchWalk& walk);
using TransformSpanFn = void (*)(const TransformKernel& kernel, const TransformSpan& span);

// The kernel of one call: its rule's walks (null when nothing is drawn) and
// the rule's values, prepared once.
struct TransformKernel {
  static constexpr size_t kValueBytes = 384;
  const char* rule;  // "Nothing" when nothing is drawn
  TransformStretchFn stretch;
  TransformSpanFn span;
  uint32_t key;
  alignas(16) unsigned char values[kValueBytes];

  bool Draws() const { return stretch != nullptr; }
};

// The flags of a row, in the order of its gate.
enum TransformFlag { kTransformPlane, kTransformModulate, kTransformSixteen, kTransformFlags };

// A rule's entry points for one vector width: the stretched walk and the
// span, unkeyed and keyed.
struct TransformEntry {
  TransformStretchFn stretch[2];
  TransformSpanFn span[2];
};

// A rule's loops on one layout (its one-pixel form is its 16-byte form:
// nothing asks a transform for one pixel at a time) and the values it
// prepares for a call into `values`.
using TransformLoops =
    kerneltable::RuleLoops<void (*)(void* values, PixelLayout layout, const TransformCall& call), TransformEntry>;

// A row of the table; its callers are TransformWalker bits.
using TransformKernelRow = kerneltable::KernelRow<kTransformFlags, TransformLoops>;

// The kernel of a call, with the vectors in use.  Layouts that are not drawn
// and modes without a row draw nothing.
TransformKernel ChooseTransformKernel(TransformWalker walker, PixelLayout layout, int blendMode,
                                      const TransformCall& call);

inline void RunStretch(const TransformKernel& kernel, const StretchWalk& walk) {
  if (kernel.stretch != nullptr && walk.width > 0 && walk.height > 0) kernel.stretch(kernel, walk);
}
inline void RunSpan(const TransformKernel& kernel, const TransformSpan& span) {
  if (kernel.span != nullptr && span.count > 0) kernel.span(kernel, span);
}

// What a kernel is made of, as the call brings it, packed into words: the
// blend mode and parameter unclamped, the modulation, the walker, the
// layout, the alpha plane, the sixteen-level flag, the three ways of
// reading the key flag, the vector width of the loops, the multiply table
// the values point into and the generic layout's channel masks.  (The key
// itself is copied into the kernel at every call.)
struct TransformRawInputs {
  uint64_t modeAndParam;
  uint64_t modulationAndFlags;
  const int32_t* multiplyTable;
  uint64_t redGreen;
  uint64_t blue;

  bool operator==(const TransformRawInputs&) const = default;
};

// The kernels of the last few calls (kernel_table.h), their values
// prepared: draws that repeat a setting, or take turns between a few, choose
// and prepare once.
using TransformKernelCache = kerneltable::LastChoice<TransformRawInputs, TransformKernel>;
extern TransformKernelCache g_transformKernels;
