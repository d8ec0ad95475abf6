// The textured span loops of the software image transforms, shared by the
// triangle walk and the rotated walk: a run of pixels of one row, each
// showing the texel (u >> 18, v >> 18) of 14.18 texel coordinates that step
// by (du, dv) a pixel.  A pixel whose texel lies outside the graph (an
// unsigned test, so negative coordinates miss too) is not drawn.  One loop
// per kernel variant, chosen once per call, so that nothing but the texel
// test, the key and the loop's own rule runs per pixel.
#pragma once

#include <cstdint>

#include "engine/graphics/pixel/pixel_layout.h"

struct TexelSpanCall;

// Pixels (x, y) .. (x + count - 1, y) of the draw area, the first showing
// the texel at (u, v).
using TexelSpanFn = void (*)(const TexelSpanCall& call, int x, int y, int count, uint32_t u, uint32_t v);

// What the loops read, fixed for one call.
struct TexelSpanCall {
  uint8_t* dest;  // pixel (0, 0) of the draw area
  int destPitch;
  const uint8_t* copy;  // where the destination's current values are read: the destination or a copy of it
  int copyPitch;
  const uint8_t* texels;  // texel (0, 0)
  int texelPitch;
  const uint8_t* alpha;  // the alpha plane's byte of texel (0, 0); null without a plane
  int alphaPitch;
  uint32_t width;  // the texel bounds
  uint32_t height;
  uint32_t du;  // 14.18 texels per pixel along the row
  uint32_t dv;
  uint32_t key;  // a screen pixel value; 16-bit loops compare its low 16 bits
  TexelSpanFn span;
  const char* rule;  // the chosen loop's rule ("Nothing": nothing is drawn)
};

// The drawing settings the choice is made from.
struct TexelSpanSettings {
  ScreenLayout layout;
  int blendMode;
  int transparent;  // 8 bits: non-zero skips index 0; else exactly 1 keys texels equal to the key
  bool plane;       // the piece's surface has an alpha plane
  int blendParam;
  uint32_t modulateColor;  // 0xFFFFFFFF: none
  int fastBlend;
};

// Chooses the loop of a call into `call` (span null: nothing is drawn).
void ChooseTexelSpan(const TexelSpanSettings& settings, TexelSpanCall* call);

inline void DrawTexelSpan(const TexelSpanCall& call, int x, int y, int count, uint32_t u, uint32_t v) {
  if (call.span != nullptr && count > 0) call.span(call, x, y, count, u, v);
}
