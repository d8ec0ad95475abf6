// The table of the 3D device's fast loops: one row a blend-factor rule
// (blend_factor_rules.h) and the target layouts, blend and stage fit it is
// chosen for (device3d_spans.cpp chooses), and each rule's loops on every
// target layout and texture layout, one pixel at a time and at every vector
// width.  This header only declares the loops: device3d_spans.cpp defines
// those of one pixel, and device3d_spans_wide.inc and device3d_rows_wide.inc
// those of each vector width for its own file (device3d_spans_w16.cpp,
// _w32, _w64), where the loops of that width that the rows name are made.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/cpu_vectors.h"
#include "platform/device3d/device3d_pixels.h"
#include "platform/pixel/blend_factor_rules.h"
#include "platform/pixel/kernel_table.h"
#include "platform/pixel/pixel_layout.h"
#include "platform/pixel/wide_for.h"

namespace platform::pixels3d {

// Whether rule Rule only stores the source colour on layout T.
template <PixelLayout T, template <PixelLayout> class Rule>
constexpr bool kStores = std::is_same_v<Rule<T>, factor::FactorStore<T>>;

// An untinted texel of the target's colours is stored as it is by a rule
// that only stores: widening it and storing it back by truncation give the
// same colour bits.
template <PixelLayout T, PixelLayout X, template <PixelLayout> class Rule>
constexpr bool kCopies = factor::kSameColours<T, X>&& kStores<T, Rule>;

// --- the loops -------------------------------------------------------------------------------

// One pixel at a time (device3d_spans.cpp): rule Rule over a span on target
// layout T, texels of layout X (none without Textured); the row copies of
// unscaled quads, by their colour bits (Mask) or blended at one alpha; the
// copies of layouts without spare bits, as plain memory.
template <PixelLayout T, PixelLayout X, bool Textured, template <PixelLayout> class Rule>
void SingleSpan(const Pipeline& p, const Shade& shade, const Span& span);
template <typename P, uint32_t Mask, bool Keyed>
void CopyRowsScalar(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* texels, ptrdiff_t texelPitch, int count,
                    int rows, uint32_t key, uint32_t alpha);
template <PixelLayout L, bool Keyed>
void BlendRowsScalar(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* texels, ptrdiff_t texelPitch, int count,
                     int rows, uint32_t key, uint32_t alpha);
void CopyRows565(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* texels, ptrdiff_t texelPitch, int count, int rows,
                 uint32_t key, uint32_t alpha);
void CopyRows565Keyed(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* texels, ptrdiff_t texelPitch, int count,
                      int rows, uint32_t key, uint32_t alpha);

// A vector of pixels a step, in the files of each vector width: the span
// loops (device3d_spans_wide.inc), the row copies and what orders the
// streamed ones' stores (device3d_rows_wide.inc).
#define DEVICE3D_WIDE_LOOPS_OF_WIDTH(ns)                                                               \
  namespace ns {                                                                                       \
  template <PixelLayout T, PixelLayout X, bool Textured, template <PixelLayout> class Rule>            \
  void WideSpan(const Pipeline& p, const Shade& shade, const Span& span);                              \
  template <typename P, uint32_t Mask, bool Keyed>                                                     \
  void CopyRows(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int, int, uint32_t, uint32_t);         \
  template <typename P, uint32_t Mask>                                                                 \
  void CopyRowsStreamed(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int, int, uint32_t, uint32_t); \
  template <PixelLayout L, bool Keyed>                                                                 \
  void BlendRows(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int, int, uint32_t, uint32_t);        \
  void StreamedRowsDone();                                                                             \
  }
PIXEL_FOR_EVERY_WIDTH(DEVICE3D_WIDE_LOOPS_OF_WIDTH)
#undef DEVICE3D_WIDE_LOOPS_OF_WIDTH

// --- the entries ------------------------------------------------------------------------------

// A form of the loops: one pixel at a time (kSingle) or a vector width.
constexpr int kSingle = -1;

constexpr cpu::VectorWidth WidthOf(int form) { return static_cast<cpu::VectorWidth>(form); }

// Whether the vectors of a form gather fast: those of 32 and 64 bytes (the
// file of each width holds this to its vectors' kFastGather).
constexpr bool GatherFast(int form) { return form == 1 || form == 2; }

// Whether rule Rule has a wide span loop for texels of layout X on target
// layout T with the vectors of `form`: texels of the target's pixel size,
// 32-bit ones only where the vectors gather them (one by one, four to a
// vector, they would stall the vector's load); without a texture, where
// the span does more than a fill.
template <PixelLayout T, PixelLayout X, bool Textured, template <PixelLayout> class Rule, int Form>
constexpr bool kWideSpan = Textured ? sizeof(typename factor::Channels<T>::Pixel) ==
                                              sizeof(typename factor::Channels<X>::Pixel) &&
                                          (sizeof(typename factor::Channels<X>::Pixel) == 2 || GatherFast(Form))
                                    : !kStores<T, Rule>;

template <PixelLayout T, PixelLayout X, bool Textured, template <PixelLayout> class Rule, int Form>
constexpr SpanFn SpanOf() {
  if constexpr (Form != kSingle && kWideSpan<T, X, Textured, Rule, Form>) {
    return PIXEL_WIDE_FOR(WidthOf(Form), WideSpan<T, X, Textured, Rule>);
  } else {
    return &SingleSpan<T, X, Textured, Rule>;
  }
}

// The row copies of texels of layout X on target layout T: those of an
// opaque draw where the texels keep the target's colours, those of a blend
// at one alpha where they are of the target's very layout.
template <PixelLayout T, PixelLayout X, template <PixelLayout> class Rule, int Form>
constexpr TexelLoops RowsOf(TexelLoops loops) {
  using P = typename factor::Channels<T>::Pixel;
  constexpr uint32_t kMask = factor::Channels<T>::kColorMask;
  if constexpr (kCopies<T, X, Rule>) {
    if constexpr (Form == kSingle) {
      loops.rows[0] = &CopyRowsScalar<P, kMask, false>;
      loops.rows[1] = &CopyRowsScalar<P, kMask, true>;
    } else {
      if constexpr (T == PixelLayout::Rgb565) {
        loops.rows[0] = &CopyRows565;
        loops.rows[1] = &CopyRows565Keyed;
      } else {
        loops.rows[0] = PIXEL_WIDE_FOR(WidthOf(Form), CopyRows<P, kMask, false>);
        loops.rows[1] = PIXEL_WIDE_FOR(WidthOf(Form), CopyRows<P, kMask, true>);
      }
      loops.streamedRows = PIXEL_WIDE_FOR(WidthOf(Form), CopyRowsStreamed<P, kMask>);
    }
  } else if constexpr (std::is_same_v<Rule<T>, factor::FactorAlpha<T>> && T == X) {
    if constexpr (Form == kSingle) {
      loops.rows[0] = &BlendRowsScalar<T, false>;
      loops.rows[1] = &BlendRowsScalar<T, true>;
    } else {
      loops.rows[0] = PIXEL_WIDE_FOR(WidthOf(Form), BlendRows<T, false>);
      loops.rows[1] = PIXEL_WIDE_FOR(WidthOf(Form), BlendRows<T, true>);
    }
  }
  return loops;
}

template <PixelLayout T, PixelLayout X, template <PixelLayout> class Rule, int Form>
constexpr TexelLoops TexelLoopsOf() {
  TexelLoops loops{};
  loops.span = SpanOf<T, X, true, Rule, Form>();
  return RowsOf<T, X, Rule, Form>(loops);
}

template <PixelLayout T, template <PixelLayout> class Rule, int Form>
constexpr SpanEntry EntryOf() {
  SpanEntry entry{};
  entry.untextured = TexelLoops{SpanOf<T, PixelLayout::Rgb565, false, Rule, Form>(), {nullptr, nullptr}, nullptr};
  auto put = [&]<PixelLayout X>() { entry.byTexel[static_cast<int>(X)] = TexelLoopsOf<T, X, Rule, Form>(); };
  put.template operator()<PixelLayout::Rgb565>();
  put.template operator()<PixelLayout::Rgb555>();
  put.template operator()<PixelLayout::Argb1555>();
  put.template operator()<PixelLayout::Argb4444>();
  put.template operator()<PixelLayout::Rgb888>();
  put.template operator()<PixelLayout::Argb8888>();
  return entry;
}

template <template <PixelLayout> class Rule, PixelLayout T>
constexpr SpanLoops kLoopsOn{nullptr,
                             EntryOf<T, Rule, kSingle>(),
                             {EntryOf<T, Rule, static_cast<int>(cpu::VectorWidth::Bytes16)>(),
                              EntryOf<T, Rule, static_cast<int>(cpu::VectorWidth::Bytes32)>(),
                              EntryOf<T, Rule, static_cast<int>(cpu::VectorWidth::Bytes64)>()},
                             true,
                             false};

// Rule Rule's loops on every target layout the family draws on.
template <template <PixelLayout> class Rule>
constexpr kerneltable::LoopsByLayout<const SpanLoops*> kLoops = [] {
  kerneltable::LoopsByLayout<const SpanLoops*> loops{};
  loops.Put(PixelLayout::Rgb565, &kLoopsOn<Rule, PixelLayout::Rgb565>);
  loops.Put(PixelLayout::Rgb555, &kLoopsOn<Rule, PixelLayout::Rgb555>);
  loops.Put(PixelLayout::Rgb888, &kLoopsOn<Rule, PixelLayout::Rgb888>);
  return loops;
}();

// --- the table ---------------------------------------------------------------------------------

// Columns: target layouts, blend, stage fits, classes of the (unused)
// parameter; the rule.  A draw no row takes runs the generic loop.  Each
// file that includes the table holds a copy of its own: a table shared as
// an inline variable takes the rules' loops into its group of sections,
// which the linker drops from all files but one while the address
// sanitizer's records of the others still name them.
constexpr auto kSpanRows = [] {
  using namespace kerneltable;
  using namespace layoutbit;
#define RULE(r) kEveryCaller, Outcome::Draw, &kLoops<factor::r>, #r
  return std::to_array<SpanKernelRow>({
      {{kFixed, static_cast<int>(BlendKind::Opaque), {Yes}, kPAny}, RULE(FactorStore)},
      {{kFixed, static_cast<int>(BlendKind::Alpha), {Yes}, kPAny}, RULE(FactorAlpha)},
      {{kFixed, static_cast<int>(BlendKind::Add), {Yes}, kPAny}, RULE(FactorAdd)},
      {{kFixed, static_cast<int>(BlendKind::Factors), {Yes}, kPAny}, RULE(FactorPair)},
  });
#undef RULE
}();

// Every row has a loop for each of its layouts.
static_assert(std::ranges::all_of(kSpanRows, [](const SpanKernelRow& r) { return r.loops->Covers(r.gate.layouts); }));

}  // namespace platform::pixels3d
