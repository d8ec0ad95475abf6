// The textured span loops and their choice.  The 8-bit loop copies palette
// indices; the 16- and 32-bit loops copy texels, keyed or not.
#include "engine/graphics/software/texel_spans.h"

#include <cstddef>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/pixel/pixel_access.h"

namespace {

using pixelaccess::Load;
using pixelaccess::Store;

template <class P>
inline uint8_t* DestAt(const TexelSpanCall& c, int x, int y) {
  return c.dest + static_cast<ptrdiff_t>(y) * c.destPitch + static_cast<ptrdiff_t>(x) * sizeof(P);
}

template <class P>
inline const uint8_t* TexelAt(const TexelSpanCall& c, uint32_t tu, uint32_t tv) {
  return c.texels + static_cast<ptrdiff_t>(tv) * c.texelPitch + static_cast<ptrdiff_t>(tu) * sizeof(P);
}

// The texel copied, or (kKeyed) skipped when it equals the key; on 8 bits
// the key is index 0.
template <class P, bool kKeyed>
[[gnu::flatten]] void CopySpan(const TexelSpanCall& call, int x, int y, int count, uint32_t u, uint32_t v) {
  const TexelSpanCall c = call;
  const uint32_t key = static_cast<P>(c.key);
  uint8_t* out = DestAt<P>(c, x, y);
  for (int i = 0; i < count; ++i, u += c.du, v += c.dv, out += sizeof(P)) {
    uint32_t tu = u >> 18, tv = v >> 18;
    if (tu >= c.width || tv >= c.height) continue;
    uint32_t s = Load<P>(TexelAt<P>(c, tu, tv));
    if (kKeyed && s == key) continue;
    Store<P>(out, s);
  }
}

template <class P>
TexelSpanFn CopyFor(bool keyed) {
  return keyed ? &CopySpan<P, true> : &CopySpan<P, false>;
}

}  // namespace

void ChooseTexelSpan(const TexelSpanSettings& s, TexelSpanCall* call) {
  call->span = nullptr;
  call->rule = "Nothing";
  const bool keyed = s.transparent == 1;
  switch (s.layout) {
    case ScreenLayout::Index8:
      call->key = 0;
      call->span = CopyFor<uint8_t>(s.transparent != 0);
      call->rule = "Index";
      return;
    case ScreenLayout::Rgb565:
    case ScreenLayout::Rgb555:
    case ScreenLayout::Generic16:
    case ScreenLayout::Rgb888:
      if (s.blendMode == BlendNone && !s.plane && s.modulateColor == 0xFFFFFFFFu) {
        call->span = s.layout == ScreenLayout::Rgb888 ? CopyFor<uint32_t>(keyed) : CopyFor<uint16_t>(keyed);
        call->rule = "Copy";
      }
      return;
    default:
      return;
  }
}
