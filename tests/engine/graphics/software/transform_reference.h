// A slow reference of the image-transform kernels, one pixel at a time,
// written channel by channel from the rules of the stretched and transformed
// draws rather than from the kernels' code: which variant a call takes (the
// gates of p, the alpha plane, modulation, sixteen levels, the key test of
// each walker) and the value it writes.  The packed saturating add and
// subtract are the shared rules of pixel_rules.h, which have tests of their
// own.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/graphics/draw_state.h"
#include "platform/pixel/pixel_layout.h"
#include "platform/pixel/pixel_rules.h"
#include "engine/graphics/software/transform_kernels.h"

namespace transformref {

struct Screen {
  PixelLayout layout;
  PixelFormat format;  // the generic layout's channels
  uint32_t mask[3];    // red, green, blue
  int shift[3];
  int width[3];
};

inline Screen ScreenOf(PixelLayout layout, const PixelFormat& generic = {}) {
  Screen s{layout, generic, {}, {}, {}};
  auto set = [&](int c, uint32_t mask) {
    s.mask[c] = mask;
    int shift = 0;
    while (mask != 0 && ((mask >> shift) & 1u) == 0) ++shift;
    int width = 0;
    while (((mask >> (shift + width)) & 1u) != 0) ++width;
    s.shift[c] = shift;
    s.width[c] = width;
  };
  switch (layout) {
    case PixelLayout::Rgb565:
      set(0, 0xF800), set(1, 0x07E0), set(2, 0x001F);
      break;
    case PixelLayout::Rgb555:
      set(0, 0x7C00), set(1, 0x03E0), set(2, 0x001F);
      break;
    case PixelLayout::Rgb888:
      set(0, 0xFF0000), set(1, 0x00FF00), set(2, 0x0000FF);
      break;
    case PixelLayout::Generic16:
      set(0, generic.redMask), set(1, generic.greenMask), set(2, generic.blueMask);
      break;
    default:
      break;
  }
  return s;
}

inline int Bytes(const Screen& s) {
  return s.layout == PixelLayout::Index8 ? 1 : s.layout == PixelLayout::Rgb888 ? 4 : 2;
}

struct State {
  int mode;
  int p;
  uint32_t m;  // ModulateColor
  int fast;
  int transparent;
  uint32_t key;
  TransformWalker walker;
};

inline uint32_t Ch(const Screen& s, uint32_t x, int c) { return (x & s.mask[c]) >> s.shift[c]; }
inline uint32_t Put(const Screen& s, int c, uint32_t v) { return v << s.shift[c]; }
inline uint32_t T(uint32_t i, uint32_t j) { return (i * j) / 256; }
inline uint32_t ModByte(uint32_t m, int c) { return (m >> (16 - 8 * c)) & 0xFF; }

// The sum of x >> k over the set bits of a level n (16: x, 8: x >> 1, ... 1: x >> 4).
inline uint32_t Levels(uint32_t x, uint32_t n) {
  uint32_t sum = 0;
  for (int k = 0; k <= 4; ++k) {
    if ((n & (16u >> k)) != 0) sum += x >> k;
  }
  return sum;
}

inline int FloorDiv256(int v) {
  int q = v / 256;
  return (v % 256 < 0) ? q - 1 : q;
}

template <class F>
uint32_t PerChannel(const Screen& s, F f) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) out |= Put(s, c, f(c));
  return out;
}

inline uint32_t SatOp(const Screen& s, bool add, uint32_t d, uint32_t a) {
  using namespace pixelrule;
  switch (s.layout) {
    case PixelLayout::Rgb565:
      return add ? SatAdd(Rgb565Layout{}, d, a) : SatSub(Rgb565Layout{}, d, a);
    case PixelLayout::Rgb555:
      return add ? SatAdd(Rgb555Layout{}, d, a) : SatSub(Rgb555Layout{}, d, a);
    case PixelLayout::Rgb888:
      return add ? SatAdd(Rgb888Layout{}, d, a) : SatSub(Rgb888Layout{}, d, a);
    default: {
      Generic16Layout g = MakeGeneric16Layout(s.format);
      return add ? SatAdd(g, d, a) : SatSub(g, d, a);
    }
  }
}

