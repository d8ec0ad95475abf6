// The loops of the image blitter's kernels, as templates over the pixel
// layout and the rule of blend_rules.h; the kernel table
// (image_kernel_select.cpp) instantiates them, one loop function per rule
// and layout (kLoops).  The one-pixel loop is the reference: the value of
// texel s over d is rule.Pixel(rule.Texel(s), d) (through blend::Once, as
// each texel is used once), or with the plane byte a
// rule.Pixel(rule.Texel(s), d, a).  Rules with a pair form also draw two
// 16-bit pixels held in one 32-bit word, and those with wide forms
// (blend_rules_wide.inc) a vector of pixels.  The loops only test the key,
// the alpha byte and the counters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "engine/graphics/ddraw/image_kernels.h"
#include "platform/pixel/blend_rules.h"
#include "platform/pixel/kernel_table.h"
#include "platform/pixel/pixel_access.h"
#include "platform/pixel/pixel_pairs.h"
#include "platform/pixel/vector_width.h"
#include "platform/cpu_vectors.h"

namespace imagekernel {

using pixelaccess::Load;
using pixelaccess::Store;

// The rule of a choice, copied out of its values so that no store to the
// destination can alias it.
template <class R>
R RuleIn(const void* values) {
  static_assert(std::is_trivially_copyable_v<R> && sizeof(R) <= kImageValueBytes);
  return *std::launder(reinterpret_cast<const R*>(values));
}

// What a call brings to the rules: the destination weighs 256 - p on 32-bit
// screens.
inline blend::BlendInputs InputsOf(const ImageBlit& b) {
  return {b.blendParam, b.modulateColor, b.multiplyTable, blend::DestWeight::Complement256On32Bit};
}

// The rules with wide forms the wide loop runs: those of the fixed layouts
// whose texel is not modulated.
template <class L, class R>
constexpr bool kWideImage =
    !std::is_same_v<L, Generic16Layout> && std::is_same_v<typename R::Mod, blend::NoMod> && blend::WideOn<R, L>();

// ---------------------------------------------------------------------------
// Loops.  Each is flattened: the rule's per-pixel work is inlined into it
// whatever the inliner's budget for the unit that instantiates every rule.
// Each works on its own copies of the call and the rule, which no store to
// the destination can alias, so that their values stay in registers.

struct Rows {
  uint8_t* dest;
  const uint8_t* source;
  const uint8_t* back;
  const uint8_t* alpha;
};

inline Rows RowsAt(const ImageBlit& b, int y) {
  ptrdiff_t yy = y;
  return {b.dest + yy * b.destPitch, b.source + yy * b.sourcePitch, b.back + yy * b.backPitch,
          b.alpha != nullptr ? b.alpha + yy * b.alphaPitch : nullptr};
}

// One texel at column x of a row.
template <class L, class R, bool Keyed>
inline void OnePixel(const Rows& r, int x, uint32_t key, const R& rule) {
  using P = typename L::Pixel;
  size_t o = static_cast<size_t>(x) * sizeof(P);
  uint32_t s = Load<P>(r.source + o);
  if constexpr (Keyed) {
    if (s == key) return;
  }
  uint32_t out;
  if constexpr (R::kPlane) {
    uint32_t a = r.alpha[x];
    if (a == 0) return;
    out = rule.Pixel(rule.Texel(s), Load<P>(r.back + o), a);
  } else {
    out = blend::Once(rule, s, Load<P>(r.back + o));
  }
  Store<P>(r.dest + o, out);
}

template <class L, class R, bool Keyed>
[[gnu::flatten]] void SingleLoop(const ImageBlit& call, const void* values) {
  const ImageBlit b = call;
  const R rule = RuleIn<R>(values);
  const uint32_t key = static_cast<typename L::Pixel>(b.key);
  for (int y = 0; y < b.height; ++y) {
    Rows r = RowsAt(b, y);
    for (int x = 0; x < b.width; ++x) OnePixel<L, R, Keyed>(r, x, key, rule);
  }
}

// The wide loops, once per vector width (16 and 32 bytes).
#define PIXEL_WIDE_LOOPS_FILE "engine/graphics/ddraw/image_kernel_wide.inc"
#include "platform/pixel/wide_widths.inc"

// Two 16-bit pixels a step, where the first row's destination tells whether
// a single pixel goes first (the same for every row).
template <class L, class R>
[[gnu::flatten]] void PairLoop(const ImageBlit& call, const void* values) {
  static_assert(L::kBytes == 2);
  const ImageBlit b = call;
  const R rule = RuleIn<R>(values);
  const bool lead = pixelpairs::LeadsWithOne(b.dest);
  for (int y = 0; y < b.height; ++y) {
    Rows r = RowsAt(b, y);
    pixelpairs::WalkRow(
        lead, b.width,
        [&](int x) {
          size_t o = static_cast<size_t>(x) * 2;
          Store<uint16_t>(r.dest + o, blend::Once(rule, Load<uint16_t>(r.source + o), Load<uint16_t>(r.back + o)));
        },
        [&](int x) {
          size_t o = static_cast<size_t>(x) * 2;
          Store<uint32_t>(r.dest + o,
                          rule.PairPixel(rule.PairTexel(Load<uint32_t>(r.source + o)), Load<uint32_t>(r.back + o)));
        });
  }
}

// The fastest loop of rule R on layout L, unkeyed or keyed, with the vectors
// of `Width`: pixel pairs (16-bit layouts, unkeyed), else the wide loop,
// else one pixel at a time.
template <class L, class R, bool Keyed, platform::cpu::VectorWidth Width>
constexpr ImageLoop FastLoop() {
  if constexpr (R::kPairs && L::kBytes == 2 && !Keyed) {
    return &PairLoop<L, R>;
  } else if constexpr (kWideImage<L, R>) {
    return PIXEL_WIDE_FOR(Width, WideLoop<L, R, Keyed>);
  } else {
    return &SingleLoop<L, R, Keyed>;
  }
}

// The values of rule R on layout L for a call, built in place.
template <class R, class L>
void Prepare(void* values, const ImageBlit& b) {
  ::new (values) R(blend::WithValues<R>(blend::BlendValues<L>(L{}, InputsOf(b))));
}

// The generic layout's values are read from the screen's pixel format,
// which the choice does not hold: its loops make them at every call, and
// draw nothing without a format.
template <class R, ImageLoop Loop>
void WithOwnValues(const ImageBlit& b, const void*) {
  if (b.screenFormat == nullptr) return;
  alignas(16) unsigned char values[kImageValueBytes];
  ::new (values)
      R(blend::WithValues<R>(blend::BlendValues<Generic16Layout>(MakeGeneric16Layout(*b.screenFormat), InputsOf(b))));
  Loop(b, values);
}

inline void PrepareNothing(void*, const ImageBlit&) {}

// Loop as the choice runs it on layout L.
template <class R, class L, ImageLoop Loop>
constexpr ImageLoop Chosen() {
  if constexpr (std::is_same_v<L, Generic16Layout>) {
    return &WithOwnValues<R, Loop>;
  } else {
    return Loop;
  }
}

// Rule R's fastest loops on layout L with the vectors of `Width`, unkeyed
// and keyed.
template <class R, class L, platform::cpu::VectorWidth Width>
constexpr ImageEntry kFastEntry = {
    {Chosen<R, L, FastLoop<L, R, false, Width>()>(), Chosen<R, L, FastLoop<L, R, true, Width>()>()}};

// Rule R (on layout L) with its loops.
template <class R, class L>
constexpr ImageLoops kLoopsOn = [] {
  using platform::cpu::VectorWidth;
  ImagePrepareFn prepare = nullptr;
  if constexpr (std::is_same_v<L, Generic16Layout>) {
    prepare = &PrepareNothing;
  } else {
    prepare = &Prepare<R, L>;
  }
  return ImageLoops{
      prepare,
      {{Chosen<R, L, &SingleLoop<L, R, false>>(), Chosen<R, L, &SingleLoop<L, R, true>>()}},
      {kFastEntry<R, L, VectorWidth::Bytes16>, kFastEntry<R, L, VectorWidth::Bytes32>,
       kFastEntry<R, L, VectorWidth::Bytes64>},
      R::kKey,
      R::kPlainKey,
  };
}();

// The loops of rule R with parameters P (blend_rules.h) on every layout it
// has a form for.
template <template <class...> class R, class... P>
constexpr kerneltable::LoopsByLayout<const ImageLoops*> kLoops = [] {
  kerneltable::LoopsByLayout<const ImageLoops*> loops{};
  auto put = [&]<class L>(L) {
    if constexpr ((R<L, P...>::kLayouts & LayoutBitOf(L::kLayout)) != 0) {
      loops.Put(L::kLayout, &kLoopsOn<R<L, P...>, L>);
    }
  };
  put(Rgb565Layout{});
  put(Rgb555Layout{});
  put(Generic16Layout{});
  put(Rgb888Layout{});
  return loops;
}();

}  // namespace imagekernel
