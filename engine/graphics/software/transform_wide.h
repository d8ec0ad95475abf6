// The wide forms of the image-transform kernels on the fixed layouts (32-bit,
// 5:6:5, 5:5:5), compiled once per vector width (16 and 32 bytes):
// - the wide rows of the stretched walk: once the texels of a row are spread
//   one per pixel (with their alpha bytes), the table alpha, add, subtract
//   and multiply rules and the plane rules blend a vector of pixels a step
//   (stretch_wide_rows.inc);
// - the affine span loop of the same rules: the texels of a vector of pixels
//   gathered, then blended with the destination a vector at a time; they
//   draw the leading whole vectors of a span, the single-pixel loop of
//   transform_kernel_loops.h the rest and every span these forms do not take
//   (transform_span_wide.inc).
// The rules are those of blend_rules.h, their wide forms in
// blend_rules_wide.inc.  Their values are those of the single-pixel
// loops: the kernel tests compare them at every vector width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/graphics/software/transform_kernels.h"
#include "platform/pixel/blend_rules.h"
#include "platform/pixel/pixel_access.h"
#include "platform/pixel/vector_width.h"

namespace transformkernel {

// One row of pixels whose texels are spread one per pixel.
struct WideRowPixels {
  const uint8_t* texels;  // the texel of each pixel
  const uint8_t* alpha;   // the alpha byte of each pixel; null without a plane
  uint8_t* dest;
  const uint8_t* read;  // where d is read
  int width;
  uint32_t key;
};

// The layouts with wide forms.
template <class L>
constexpr bool kWideLayout =
    std::is_same_v<L, Rgb888Layout> || std::is_same_v<L, Rgb565Layout> || std::is_same_v<L, Rgb555Layout>;

// Rules with wide span forms, on the layouts that have them.
template <class L, class R>
constexpr bool kWideSpan = kWideLayout<L>&& blend::WideOn<R, L>();

// Rules with wide rows: those without modulation, on the layouts with wide
// forms.
template <class R>
constexpr bool kWideRows = [] {
  if constexpr (R::kWide) {
    using L = decltype(R::v.lay);
    return std::is_same_v<typename R::Mod, blend::NoMod> && kWideLayout<L> && blend::WideOn<R, L>();
  } else {
    return false;
  }
}();

// Whether a span may be drawn a vector at a time: the texels it may read do
// not lie under its pixels, and d is read either at the pixels themselves or
// apart from them.  (Reading ahead of the writes is then the same as reading
// pixel by pixel.)
inline bool SpanReadsApart(const TransformSpan& sp, int bytes) {
  const uintptr_t d0 = reinterpret_cast<uintptr_t>(sp.dest);
  const uintptr_t d1 = d0 + static_cast<uintptr_t>(sp.count) * static_cast<uintptr_t>(bytes);
  const uintptr_t r0 = reinterpret_cast<uintptr_t>(sp.read);
  const uintptr_t r1 = r0 + static_cast<uintptr_t>(sp.count) * static_cast<uintptr_t>(bytes);
  if (r0 != d0 && r0 < d1 && d0 < r1) return false;
  if (sp.texelWidth == 0 || sp.texelHeight == 0) return false;
  const ptrdiff_t last = static_cast<ptrdiff_t>(sp.texelHeight - 1) * sp.sourcePitch;
  const uintptr_t s = reinterpret_cast<uintptr_t>(sp.source);
  const uintptr_t s0 = s + static_cast<uintptr_t>(last < 0 ? last : 0);
  const uintptr_t s1 = s + static_cast<uintptr_t>(last > 0 ? last : 0) +
                       static_cast<uintptr_t>(sp.texelWidth) * static_cast<uintptr_t>(bytes);
  return s1 <= d0 || d1 <= s0;
}

#define PIXEL_WIDE_LOOPS_FILE "engine/graphics/software/transform_wide.inc"
#include "platform/pixel/wide_widths.inc"

// Draws the leading whole vectors of a span with the vectors of `Width`;
// answers how many pixels it drew (0 when the span is left to the
// single-pixel loop).
template <class L, class R, bool Keyed, platform::cpu::VectorWidth Width>
int DrawWideSpan(const R& rule, const TransformSpan& span, uint32_t key) {
  if constexpr (kWideSpan<L, R>) {
    if (span.count < 16 / L::kBytes || !SpanReadsApart(span, L::kBytes)) return 0;
    return PIXEL_WIDE_FOR(Width, WideSpan<L, R, Keyed>)(rule, span, key);
  } else {
    return 0;
  }
}

}  // namespace transformkernel