// What the pixel under texel s (alpha byte a, -1 without a plane) becomes
// over d; nothing when it is left unchanged.
inline std::optional<uint32_t> Pixel(const Screen& sc, const State& st, uint32_t s, uint32_t d, int a) {
  const uint32_t low = sc.layout == PixelLayout::Rgb888   ? 0xFFFFFFFFu
                       : sc.layout == PixelLayout::Index8 ? 0xFFu
                                                          : 0xFFFFu;
  s &= low;
  d &= low;
  const bool stretch = st.walker == TransformWalker::Stretch;
  auto keyed = [&](bool plainCopy) {
    if (!stretch) return st.transparent == 1;
    return plainCopy ? (st.transparent & 1) != 0 : st.transparent != 0;
  };
  if (sc.layout == PixelLayout::Index8) {
    if (keyed(true) && s == 0) return std::nullopt;
    return s;
  }
  const bool plane = a >= 0;
  const bool modded = st.m != 0xFFFFFFFFu;
  const bool generic = sc.layout == PixelLayout::Generic16;
  const uint32_t p = static_cast<uint32_t>(st.p < 0 ? 0 : st.p > 255 ? 255 : st.p);
  const uint32_t key = st.key & low;
  int mode = st.mode;
  if (mode < 0 || mode > 4) return std::nullopt;

  // The gates of p.
  if (mode == BlendAlpha || mode == BlendAdd || mode == BlendSub) {
    if (plane || st.fast == 0) {
      if (p == 0) return std::nullopt;
    } else if (((p + 1) & ~15u) == 0) {
      return std::nullopt;
    }
    if (mode == BlendAlpha && p == 255) mode = BlendNone;
  }
  // The transformed walkers draw nothing with a plane and modulation on the
  // generic layout, except BlendNone.
  if (!stretch && generic && plane && modded && (mode == BlendAlpha || mode == BlendAdd || mode == BlendSub)) {
    return std::nullopt;
  }

  if (mode != BlendMul) {
    bool plainCopy = mode == BlendNone && !plane && (!modded || generic);
    if (keyed(plainCopy) && s == key) return std::nullopt;
    if (plane && a == 0) return std::nullopt;
  }

  auto table = [&](uint32_t x) { return PerChannel(sc, [&](int c) { return T(ModByte(st.m, c), Ch(sc, x, c)); }); };
  auto fastMod = [&](uint32_t x) {
    return PerChannel(sc, [&](int c) { return Levels(Ch(sc, x, c), (ModByte(st.m, c) + 1) >> 4); });
  };
  auto levels = [&](uint32_t x, uint32_t n) { return PerChannel(sc, [&](int c) { return Levels(Ch(sc, x, c), n); }); };
  const uint32_t k = (p + 1) >> 4;

  switch (mode) {
    case BlendNone: {
      if (plane) {
        uint32_t t = modded ? table(s) : s;
        if (a == 255) return t;
        return PerChannel(sc, [&](int c) {
          int dc = static_cast<int>(Ch(sc, d, c));
          return static_cast<uint32_t>(dc + FloorDiv256((static_cast<int>(Ch(sc, t, c)) - dc) * a));
        });
      }
      if (!modded || generic) return s;
      return st.fast != 0 ? fastMod(s) : table(s);
    }
    case BlendAlpha: {
      if (plane) {
        uint32_t t = modded ? table(s) : s;
        if (a == 255) {
          return PerChannel(sc, [&](int c) { return T(p, Ch(sc, t, c)) + T(255 - p, Ch(sc, d, c)); });
        }
        int e = static_cast<int>((static_cast<uint32_t>(a) * p) >> 8);
        return PerChannel(sc, [&](int c) {
          int dc = static_cast<int>(Ch(sc, d, c));
          return static_cast<uint32_t>(dc + FloorDiv256((static_cast<int>(Ch(sc, t, c)) - dc) * e));
        });
      }
      if (generic || st.fast == 0) {
        uint32_t t = modded && !generic ? table(s) : s;
        return PerChannel(sc, [&](int c) { return T(p, Ch(sc, t, c)) + T(255 - p, Ch(sc, d, c)); });
      }
      if (!modded && k == 8) {
        // The exact average; outside the channels, the bits d and s share.
        uint32_t outside = ~(sc.mask[0] | sc.mask[1] | sc.mask[2]) & low;
        return (PerChannel(sc, [&](int c) { return (Ch(sc, s, c) + Ch(sc, d, c)) / 2; })) | (d & s & outside);
      }
      uint32_t t = modded ? fastMod(s) : s;
      return levels(t, k) + levels(d, 16 - k);
    }
    case BlendAdd:
    case BlendSub: {
      uint32_t amount;
      if (plane || generic || st.fast == 0) {
        uint32_t t = modded && (plane || !generic) ? table(s) : s;
        amount = PerChannel(sc, [&](int c) { return T(p, Ch(sc, t, c)); });
        if (plane && a != 255) {
          amount = PerChannel(sc, [&](int c) { return (static_cast<uint32_t>(a) * Ch(sc, amount, c)) >> 8; });
        }
      } else {
        amount = levels(modded ? fastMod(s) : s, k);
      }
      return SatOp(sc, mode == BlendAdd, d, amount) & low;
    }
    default: {  // BlendMul
      uint32_t t = modded && !generic ? table(s) : s;
      return PerChannel(sc, [&](int c) {
        uint32_t max = (1u << sc.width[c]) - 1;
        return max == 0 ? 0 : Ch(sc, d, c) * Ch(sc, t, c) / max;
      });
    }
  }
}

// The texel that pixel k (0-based from the unclipped edge) of an axis of
// `size` pixels shows of `texels` texels, mirrored or not.
inline int64_t TexelOf(int64_t k, int64_t step, int64_t texels, bool mirrored) {
  int64_t t = k * 65536 / step;
  return mirrored ? texels - 1 - t : t;
}

}  // namespace transformref
