// The blend-factor rules of the 3D device, one pixel at a time, on colours
// of 8-bit channels: a channel of w bits is widened to c x 255 / (2^w - 1)
// and stored back by truncation, products are rounded ((x + 127) / 255),
// and a source s is blended over a destination d by a pair of factors as
// min(255, (s x Fs + d x Fd + 127) / 255) per channel.  As with the rules of
// blend_rules.h, the work splits in two: what a texel gives, worked out from
// the texel alone (Source: its channels widened, the colour tinted by the
// diffuse colour, its alpha made), and the value a rule writes over d
// (Pixel).  These single-pixel forms are the reference: the wide forms
// (blend_factor_rules_wide.inc) and every loop built on them give exactly
// their values.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/pixel/pixel_layout.h"

namespace factor {

// The factors of a blend, in the order the device numbers them.
enum class Factor : uint8_t { Zero, One, SourceAlpha, InvSourceAlpha, InvDestColor, SourceColor };

// A colour: red, green, blue and alpha, 0 to 255 each.
using Rgba = std::array<uint32_t, 4>;

// (x + 127) / 255 for 0 <= x <= 65662, without a division.
constexpr uint32_t Div255Nearest(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// a x b / 255, rounded.
constexpr uint32_t Modulate(uint32_t a, uint32_t b) { return Div255Nearest(a * b); }

// Div255Nearest(s x a + d x (255 - a)) for two channels at once, each in the low
// byte of a 16-bit lane of s and d (0x00XX00YY): every lane stays below
// 65536, so none carries into the next.
constexpr uint32_t BlendPair(uint32_t s, uint32_t d, uint32_t a) {
  uint32_t x = s * a + d * (255 - a) + 0x00800080u;
  x += (x >> 8) & 0x00FF00FFu;
  return (x >> 8) & 0x00FF00FFu;
}

// One channel of a blend by a factor pair: min(255, (s x fs + d x fd + 127) / 255).
constexpr uint32_t BlendChannel(uint32_t s, uint32_t fs, uint32_t d, uint32_t fd) {
  return std::min<uint32_t>(255, (s * fs + d * fd + 127) / 255);
}

// The weight factor f gives channel c (0 red to 3 alpha) of source s over
// destination d.
constexpr uint32_t FactorOf(Factor f, const Rgba& s, const Rgba& d, int c) {
  switch (f) {
    case Factor::Zero:
      return 0;
    case Factor::One:
      return 255;
    case Factor::SourceAlpha:
      return s[3];
    case Factor::InvSourceAlpha:
      return 255 - s[3];
    case Factor::InvDestColor:
      return 255 - d[static_cast<size_t>(c)];
    case Factor::SourceColor:
      return s[static_cast<size_t>(c)];
  }
  return 0;
}

// --- channels ----------------------------------------------------------------------

// A channel of `field` of a pixel widened to 8 bits; `absent` for a layout
// without it (a field of width 0).  Any width up to 32 bits.
constexpr uint32_t Widen(uint32_t bits, const ChannelField& field, uint32_t absent) {
  if (field.width == 0) return absent;
  const uint64_t v = (bits & field.mask) >> field.shift;
  const uint64_t max = (uint64_t{1} << field.width) - 1u;
  return static_cast<uint32_t>(v * 255u / max);
}

// An 8-bit channel value in `field`, by truncation (a field wider than 8
// bits gets the value scaled up).
constexpr uint32_t Narrow(uint32_t v8, const ChannelField& field) {
  if (field.width == 0) return 0;
  uint64_t v;
  if (field.width <= 8) {
    v = v8 >> (8 - field.width);
  } else {
    const int n = field.width - 8;
    v = (uint64_t{v8} << n) + uint64_t{v8} * ((uint64_t{1} << n) - 1u) / 255u;
  }
  return static_cast<uint32_t>((v << field.shift) & field.mask);
}

// c x 255 / (2^w - 1) for every c of w bits (w up to 6).
constexpr std::array<uint8_t, 64> WidenTable(int width) {
  std::array<uint8_t, 64> t{};
  const uint32_t max = (1u << width) - 1u;
  for (uint32_t c = 0; c <= max; ++c) t[c] = static_cast<uint8_t>(c * 255u / max);
  return t;
}
inline constexpr std::array<uint8_t, 64> kWiden4 = WidenTable(4);
inline constexpr std::array<uint8_t, 64> kWiden5 = WidenTable(5);
inline constexpr std::array<uint8_t, 64> kWiden6 = WidenTable(6);

// The layouts the device's fast loops read and write, in 8-bit channels:
// Rgba widens a pixel (alpha 255 where the layout has none) and Pack
// narrows a colour back by truncation (the targets keep no alpha, so only
// their colour bits are written).  kColorMask: the red, green and blue bits.
template <PixelLayout L>
struct Channels;

// 5:6:5 (GreenBits 6) and 5:5:5 (GreenBits 5).
template <int GreenBits>
struct Channels16 {
  using Pixel = uint16_t;
  static constexpr bool kAlpha = false;
  static constexpr int kGreenBits = GreenBits;
  static constexpr int kRedShift = 5 + GreenBits;
  static constexpr uint32_t kColorMask = (1u << (10 + GreenBits)) - 1;
  static constexpr Rgba Of(uint32_t v) {
    const uint32_t g = GreenBits == 6 ? kWiden6[(v >> 5) & 63] : kWiden5[(v >> 5) & 31];
    return {kWiden5[(v >> kRedShift) & 31], g, kWiden5[v & 31], 255};
  }
  static constexpr uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) {
    return (r >> 3) << kRedShift | (g >> (8 - GreenBits)) << 5 | b >> 3;
  }
};

template <>
struct Channels<PixelLayout::Rgb565> : Channels16<6> {};

template <>
struct Channels<PixelLayout::Rgb555> : Channels16<5> {};

template <>
struct Channels<PixelLayout::Argb1555> : Channels16<5> {
  static constexpr bool kAlpha = true;
  static constexpr Rgba Of(uint32_t v) {
    Rgba c = Channels16<5>::Of(v);
    c[3] = (v & 0x8000u) != 0 ? 255 : 0;
    return c;
  }
};

template <>
struct Channels<PixelLayout::Argb4444> {
  using Pixel = uint16_t;
  static constexpr bool kAlpha = true;
  static constexpr uint32_t kColorMask = 0x0FFF;
  static constexpr Rgba Of(uint32_t v) {
    return {kWiden4[(v >> 8) & 15], kWiden4[(v >> 4) & 15], kWiden4[v & 15], kWiden4[(v >> 12) & 15]};
  }
};

template <>
struct Channels<PixelLayout::Rgb888> {
  using Pixel = uint32_t;
  static constexpr bool kAlpha = false;
  static constexpr uint32_t kColorMask = 0xFFFFFF;
  static constexpr Rgba Of(uint32_t v) { return {(v >> 16) & 255, (v >> 8) & 255, v & 255, 255}; }
  static constexpr uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }
};

