// The walks of the image-transform kernels one pixel at a time, as
// templates over the layout and the rule of blend_rules.h, for the file that
// chooses (transform_kernel_select.cpp), where the table
// (transform_kernel_rows.h) makes them, keyed and unkeyed, for every rule
// and layout.  The stretched walk steps the texels of a row once per call
// into runs that every row shares, and works out a texel once for the whole
// run of pixels that shows it; rules whose value does not read d fill the
// run, and when such a rule draws unkeyed and a texel row repeats, the row
// is a copy of the destination row before it.  The rules with wide forms
// walk a vector of pixels a step instead (transform_wide.inc).  The loops
// test only the key, the alpha byte and their counters.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/graphics/software/transform_kernel_rows.h"
#include "engine/graphics/software/transform_kernels.h"
#include "engine/graphics/software/transform_texel_runs.h"
#include "platform/pixel/blend_rules.h"
#include "platform/pixel/pixel_access.h"

namespace transformkernel {

#include "engine/graphics/software/transform_kernel_pixels.inc"

// The pixels of a row that shows one texel a pixel, whose value does not
// read d: two pixels gathered a store.
template <class P, class R>
inline void GatherRow(const R& rule, uint8_t* dest, const uint8_t* sourceRow, const std::vector<ptrdiff_t>& texelAt) {
  static_assert(std::endian::native == std::endian::little);
  using Two = std::conditional_t<sizeof(P) == 4, uint64_t, std::conditional_t<sizeof(P) == 2, uint32_t, uint16_t>>;
  const size_t n = texelAt.size();
  const ptrdiff_t* at = texelAt.data();
  auto pixel = [&](size_t x) -> Two {
    return static_cast<P>(rule.Pixel(rule.Texel(pixelaccess::Load<P>(sourceRow + at[x])), 0));
  };
  size_t x = 0;
  for (; x + 2 <= n; x += 2) {
    Two two = static_cast<Two>(pixel(x) | (pixel(x + 1) << (8 * sizeof(P))));
    std::memcpy(dest + x * sizeof(P), &two, sizeof two);
  }
  if (x < n) pixelaccess::Store<P>(dest + x * sizeof(P), static_cast<uint32_t>(pixel(x)));
}

template <class L, class R, bool Keyed>
[[gnu::flatten]] void StretchLoop(const TransformKernel& kernel, const StretchWalk& walk) {
  using P = typename L::Pixel;
  const R rule = RuleOf<R>(kernel);
  const StretchWalk w = walk;
  const uint32_t key = static_cast<P>(kernel.key);
  const size_t rowBytes = static_cast<size_t>(w.width) * sizeof(P);
  constexpr bool kReuseRows = !R::kReads && !Keyed;
  const std::vector<TexelRun> runs = RunsOf(w);
  const bool shrinking = runs.size() == static_cast<size_t>(w.width);
  const std::vector<ptrdiff_t> texelAt =
      kReuseRows && shrinking ? OffsetsOf(runs, w.texelStep) : std::vector<ptrdiff_t>{};
  uint8_t* destRow = w.dest;
  const uint8_t* readRow = w.read;
  const uint8_t* sourceRow = w.source;
  const uint8_t* alphaRow = w.alpha;
  const uint8_t* lastSourceRow = nullptr;
  const uint8_t* lastDestRow = nullptr;
  // In locals: `w` has been handed to RunsOf, so the compiler reads its
  // fields again at every texel.
  const ptrdiff_t texelStep = w.texelStep, alphaStep = w.alphaStep;
  int64_t accY = w.startY;
  for (int y = 0;;) {
    if (kReuseRows && w.sourceApart && sourceRow == lastSourceRow) {
      std::memmove(destRow, lastDestRow, rowBytes);
    } else if (kReuseRows && shrinking) {
      // One pixel a texel: a gather of the row's texels.
      if constexpr (kReuseRows) GatherRow<P>(rule, destRow, sourceRow, texelAt);
    } else {
      size_t o = 0;
      for (const TexelRun& run : runs) {
        uint32_t s = pixelaccess::Load<P>(sourceRow + static_cast<ptrdiff_t>(run.texel) * texelStep);
        bool skip = false;
        if constexpr (Keyed) skip = s == key;
        uint32_t a = 255;
        if constexpr (R::kPlane) {
          a = alphaRow[static_cast<ptrdiff_t>(run.texel) * alphaStep];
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

template <class L, class R, bool Keyed>
[[gnu::flatten]] void SpanLoop(const TransformKernel& kernel, const TransformSpan& span) {
  const R rule = RuleOf<R>(kernel);
  const TransformSpan sp = span;
  SpanPixels<L, R, Keyed>(rule, sp, static_cast<typename L::Pixel>(kernel.key), 0);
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

}  // namespace transformkernel
