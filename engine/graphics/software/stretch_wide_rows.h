// The wide rows of the stretched walk: once the texels of a row are spread
// one per pixel (with their alpha bytes), the table alpha, add, subtract and
// multiply rules and the plane rules of 32-bit and 5:6:5 / 5:5:5 screens
// blend a vector of pixels a step, with SSE2 or, where the processor has it,
// AVX2 (chosen at run time).  The rules are those of transform_rules.h; their
// wide forms are in transform_wide_rules.inc, the row loop in
// stretch_wide_rows.inc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/pixel/pixel_access.h"
#include "platform/pixel/pixel_rules_avx2.h"
#include "platform/pixel/pixel_rules_sse2.h"
#include "engine/graphics/software/transform_rules.h"
#include "platform/cpu_vectors.h"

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

// The rules with wide forms (without modulation), on those layouts.
template <class R>
struct WideRule : std::false_type {};
template <class L>
struct WideRule<AlphaTableT<L, NoMod>> : std::bool_constant<kWideLayout<L>> {};
template <class L, class Op>
struct WideRule<SatTableT<L, Op, NoMod>> : std::bool_constant<kWideLayout<L>> {};
template <class L>
struct WideRule<MulT<L, NoMod>> : std::bool_constant<kWideLayout<L>> {};
template <class L>
struct WideRule<NonePlaneT<L, NoMod>> : std::bool_constant<kWideLayout<L>> {};
template <class L>
struct WideRule<AlphaPlaneT<L, NoMod>> : std::bool_constant<kWideLayout<L>> {};
template <class L, class Op>
struct WideRule<SatPlaneT<L, Op, NoMod>> : std::bool_constant<kWideLayout<L>> {};

#if defined(__SSE2__)
template <class R>
constexpr bool kWideRows = WideRule<R>::value;

namespace widesse2 {
using namespace pixelsse2;
#include "engine/graphics/software/transform_wide_rules.inc"
#include "engine/graphics/software/stretch_wide_rows.inc"
}  // namespace widesse2

#if defined(PIXEL_RULES_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wideavx2 {
using namespace pixelavx2;
#include "engine/graphics/software/transform_wide_rules.inc"
#include "engine/graphics/software/stretch_wide_rows.inc"
}  // namespace wideavx2
#pragma GCC pop_options
#endif

// Whether the rows may take the AVX2 forms.
inline bool WideRowsInAvx2() {
#if defined(PIXEL_RULES_AVX2)
  return platform::cpu::widestVectors() >= platform::cpu::VectorWidth::Bytes32;
#else
  return false;
#endif
}

template <class L, class R, bool Keyed>
inline void WideStretchRow(const R& rule, const WideRowPixels& row, bool avx2) {
#if defined(PIXEL_RULES_AVX2)
  if (avx2) {
    wideavx2::Row<L, R, Keyed>(rule, row);
    return;
  }
#endif
  (void)avx2;
  widesse2::Row<L, R, Keyed>(rule, row);
}
#else
template <class R>
constexpr bool kWideRows = false;
inline bool WideRowsInAvx2() { return false; }
template <class L, class R, bool Keyed>
inline void WideStretchRow(const R&, const WideRowPixels&, bool) {}
#endif

}  // namespace transformkernel
