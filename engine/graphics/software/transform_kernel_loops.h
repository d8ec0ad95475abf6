// The walks of the image-transform kernels, as templates over the layout and
// the rule of blend_rules.h; the kernel table
// (transform_kernel_select.cpp) instantiates them, keyed and unkeyed, for
// every rule and layout (kLoops).  The stretched walk steps the texels of a
// row once per call into runs that every row shares, and works out a texel
// once for the whole run of pixels that shows it; rules whose value does not
// read d fill the run, and when such a rule draws unkeyed and a texel row
// repeats, the row is a copy of the destination row before it.  Rules with
// wide forms blend whole rows of spread texels (transform_wide.h).  The
// loops test only the key, the alpha byte and their counters.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/pixel/pixel_access.h"
#include "engine/graphics/software/transform_kernels.h"
#include "platform/pixel/blend_rules.h"
#include "engine/graphics/software/transform_wide.h"

namespace transformkernel {

using pixelaccess::Load;
using pixelaccess::Store;

// The rule of a kernel, copied out of its values so that no store to the
// destination can alias it.
template <class R>
R RuleOf(const TransformKernel& k) {
  static_assert(std::is_trivially_copyable_v<R> && sizeof(R) <= TransformKernel::kValueBytes);
  return *std::launder(reinterpret_cast<const R*>(k.values));
}

// `n` pixels that show one texel s with plane byte a (255 without a plane).
template <class L, class R>
inline void Run(const R& rule, uint8_t* dest, const uint8_t* read, int n, uint32_t s, uint32_t a) {
  using P = typename L::Pixel;
  const auto term = rule.Texel(s);
  if constexpr (!R::kReads) {
    const uint32_t out = rule.Pixel(term, 0);
    for (int i = 0; i < n; ++i) Store<P>(dest + static_cast<size_t>(i) * sizeof(P), out);
  } else {
    for (int i = 0; i < n; ++i) {
      size_t o = static_cast<size_t>(i) * sizeof(P);
      uint32_t d = Load<P>(read + o);
      if constexpr (R::kPlane) {
        Store<P>(dest + o, rule.Pixel(term, d, a));
      } else {
        Store<P>(dest + o, rule.Pixel(term, d));
      }
    }
  }
}

// The runs of a row: the texel (counted in texel steps from the row's first)
// and how many pixels show it.  Every row of a walk has the same runs.
struct TexelRun {
  int32_t texel;
  int32_t pixels;
};

inline std::vector<TexelRun> RunsOf(const StretchWalk& w) {
  std::vector<TexelRun> runs;
  runs.reserve(static_cast<size_t>(std::min<int64_t>(w.width, (int64_t{w.width} << 16) / w.stepX + 2)));
  int64_t acc = w.startX;
  int32_t texel = 0;
  for (int x = 0;;) {
    // The pixels that show this texel: until the accumulator reaches 0.
    int64_t run = (acc + 0xFFFF) >> 16;
    int n = run < w.width - x ? static_cast<int>(run) : w.width - x;
    runs.push_back({texel, n});
    x += n;
    if (x >= w.width) break;
    acc -= run << 16;
    do {
      ++texel;
      acc += w.stepX;
    } while (acc <= 0);
  }
  return runs;
}

// Where the texel of each pixel of a row lies, `step` bytes a texel from the
// row's first.
inline std::vector<ptrdiff_t> OffsetsOf(const std::vector<TexelRun>& runs, int step) {
  std::vector<ptrdiff_t> at;
  for (const TexelRun& run : runs) at.insert(at.end(), static_cast<size_t>(run.pixels), ptrdiff_t{run.texel} * step);
  return at;
}

// The pixels of a row that shows one texel a pixel, whose value does not
// read d: two pixels gathered a store.
template <class P, class R>
inline void GatherRow(const R& rule, uint8_t* dest, const uint8_t* sourceRow, const std::vector<ptrdiff_t>& texelAt) {
  static_assert(std::endian::native == std::endian::little);
  using Two = std::conditional_t<sizeof(P) == 4, uint64_t, std::conditional_t<sizeof(P) == 2, uint32_t, uint16_t>>;
  const size_t n = texelAt.size();
  const ptrdiff_t* at = texelAt.data();
  auto pixel = [&](size_t x) -> Two { return static_cast<P>(rule.Pixel(rule.Texel(Load<P>(sourceRow + at[x])), 0)); };
  size_t x = 0;
  for (; x + 2 <= n; x += 2) {
    Two two = static_cast<Two>(pixel(x) | (pixel(x + 1) << (8 * sizeof(P))));
    std::memcpy(dest + x * sizeof(P), &two, sizeof two);
  }
  if (x < n) Store<P>(dest + x * sizeof(P), static_cast<uint32_t>(pixel(x)));
}

template <class L, class R, bool Keyed, platform::cpu::VectorWidth Width>
[[gnu::flatten]] void StretchLoop(const TransformKernel& kernel, const StretchWalk& walk) {
  using P = typename L::Pixel;
  const R rule = RuleOf<R>(kernel);
  const StretchWalk w = walk;
  const uint32_t key = static_cast<P>(kernel.key);
  const size_t rowBytes = static_cast<size_t>(w.width) * sizeof(P);
  constexpr bool kReuseRows = !R::kReads && !Keyed;
  // Rules with wide forms: the row's texels (and alpha bytes) spread one per
  // pixel into buffers kept while the texel row repeats (unless the texels
  // share the destination's memory), then blended a vector a step
  // (transform_wide.h).
  constexpr bool kSpread = kWideRows<R>;
  const std::vector<TexelRun> runs = RunsOf(w);
  const bool shrinking = runs.size() == static_cast<size_t>(w.width);
  const bool gather = kSpread || (kReuseRows && shrinking);
  const std::vector<ptrdiff_t> texelAt = gather ? OffsetsOf(runs, w.texelStep) : std::vector<ptrdiff_t>{};
  const std::vector<ptrdiff_t> alphaAt = kSpread && R::kPlane ? OffsetsOf(runs, w.alphaStep) : std::vector<ptrdiff_t>{};
  std::vector<uint8_t> spread(kSpread ? rowBytes : 0), spreadAlpha(alphaAt.size());
  const uint8_t* spreadRow = nullptr;
  constexpr auto wideRow = [] {
    if constexpr (kSpread) {
      return PIXEL_WIDE_FOR(Width, Row<L, R, Keyed>);
    } else {
      return nullptr;
    }
  }();
  uint8_t* destRow = w.dest;
  const uint8_t* readRow = w.read;
  const uint8_t* sourceRow = w.source;
  const uint8_t* alphaRow = w.alpha;
  const uint8_t* lastSourceRow = nullptr;
  const uint8_t* lastDestRow = nullptr;
  int64_t accY = w.startY;
  for (int y = 0;;) {
    if constexpr (kSpread) {
      if (sourceRow != spreadRow || !w.sourceApart) {
        for (size_t x = 0; x < texelAt.size(); ++x) Store<P>(&spread[x * sizeof(P)], Load<P>(sourceRow + texelAt[x]));
        for (size_t x = 0; x < alphaAt.size(); ++x) spreadAlpha[x] = alphaRow[alphaAt[x]];
        spreadRow = sourceRow;
      }
      if constexpr (kSpread)
        wideRow(rule, {spread.data(), R::kPlane ? spreadAlpha.data() : nullptr, destRow, readRow, w.width, key});
    } else if (kReuseRows && w.sourceApart && sourceRow == lastSourceRow) {
      std::memmove(destRow, lastDestRow, rowBytes);
    } else if (kReuseRows && shrinking) {
      // One pixel a texel: a gather of the row's texels.
      if constexpr (kReuseRows) GatherRow<P>(rule, destRow, sourceRow, texelAt);
    } else {
      size_t o = 0;
      for (const TexelRun& run : runs) {
        uint32_t s = Load<P>(sourceRow + static_cast<ptrdiff_t>(run.texel) * w.texelStep);
        bool skip = false;
        if constexpr (Keyed) skip = s == key;
        uint32_t a = 255;
        if constexpr (R::kPlane) {
          a = alphaRow[static_cast<ptrdiff_t>(run.texel) * w.alphaStep];
          skip = skip || a == 0;
        }
        if (!skip) Run<L>(rule, destRow + o, readRow + o, run.pixels, s, a);
        o += static_cast<size_t>(run.pixels) * sizeof(P);
      }
    }
    lastSourceRow = sourceRow;
    lastDestRow = destRow;
    if (++y >= w.height) break;
    destRow += w.destPitch;
    readRow += w.readPitch;
    accY -= 0x10000;
    while (accY <= 0) {
      sourceRow += w.sourcePitch;
      if constexpr (R::kPlane) alphaRow += w.alphaPitch;
      accY += w.stepY;
    }
  }
}

template <class L, class R, bool Keyed, platform::cpu::VectorWidth Width>
[[gnu::flatten]] void SpanLoop(const TransformKernel& kernel, const TransformSpan& span) {
  using P = typename L::Pixel;
  const R rule = RuleOf<R>(kernel);
  const TransformSpan sp = span;
  const uint32_t key = static_cast<P>(kernel.key);
  // Rules with wide forms draw the leading whole vectors there.
  const int wide = DrawWideSpan<L, R, Keyed, Width>(rule, sp, key);
  uint32_t u = static_cast<uint32_t>(sp.u) + static_cast<uint32_t>(wide) * static_cast<uint32_t>(sp.du);
  uint32_t v = static_cast<uint32_t>(sp.v) + static_cast<uint32_t>(wide) * static_cast<uint32_t>(sp.dv);
  for (int i = wide; i < sp.count; ++i, u += static_cast<uint32_t>(sp.du), v += static_cast<uint32_t>(sp.dv)) {
    uint32_t tu = static_cast<uint32_t>(static_cast<int32_t>(u) >> kSpanFractionBits);
    uint32_t tv = static_cast<uint32_t>(static_cast<int32_t>(v) >> kSpanFractionBits);
    if (tu >= sp.texelWidth || tv >= sp.texelHeight) continue;
    uint32_t s =
        Load<P>(sp.source + static_cast<ptrdiff_t>(tv) * sp.sourcePitch + static_cast<ptrdiff_t>(tu) * L::kBytes);
    if constexpr (Keyed) {
      if (s == key) continue;
    }
    uint32_t a = 255;
    if constexpr (R::kPlane) {
      a = sp.alpha[static_cast<ptrdiff_t>(tv) * sp.alphaPitch + static_cast<ptrdiff_t>(tu)];
      if (a == 0) continue;
    }
    size_t o = static_cast<size_t>(i) * sizeof(P);
    Run<L>(rule, sp.dest + o, sp.read + o, 1, s, a);
  }
}

// The rule's values for a call, built in place in the kernel.
template <class R, class L>
void Prepare(void* values, PixelLayout, const TransformCall& call) {
  const blend::BlendInputs in{call.blendParam, call.modulateColor, call.multiplyTable,
                              blend::DestWeight::Complement255};
  if constexpr (std::is_same_v<L, Generic16Layout>) {
    PixelFormat none{};
    const L lay = MakeGeneric16Layout(call.screenFormat != nullptr ? *call.screenFormat : none);
    ::new (values) R(blend::WithValues<R>(blend::BlendValues<L>(lay, in)));
  } else {
    ::new (values) R(blend::WithValues<R>(blend::BlendValues<L>(L{}, in)));
  }
}

template <class L, class Rule, platform::cpu::VectorWidth Width>
constexpr TransformEntry kEntry = {{&StretchLoop<L, Rule, false, Width>, &StretchLoop<L, Rule, true, Width>},
                                   {&SpanLoop<L, Rule, false, Width>, &SpanLoop<L, Rule, true, Width>}};

// Rule R (on layout L) with its loops.
template <class R, class L>
constexpr TransformLoops kLoopsOn = [] {
  using platform::cpu::VectorWidth;
  return TransformLoops{
      &Prepare<R, L>,
      kEntry<L, R, VectorWidth::Bytes16>,
      {kEntry<L, R, VectorWidth::Bytes16>, kEntry<L, R, VectorWidth::Bytes32>, kEntry<L, R, VectorWidth::Bytes64>},
      R::kKey,
      R::kPlainKey,
  };
}();

// The loops of rule R with parameters P (blend_rules.h) on every layout it
// has a form for.
template <template <class...> class R, class... P>
constexpr kerneltable::LoopsByLayout<const TransformLoops*> kLoops = [] {
  kerneltable::LoopsByLayout<const TransformLoops*> loops{};
  auto put = [&]<class L>(L) {
    if constexpr ((R<L, P...>::kLayouts & LayoutBitOf(L::kLayout)) != 0) {
      loops.Put(L::kLayout, &kLoopsOn<R<L, P...>, L>);
    }
  };
  put(blend::Index8Layout{});
  put(Rgb565Layout{});
  put(Rgb555Layout{});
  put(Generic16Layout{});
  put(Rgb888Layout{});
  return loops;
}();

}  // namespace transformkernel
