// The 3D device's pixel pipeline, inside the layer: what a draw needs to
// colour a pixel (target and texture layouts, colour key, texture-stage
// operations, blend factors), the per-triangle shade, the generic span loop,
// correct for every layout and state and the reference of the tests, and
// the family of faster loops built on the pixel library's blend-factor
// rules: a table of rows keyed by target layout, blend and stage fit, whose
// rules give a span loop for each texture layout, keyed or not, and the row
// copies of unscaled untinted quads, chosen once per draw through a cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/cpu_vectors.h"
#include "platform/device3d.h"
#include "platform/pixel/blend_factor_rules.h"
#include "platform/pixel/kernel_table.h"
#include "platform/pixel/pixel_layout.h"

namespace platform::pixels3d {

// A surface's layout and its channels.  The family's loops know Rgb565,
// Rgb555, Argb1555, Argb4444, Rgb888 and Argb8888; any other layout runs the
// generic loop.
struct SurfaceLayout {
  PixelLayout layout = PixelLayout::Unsupported;
  int bytes = 0;
  ChannelField channel[4] = {};  // red, green, blue, alpha (width 0: absent)
  uint32_t colorMask = 0;        // the red, green and blue bits
};
SurfaceLayout describeLayout(const SurfaceFormat& format);

enum class BlendKind : uint8_t {
  Opaque,   // blending off, or one / zero
  Alpha,    // source alpha / inverse source alpha
  Add,      // source alpha / one
  Factors,  // any other pair
};

struct Pipeline {
  SurfaceLayout target;
  bool textured = false;
  const uint8_t* texels = nullptr;
  int texturePitch = 0;
  int textureWidth = 0;
  int textureHeight = 0;
  SurfaceLayout texture;
  bool keyed = false;
  uint32_t key = 0;     // the key's colour bits
  bool linear = false;  // texels weighed by linear filtering
  bool blend = false;
  factor::Factor source = factor::Factor::One;
  factor::Factor dest = factor::Factor::Zero;
  BlendKind blendKind = BlendKind::Opaque;
  TextureOp3D colorOp = TextureOp3D::Modulate;
  TextureOp3D alphaOp = TextureOp3D::SelectArg1;
  TextureArg3D colorArg[2] = {TextureArg3D::Texture, TextureArg3D::Diffuse};
  TextureArg3D alphaArg[2] = {TextureArg3D::Texture, TextureArg3D::Diffuse};
  // The family's loops take the colour as texel x diffuse and the alpha as
  // a form of `Shade`, with point sampling; false when the states ask for
  // another.
  bool stageFits = false;
  // The texture is not the target: a loop may take texels ahead of the
  // pixels it writes.
  bool texelsApart = false;
  // The wide loops may also read the texture as aligned 4-byte words at
  // 32-bit offsets: its rows start on 4-byte boundaries (the surface
  // holding whole rows), and every texel lies within 2^31 bytes of the
  // first.
  bool wideTexels = false;
};

// Fills the pipeline's blend kind and stage fit from its states.
void finishPipeline(Pipeline& p);

// The colour of one triangle and what the loops derive from it.
using factor::Shade;
Shade makeShade(const Pipeline& p, uint32_t diffuse);

// A run of pixels of one row: the first pixel and the texture coordinates
// (texel units with 32 fraction bits) at its centre and their steps.
struct Span {
  uint8_t* dest;
  int count;
  int64_t u, v, du, dv;
};

// The texel that a coordinate (as a span's) falls on along a side of `size`
// texels, held to the texture.  Always inlined, so that the files of each
// vector width keep no copy of it that the linker could give the others.
[[gnu::always_inline]] inline int64_t ClampTexel(int64_t coordinate, int size) {
  const int64_t t = coordinate >> 32;
  return t < 0 ? 0 : t >= size ? size - 1 : t;
}
using SpanFn = void (*)(const Pipeline&, const Shade&, const Span&);

void genericSpan(const Pipeline& p, const Shade& shade, const Span& span);

// Puts `rows` rows of `count` texels (rows `texelPitch` bytes apart) onto
// the target's rows (`destPitch` bytes apart) as an untinted draw of a
// texture of the target's colour layout does, opaque or blended at one
// alpha (keyed texels skipped, bits outside the colours 0).  One call draws
// a whole rectangle, so that its rows cost no call each.
using RowsFn = void (*)(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* texels, ptrdiff_t texelPitch, int count,
                        int rows, uint32_t key, uint32_t alpha);

// --- the family ------------------------------------------------------------------------

// A rule's loops for one texture layout (or none) on one target layout:
// its span loop (keyed draws too), and, where the texels have the target's
// colours, the row copies of unscaled untinted quads unkeyed and keyed
// (null where there are none) and the same unkeyed rows stored past the
// caches.
struct TexelLoops {
  SpanFn span;
  RowsFn rows[2];
  RowsFn streamedRows;
};

// A rule's entry points: the loops without a texture, and for each texture
// layout (indexed by PixelLayout; empty where the rule has no loop for it).
constexpr int kTexelLayouts = static_cast<int>(PixelLayout::Argb8888) + 1;
struct SpanEntry {
  TexelLoops untextured;
  TexelLoops byTexel[kTexelLayouts];
};

// The device's rules prepare nothing per draw: what a triangle brings is
// its Shade.
using SpanLoops = kerneltable::RuleLoops<std::nullptr_t, SpanEntry>;

// The gate's flags.
enum SpanFlag { kSpanStageFits, kSpanFlags };
using SpanKernelRow = kerneltable::KernelRow<kSpanFlags, SpanLoops>;

std::span<const SpanKernelRow> spanKernelRows();

// The loops of a draw, chosen once for it: the span loop (the generic loop
// where no row takes the draw), and the row copies of untinted unscaled
// quads (null where there are none).
struct DrawLoops {
  SpanFn span = &genericSpan;
  RowsFn rows = nullptr;
  RowsFn streamedRows = nullptr;
  const char* rule = "Generic";
};
DrawLoops chooseLoops(const Pipeline& p, bool genericOnly);

// The loops of row `row` for the pipeline's texture with vectors of
// `width`, or one pixel at a time (the reference the tests hold the others
// to); empty where the row has none.
TexelLoops rowLoops(const SpanKernelRow& row, const Pipeline& p, cpu::VectorWidth width);
TexelLoops rowSingleLoops(const SpanKernelRow& row, const Pipeline& p);

// What an unscaled quad of `shade` copies its rows with: none for a tinted
// one; for a blend, the one alpha of its texels.
struct RowPlan {
  RowsFn rows = nullptr;
  uint32_t alpha = 0;
  RowsFn streamedRows = nullptr;
};
RowPlan rowPlan(const DrawLoops& loops, const Shade& shade);
// Orders the stores of the streamed rows of a draw once they are done.
void streamedRowsDone();

}  // namespace platform::pixels3d
