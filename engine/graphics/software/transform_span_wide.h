// Vector forms of the affine span loop for the blending rules on the fixed
// layouts (32-bit, 5:6:5, 5:5:5): the texels of a vector of pixels are
// gathered one by one, then blended with the destination four to sixteen
// pixels at a time (SSE2, or AVX2 where the processor has it).  They draw
// the leading whole vectors of a span; the single-pixel loop of
// transform_kernel_loops.h draws the rest and every span these forms do not
// take.  Their values are those of the single-pixel loop: the kernel tests
// compare them on random spans at every vector width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/pixel/pixel_access.h"
#include "platform/pixel/pixel_rules_avx2.h"
#include "platform/pixel/pixel_rules_sse2.h"
#include "engine/graphics/software/stretch_wide_rows.h"
#include "engine/graphics/software/transform_kernels.h"
#include "engine/graphics/software/transform_rules.h"
#include "platform/cpu_vectors.h"

namespace transformkernel {

// The rules with wide span forms, and the modulation each applies to its
// texel before blending.
template <class R>
struct WideSpanForm : std::false_type {};
template <class L, class M>
struct WideSpanForm<AlphaTableT<L, M>> : std::true_type {
  using Mod = M;
};
template <class L, class Op, class M>
struct WideSpanForm<SatTableT<L, Op, M>> : std::true_type {
  using Mod = M;
};
template <class L, class M>
struct WideSpanForm<MulT<L, M>> : std::true_type {
  using Mod = M;
};
template <class L, class M>
struct WideSpanForm<NonePlaneT<L, M>> : std::true_type {
  using Mod = M;
};
template <class L, class M>
struct WideSpanForm<AlphaPlaneT<L, M>> : std::true_type {
  using Mod = M;
};
template <class L, class Op, class M>
struct WideSpanForm<SatPlaneT<L, Op, M>> : std::true_type {
  using Mod = M;
};

template <class L, class R>
constexpr bool kWideSpan =
#if defined(__SSE2__)
    (std::is_same_v<L, Rgb888Layout> || std::is_same_v<L, Rgb565Layout> || std::is_same_v<L, Rgb555Layout>) &&
    WideSpanForm<R>::value;
#else
    false;
#endif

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

// The loops join the rules' wide forms in the namespaces of
// stretch_wide_rows.h.
#if defined(__SSE2__)
namespace widesse2 {
#include "engine/graphics/software/transform_span_wide.inc"
}  // namespace widesse2
#endif
#if defined(PIXEL_RULES_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wideavx2 {
#define TRANSFORM_SPAN_GATHER 1
#include "engine/graphics/software/transform_span_wide.inc"
#undef TRANSFORM_SPAN_GATHER
}  // namespace wideavx2
#pragma GCC pop_options
#endif

// Draws the leading whole vectors of a span with the widest vectors allowed;
// answers how many pixels it drew (0 when the span is left to the
// single-pixel loop).
template <class L, class R, bool Keyed>
int DrawWideSpan(const R& rule, const TransformSpan& span, uint32_t key) {
  if constexpr (kWideSpan<L, R>) {
    if (span.count < 16 / L::kBytes || !SpanReadsApart(span, L::kBytes)) return 0;
#if defined(PIXEL_RULES_AVX2)
    if (platform::cpu::widestVectors() >= platform::cpu::VectorWidth::Bytes32) {
      return wideavx2::WideSpan<L, R, Keyed>(rule, span, key);
    }
#endif
    return widesse2::WideSpan<L, R, Keyed>(rule, span, key);
  } else {
    return 0;
  }
}

}  // namespace transformkernel
