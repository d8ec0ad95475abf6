// The loops of the image blitter's kernels that run one pixel or two at a
// time, as templates over the pixel layout and the rule of blend_rules.h,
// for the file that chooses (image_kernel_select.cpp), where the table
// (image_kernel_rows.h) makes one loop function per rule and layout.  The
// one-pixel loop is the reference: the value of texel s over d is
// rule.Pixel(rule.Texel(s), d) (through blend::Once, as each texel is used
// once), or with the plane byte a rule.Pixel(rule.Texel(s), d, a).  Rules
// with a pair form also draw two 16-bit pixels held in one 32-bit word; the
// wide loops are those of image_kernel_wide.inc.  The loops only test the
// key, the alpha byte and the counters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "engine/graphics/ddraw/image_kernel_rows.h"
#include "engine/graphics/ddraw/image_kernels.h"
#include "platform/pixel/blend_rules.h"
#include "platform/pixel/pixel_access.h"
#include "platform/pixel/pixel_pairs.h"

namespace imagekernel {

#include "engine/graphics/ddraw/image_kernel_pixels.inc"

// What a call brings to the rules: the destination weighs 256 - p on 32-bit
// screens.
inline blend::BlendInputs InputsOf(const ImageBlit& b) {
  return {b.blendParam, b.modulateColor, b.multiplyTable, blend::DestWeight::Complement256On32Bit};
}

// ---------------------------------------------------------------------------
// Loops.  Each is flattened: the rule's per-pixel work is inlined into it
// whatever the inliner's budget for the unit that instantiates every rule.
// Each works on its own copies of the call and the rule, which no store to
// the destination can alias, so that their values stay in registers.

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

// Two 16-bit pixels a step, where the first row's destination tells whether
// a single pixel goes first (the same for every row).
template <class L, class R>
[[gnu::flatten]] void PairLoop(const ImageBlit& call, const void* values) {
  static_assert(L::kBytes == 2);
  using pixelaccess::Load;
  using pixelaccess::Store;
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

}  // namespace imagekernel