template <>
struct Channels<PixelLayout::Argb8888> : Channels<PixelLayout::Rgb888> {
  static constexpr bool kAlpha = true;
  static constexpr Rgba Of(uint32_t v) {
    Rgba c = Channels<PixelLayout::Rgb888>::Of(v);
    c[3] = v >> 24;
    return c;
  }
};

// Whether texels of layout X keep the colour bits of target layout T: the
// same pixel size and colour bits, so that an untinted texel widened and
// stored back by truncation is its own colour bits.
template <PixelLayout T, PixelLayout X>
constexpr bool kSameColours =
    sizeof(typename Channels<T>::Pixel) == sizeof(typename Channels<X>::Pixel) && Channels<T>::kColorMask
                                                                                      == Channels<X>::kColorMask;

// --- the source colour -----------------------------------------------------------------

// What a triangle's colour brings to the rules: its diffuse colour (red,
// green, blue, alpha), whether it tints (is not white), and how the source
// alpha is made from a texel's alpha t: Modulate(t, alphaScale) + alphaBase.
struct Shade {
  uint8_t diffuse[4] = {255, 255, 255, 255};
  bool tinted = false;
  uint32_t alphaScale = 0;
  uint32_t alphaBase = 0;
};

// The source alpha of an opaque texel (and of every texel of a layout
// without alpha, and of a draw without a texture).
constexpr uint32_t OpaqueAlpha(const Shade& shade) { return Modulate(255, shade.alphaScale) + shade.alphaBase; }

