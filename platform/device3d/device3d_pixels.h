// The 3D device's pixel pipeline, inside the layer: what a draw needs to
// colour a pixel (target and texture layouts, colour key, texture-stage
// operations, blend factors), the per-triangle shade, and the span loops
// that colour a run of pixels of one row: the generic loop, correct for
// every layout and state and the reference of the tests, and a table of
// loops specialised by target layout, texture layout, key and blend; and
// the row copies of unscaled opaque quads.
#pragma once

#include <cstdint>

#include "platform/device3d.h"
#include "platform/pixel/channel_mask.h"
#include "platform/pixel/pixel_layout.h"

namespace platform::pixels3d {

struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int width = 0;  // 0: the channel is absent
};

// A surface's layout and its channels.  The specialised loops know Rgb565,
// Rgb555, Argb1555, Argb4444, Rgb888 and Argb8888; any other layout runs the
// generic loop.
struct SurfaceLayout {
  PixelLayout layout = PixelLayout::Unsupported;
  int bytes = 0;
  Channel channel[4];      // red, green, blue, alpha
  uint32_t colorMask = 0;  // the red, green and blue bits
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
  Blend3D source = Blend3D::One;
  Blend3D dest = Blend3D::Zero;
  BlendKind blendKind = BlendKind::Opaque;
  TextureOp3D colorOp = TextureOp3D::Modulate;
  TextureOp3D alphaOp = TextureOp3D::SelectArg1;
  TextureArg3D colorArg[2] = {TextureArg3D::Texture, TextureArg3D::Diffuse};
  TextureArg3D alphaArg[2] = {TextureArg3D::Texture, TextureArg3D::Diffuse};
  // The specialised loops take the colour as texel x diffuse and the alpha
  // as a form of `Shade`, with point sampling; false when the states ask
  // for another.
  bool stageFits = false;
};

// Fills the pipeline's blend kind and stage fit from its states.
void finishPipeline(Pipeline& p);

// The colour of one triangle and what the specialised loops derive from it.
struct Shade {
  uint8_t diffuse[4] = {255, 255, 255, 255};  // red, green, blue, alpha
  bool tinted = false;                        // the colour is modulated by a diffuse colour other than white
  uint32_t alphaScale = 0;                    // source alpha = modulate(texel alpha, alphaScale) + alphaBase
  uint32_t alphaBase = 0;
};
Shade makeShade(const Pipeline& p, uint32_t diffuse);

// A run of pixels of one row: the first pixel and the texture coordinates
// (texel units with 32 fraction bits) at its centre and their steps.
struct Span {
  uint8_t* dest;
  int count;
  int64_t u, v, du, dv;
};
using SpanFn = void (*)(const Pipeline&, const Shade&, const Span&);

void genericSpan(const Pipeline& p, const Shade& shade, const Span& span);
// The loop of a draw: its specialised loop, or the generic one.
SpanFn chooseSpan(const Pipeline& p, bool genericOnly);

// Puts `rows` rows of `count` texels (rows `texelPitch` bytes apart) onto
// the target's rows (`destPitch` bytes apart) as an untinted draw of a
// texture of the target's colour layout does, opaque or blended at one
// alpha (keyed texels skipped, bits outside the colours 0).  One call draws
// a whole rectangle, so that its rows cost no call each.
using RowsFn = void (*)(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* texels, ptrdiff_t texelPitch, int count,
                        int rows, uint32_t key, uint32_t alpha);
struct RowPlan {
  RowsFn rows = nullptr;  // null when the draw is not such a draw
  uint32_t alpha = 0;
  // The same rows stored past the caches, for draws too large to stay in
  // them (null when there is none); streamedRowsDone orders their stores.
  RowsFn streamedRows = nullptr;
};
void streamedRowsDone();
RowPlan chooseRow(const Pipeline& p, const Shade& shade, bool genericOnly);

}  // namespace platform::pixels3d