// The source colour of texel `bits` of layout X: its channels widened, the
// colour modulated by the diffuse colour where Tint; the alpha is made only
// where WithAlpha (a rule that reads it).
template <PixelLayout X, bool Tint, bool WithAlpha>
constexpr Rgba Source(const Shade& shade, uint32_t bits) {
  Rgba s = Channels<X>::Of(bits);
  if constexpr (Tint) {
    for (size_t c = 0; c < 3; ++c) s[c] = Modulate(s[c], shade.diffuse[c]);
  }
  if constexpr (WithAlpha) {
    s[3] = Channels<X>::kAlpha ? Modulate(s[3], shade.alphaScale) + shade.alphaBase : OpaqueAlpha(shade);
  }
  return s;
}

// The source colour without a texture: the diffuse colour (white texels
// modulated by it), the alpha of an opaque texel.
constexpr Rgba FlatSource(const Shade& shade) {
  return {shade.diffuse[0], shade.diffuse[1], shade.diffuse[2], OpaqueAlpha(shade)};
}

// --- the rules -----------------------------------------------------------------------------
//
// Each rule on target layout T: kAlpha, it reads the source alpha; kReads,
// it reads the destination; Pixel(s, d), the value written over pixel d
// (colour bits only).

// Blending off, or one and zero: the source colour stored.
template <PixelLayout T>
struct FactorStore {
  static constexpr bool kAlpha = false;
  static constexpr bool kReads = false;
  constexpr uint32_t Pixel(const Rgba& s, uint32_t) const { return Channels<T>::Pack(s[0], s[1], s[2]); }
};

// Source alpha and its inverse: Div255Nearest(s x a + d x (255 - a)).
template <PixelLayout T>
struct FactorAlpha {
  static constexpr bool kAlpha = true;
  static constexpr bool kReads = true;
  constexpr uint32_t Pixel(const Rgba& s, uint32_t d) const {
    const uint32_t a = s[3];
    if constexpr (T == PixelLayout::Rgb888) {
      // Red and blue in one multiply, 16 bits apart.
      const uint32_t rb = BlendPair(s[0] << 16 | s[2], d & 0xFF00FFu, a);
      const uint32_t g = BlendPair(s[1], (d >> 8) & 0xFFu, a);
      return rb | g << 8;
    } else {
      const Rgba t = Channels<T>::Of(d);
      const uint32_t na = 255 - a;
      return Channels<T>::Pack(Div255Nearest(s[0] * a + t[0] * na), Div255Nearest(s[1] * a + t[1] * na),
                               Div255Nearest(s[2] * a + t[2] * na));
    }
  }
};

// Source alpha and one: min(255, d + Modulate(s, a)).
template <PixelLayout T>
struct FactorAdd {
  static constexpr bool kAlpha = true;
  static constexpr bool kReads = true;
  constexpr uint32_t Pixel(const Rgba& s, uint32_t d) const {
    const Rgba t = Channels<T>::Of(d);
    const uint32_t a = s[3];
    return Channels<T>::Pack(std::min<uint32_t>(255, t[0] + Modulate(s[0], a)),
                             std::min<uint32_t>(255, t[1] + Modulate(s[1], a)),
                             std::min<uint32_t>(255, t[2] + Modulate(s[2], a)));
  }
};

// Any other pair of factors.
template <PixelLayout T>
struct FactorPair {
  static constexpr bool kAlpha = true;
  static constexpr bool kReads = true;
  Factor source = Factor::One;
  Factor dest = Factor::Zero;
  constexpr uint32_t Pixel(const Rgba& s, uint32_t d) const {
    const Rgba t = Channels<T>::Of(d);
    uint32_t out[3];
    for (int c = 0; c < 3; ++c) {
      const auto i = static_cast<size_t>(c);
      out[i] = BlendChannel(s[i], FactorOf(source, s, t, c), t[i], FactorOf(dest, s, t, c));
    }
    return Channels<T>::Pack(out[0], out[1], out[2]);
  }
};

}  // namespace factor
