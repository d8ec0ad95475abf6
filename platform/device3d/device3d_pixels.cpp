// The 3D device's pixel pipeline: layouts, the per-draw states and the
// per-triangle shade, the generic span loop (every layout, operation and
// blend factor, read through masks), the span loops specialised by target
// layout x texture layout x key x blend, and the row copies of unscaled
// opaque quads.  Every specialised loop gives the generic loop's pixels.
#include "platform/device3d/device3d_pixels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "platform/pixel/pixel_access.h"
#include "platform/pixel/vector_width.h"
#include "platform/display/pixel_rows.h"

namespace platform::pixels3d {

namespace {

using pixelaccess::Load;
using pixelaccess::LoadBytes;
using pixelaccess::Store;
using pixelaccess::StoreBytes;

// --- channel arithmetic --------------------------------------------------------

// (x + 127) / 255 for 0 <= x <= 65662, without a division.
inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}
inline uint32_t Modulate(uint32_t a, uint32_t b) { return Div255(a * b); }

// (s x a + d x (255 - a) + 127) / 255 for two channels at once, each in the
// low byte of a 16-bit lane of s and d (0x00XX00YY): every lane stays below
// 65536, so none carries into the next.
inline uint32_t BlendPair(uint32_t s, uint32_t d, uint32_t a) {
  uint32_t x = s * a + d * (255 - a) + 0x00800080u;
  x += (x >> 8) & 0x00FF00FFu;
  return (x >> 8) & 0x00FF00FFu;
}

constexpr std::array<uint8_t, 64> WidenTable(int width) {
  std::array<uint8_t, 64> t{};
  const uint32_t max = (1u << width) - 1u;
  for (uint32_t c = 0; c <= max; ++c) t[c] = static_cast<uint8_t>(c * 255u / max);
  return t;
}
constexpr std::array<uint8_t, 64> kWiden4 = WidenTable(4);
constexpr std::array<uint8_t, 64> kWiden5 = WidenTable(5);
constexpr std::array<uint8_t, 64> kWiden6 = WidenTable(6);

// A channel of a pixel widened to 8 bits; `absent` for a missing channel.
inline uint32_t WidenChannel(uint32_t bits, const Channel& c, uint32_t absent) {
  if (c.width == 0) return absent;
  const uint64_t v = (bits & c.mask) >> c.shift;
  const uint64_t max = (uint64_t{1} << c.width) - 1u;
  return static_cast<uint32_t>(v * 255u / max);
}

// An 8-bit channel value in a channel of the layout, by truncation.
inline uint32_t NarrowChannel(uint32_t v8, const Channel& c) {
  if (c.width == 0) return 0;
  uint64_t v;
  if (c.width <= 8) {
    v = v8 >> (8 - c.width);
  } else {
    const int n = c.width - 8;
    v = (uint64_t{v8} << n) + uint64_t{v8} * ((uint64_t{1} << n) - 1u) / 255u;
  }
  return static_cast<uint32_t>((v << c.shift) & c.mask);
}

Channel ChannelOf(uint32_t mask) {
  const ChannelRun run = measureChannelMask(mask);
  return Channel{mask, run.shift, run.width};
}

inline int64_t ClampTexel(int64_t coordinate, int size) {
  const int64_t t = coordinate >> 32;
  return t < 0 ? 0 : t >= size ? size - 1 : t;
}

// The texture coordinates of a span stay inside the texture from its first
// to its last pixel, so that no pixel needs the clamp.
bool SpanInside(const Pipeline& p, const Span& s) {
  const int64_t n = s.count - 1;
  const int64_t u1 = s.u + n * s.du;
  const int64_t v1 = s.v + n * s.dv;
  const int64_t w = int64_t{p.textureWidth} << 32;
  const int64_t h = int64_t{p.textureHeight} << 32;
  return s.u >= 0 && s.u < w && u1 >= 0 && u1 < w && s.v >= 0 && s.v < h && v1 >= 0 && v1 < h;
}

uint32_t BlendFactor(Blend3D f, const uint32_t source[4], const uint32_t dest[4], int channel) {
  switch (f) {
    case Blend3D::Zero:
      return 0;
    case Blend3D::One:
      return 255;
    case Blend3D::SourceAlpha:
      return source[3];
    case Blend3D::InvSourceAlpha:
      return 255 - source[3];
    case Blend3D::InvDestColor:
      return 255 - dest[channel];
    case Blend3D::SourceColor:
      return source[channel];
  }
  return 0;
}

inline uint32_t BlendChannel(uint32_t s, uint32_t fs, uint32_t d, uint32_t fd) {
  return std::min<uint32_t>(255, (s * fs + d * fd + 127) / 255);
}

// --- the generic loop --------------------------------------------------------------

uint32_t StageOp(TextureOp3D op, const TextureArg3D args[2], const uint32_t texel[4], const uint8_t diffuse[4],
                 int channel) {
  auto arg = [&](TextureArg3D a) { return a == TextureArg3D::Texture ? texel[channel] : uint32_t{diffuse[channel]}; };
  switch (op) {
    case TextureOp3D::Modulate:
      return Modulate(arg(args[0]), arg(args[1]));
    case TextureOp3D::SelectArg1:
      return arg(args[0]);
    case TextureOp3D::SelectArg2:
      return arg(args[1]);
  }
  return 0;
}

// --- layouts of the specialised loops -------------------------------------------------

template <PixelLayout L>
struct Format;

// 5:6:5 (GreenBits 6) and 5:5:5 (GreenBits 5).
template <int GreenBits>
struct Format16 {
  using Pixel = uint16_t;
  static constexpr bool kAlpha = false;
  static constexpr int kRedShift = 5 + GreenBits;
  static constexpr uint32_t kColorMask = (1u << (10 + GreenBits)) - 1;
  static void Rgba(uint32_t v, uint32_t c[4]) {
    c[0] = kWiden5[(v >> kRedShift) & 31];
    if constexpr (GreenBits == 6) {
      c[1] = kWiden6[(v >> 5) & 63];
    } else {
      c[1] = kWiden5[(v >> 5) & 31];
    }
    c[2] = kWiden5[v & 31];
    c[3] = 255;
  }
  static uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) {
    return (r >> 3) << kRedShift | (g >> (8 - GreenBits)) << 5 | b >> 3;
  }
};

template <>
struct Format<PixelLayout::Rgb565> : Format16<6> {};

template <>
struct Format<PixelLayout::Rgb555> : Format16<5> {};

template <>
struct Format<PixelLayout::Argb1555> : Format<PixelLayout::Rgb555> {
  static constexpr bool kAlpha = true;
  static void Rgba(uint32_t v, uint32_t c[4]) {
    Format<PixelLayout::Rgb555>::Rgba(v, c);
    c[3] = (v & 0x8000u) != 0 ? 255 : 0;
  }
};

template <>
struct Format<PixelLayout::Argb4444> {
  using Pixel = uint16_t;
  static constexpr bool kAlpha = true;
  static constexpr uint32_t kColorMask = 0x0FFF;
  static void Rgba(uint32_t v, uint32_t c[4]) {
    c[0] = kWiden4[(v >> 8) & 15];
    c[1] = kWiden4[(v >> 4) & 15];
    c[2] = kWiden4[v & 15];
    c[3] = kWiden4[(v >> 12) & 15];
  }
};

template <>
struct Format<PixelLayout::Rgb888> {
  using Pixel = uint32_t;
  static constexpr bool kAlpha = false;
  static constexpr uint32_t kColorMask = 0xFFFFFF;
  static void Rgba(uint32_t v, uint32_t c[4]) {
    c[0] = (v >> 16) & 255;
    c[1] = (v >> 8) & 255;
    c[2] = v & 255;
    c[3] = 255;
  }
  static uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }
};

template <>
struct Format<PixelLayout::Argb8888> : Format<PixelLayout::Rgb888> {
  static constexpr bool kAlpha = true;
  static void Rgba(uint32_t v, uint32_t c[4]) {
    Format<PixelLayout::Rgb888>::Rgba(v, c);
    c[3] = v >> 24;
  }
};

// One specialised loop: target layout T, texture layout X (unused without a
// texture), key, blend kind; the tint and the clamp are chosen per span.
// Untextured opaque spans of at least this many pixels are filled.
constexpr int kFillSpan = 32;

template <PixelLayout T, PixelLayout X, bool Textured, bool Keyed, BlendKind B>
struct FastSpan {
  using Target = Format<T>;
  using Texel = Format<X>;
  using TP = typename Target::Pixel;
  // Texels of the target's colour layout come through unchanged: widening
  // and storing back by truncation give the same colour bits.
  static constexpr bool kSameColours =
      std::is_same_v<typename Texel::Pixel, TP> && Texel::kColorMask == Target::kColorMask;

  template <bool Tint, bool Clamp>
  static void Run(const Pipeline& p, const Shade& shade, const Span& span) {
    uint8_t* d = span.dest;
    int64_t u = span.u;
    int64_t v = span.v;
    const uint32_t dr = shade.diffuse[0], dg = shade.diffuse[1], db = shade.diffuse[2];
    // Without a texture every pixel gets the same source colour.
    uint32_t constant[4] = {dr, dg, db, Modulate(255, shade.alphaScale) + shade.alphaBase};
    for (int i = 0; i < span.count; ++i, d += sizeof(TP), u += span.du, v += span.dv) {
      uint32_t s[4];
      if constexpr (Textured) {
        const int64_t tx = Clamp ? ClampTexel(u, p.textureWidth) : u >> 32;
        const int64_t ty = Clamp ? ClampTexel(v, p.textureHeight) : v >> 32;
        const uint32_t bits = Load<typename Texel::Pixel>(p.texels + ty * p.texturePitch +
                                                          tx * static_cast<int64_t>(sizeof(typename Texel::Pixel)));
        if constexpr (Keyed) {
          if ((bits & Texel::kColorMask) == p.key) continue;
        }
        if constexpr (B == BlendKind::Opaque && !Tint && kSameColours) {
          Store<TP>(d, bits & Target::kColorMask);
          continue;
        }
        Texel::Rgba(bits, s);
        if constexpr (Tint) {
          s[0] = Modulate(s[0], dr);
          s[1] = Modulate(s[1], dg);
          s[2] = Modulate(s[2], db);
        }
        if constexpr (B != BlendKind::Opaque) {
          s[3] = Texel::kAlpha ? Modulate(s[3], shade.alphaScale) + shade.alphaBase : constant[3];
        }
      } else {
        s[0] = constant[0];
        s[1] = constant[1];
        s[2] = constant[2];
        s[3] = constant[3];
      }
      if constexpr (B == BlendKind::Opaque) {
        Store<TP>(d, Target::Pack(s[0], s[1], s[2]));
      } else if constexpr (B == BlendKind::Alpha && T == PixelLayout::Rgb888) {
        // Red and blue in one multiply, 16 bits apart.
        const uint32_t dv = Load<uint32_t>(d);
        const uint32_t rb = BlendPair(s[0] << 16 | s[2], dv & 0xFF00FFu, s[3]);
        const uint32_t g = BlendPair(s[1], (dv >> 8) & 0xFFu, s[3]);
        Store<uint32_t>(d, rb | g << 8);
      } else {
        uint32_t t[4];
        Target::Rgba(Load<TP>(d), t);
        uint32_t r, g, b;
        if constexpr (B == BlendKind::Alpha) {
          const uint32_t a = s[3], na = 255 - s[3];
          r = Div255(s[0] * a + t[0] * na);
          g = Div255(s[1] * a + t[1] * na);
          b = Div255(s[2] * a + t[2] * na);
        } else if constexpr (B == BlendKind::Add) {
          r = std::min<uint32_t>(255, t[0] + Modulate(s[0], s[3]));
          g = std::min<uint32_t>(255, t[1] + Modulate(s[1], s[3]));
          b = std::min<uint32_t>(255, t[2] + Modulate(s[2], s[3]));
        } else {
          r = BlendChannel(s[0], BlendFactor(p.source, s, t, 0), t[0], BlendFactor(p.dest, s, t, 0));
          g = BlendChannel(s[1], BlendFactor(p.source, s, t, 1), t[1], BlendFactor(p.dest, s, t, 1));
          b = BlendChannel(s[2], BlendFactor(p.source, s, t, 2), t[2], BlendFactor(p.dest, s, t, 2));
        }
        Store<TP>(d, Target::Pack(r, g, b));
      }
    }
  }

  static void Loop(const Pipeline& p, const Shade& shade, const Span& span) {
    if constexpr (!Textured && B == BlendKind::Opaque) {
      // One colour over a long span: a fill (a short one, such as a
      // steep line's single pixels, is quicker stored in the loop).
      if (span.count >= kFillSpan) {
        const TP value = Target::Pack(shade.diffuse[0], shade.diffuse[1], shade.diffuse[2]);
        pixelrows::fillRow(span.dest, span.count, sizeof(TP), value);
        return;
      }
    }
    const bool clamp = Textured && !SpanInside(p, span);
    if (shade.tinted) {
      clamp ? Run<true, true>(p, shade, span) : Run<true, false>(p, shade, span);
    } else {
      clamp ? Run<false, true>(p, shade, span) : Run<false, false>(p, shade, span);
    }
  }
};

template <PixelLayout T, PixelLayout X, bool Textured>
SpanFn PickKeyAndBlend(bool keyed, BlendKind blend) {
  auto byBlend = [&]<bool K>() -> SpanFn {
    switch (blend) {
      case BlendKind::Opaque:
        return &FastSpan<T, X, Textured, K, BlendKind::Opaque>::Loop;
      case BlendKind::Alpha:
        return &FastSpan<T, X, Textured, K, BlendKind::Alpha>::Loop;
      case BlendKind::Add:
        return &FastSpan<T, X, Textured, K, BlendKind::Add>::Loop;
      case BlendKind::Factors:
        return &FastSpan<T, X, Textured, K, BlendKind::Factors>::Loop;
    }
    return nullptr;
  };
  if constexpr (Textured) {
    if (keyed) return byBlend.template operator()<true>();
  }
  return byBlend.template operator()<false>();
}

template <PixelLayout T>
SpanFn PickTexture(const Pipeline& p) {
  if (!p.textured) return PickKeyAndBlend<T, PixelLayout::Rgb565, false>(false, p.blendKind);
  switch (p.texture.layout) {
    case PixelLayout::Rgb565:
      return PickKeyAndBlend<T, PixelLayout::Rgb565, true>(p.keyed, p.blendKind);
    case PixelLayout::Rgb555:
      return PickKeyAndBlend<T, PixelLayout::Rgb555, true>(p.keyed, p.blendKind);
    case PixelLayout::Argb1555:
      return PickKeyAndBlend<T, PixelLayout::Argb1555, true>(p.keyed, p.blendKind);
    case PixelLayout::Argb4444:
      return PickKeyAndBlend<T, PixelLayout::Argb4444, true>(p.keyed, p.blendKind);
    case PixelLayout::Rgb888:
      return PickKeyAndBlend<T, PixelLayout::Rgb888, true>(p.keyed, p.blendKind);
    case PixelLayout::Argb8888:
      return PickKeyAndBlend<T, PixelLayout::Argb8888, true>(p.keyed, p.blendKind);
    default:
      return nullptr;
  }
}

// --- row copies ----------------------------------------------------------------------

// Texels blended onto the target at one alpha: for each colour channel
// (s x a + d x (255 - a) + 127) / 255 on 8-bit values, the scalar rule of
// the vector loops of device3d_rows_wide.inc.  (The row copies' scalar rule
// is the vector layer's CopyPixels.)
template <PixelLayout L, bool Keyed>
void BlendRowScalar(uint8_t* dest, const uint8_t* texels, int count, uint32_t key, uint32_t alpha) {
  using F = Format<L>;
  using P = typename F::Pixel;
  for (int i = 0; i < count; ++i) {
    const uint32_t bits = Load<P>(texels + static_cast<size_t>(i) * sizeof(P)) & F::kColorMask;
    if (Keyed && bits == key) continue;
    uint8_t* d = dest + static_cast<size_t>(i) * sizeof(P);
    uint32_t s[4], t[4];
    F::Rgba(bits, s);
    F::Rgba(Load<P>(d), t);
    const uint32_t na = 255 - alpha;
    Store<P>(d, F::Pack(Div255(s[0] * alpha + t[0] * na), Div255(s[1] * alpha + t[1] * na),
                        Div255(s[2] * alpha + t[2] * na)));
  }
}

#define PIXEL_WIDE_64 1
#define PIXEL_WIDE_LOOPS_FILE "platform/device3d/device3d_rows_wide.inc"
#include "platform/pixel/wide_widths.inc"

// The vector form of a row copy for the vectors in use.
template <typename P, uint32_t Mask, bool Keyed>
RowsFn BestCopyRows() {
  return PIXEL_WIDE_FOR(cpu::widestVectors(), CopyRows<P, Mask, Keyed>);
}

template <typename P, uint32_t Mask>
RowsFn BestCopyRowsStreamed() {
  return PIXEL_WIDE_FOR(cpu::widestVectors(), CopyRowsStreamed<P, Mask>);
}

template <PixelLayout L, bool Keyed>
RowsFn BlendRowsFor() {
  return PIXEL_WIDE_FOR(cpu::widestVectors(), BlendRows<L, Keyed>);
}

// Layouts without spare bits copy as plain memory.
void CopyRows565(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* texels, ptrdiff_t texelPitch, int count, int rows,
                 uint32_t, uint32_t) {
  pixelrows::copyRows(dest, destPitch, texels, texelPitch, static_cast<size_t>(count) * 2, rows);
}
void CopyRows565Keyed(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* texels, ptrdiff_t texelPitch, int count,
                      int rows, uint32_t key, uint32_t) {
  pixelrows::copyKeyedRows(dest, destPitch, texels, texelPitch, count, rows, 2, key);
}

}  // namespace

SurfaceLayout describeLayout(const SurfaceFormat& f) {
  SurfaceLayout l;
  l.bytes = f.bytesPerPixel();
  l.channel[0] = ChannelOf(f.redMask);
  l.channel[1] = ChannelOf(f.greenMask);
  l.channel[2] = ChannelOf(f.blueMask);
  l.channel[3] = ChannelOf(f.alphaMask);
  l.colorMask = f.redMask | f.greenMask | f.blueMask;
  auto is = [&](int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return f.bitsPerPixel == bits && f.redMask == r && f.greenMask == g && f.blueMask == b && f.alphaMask == a;
  };
  if (is(16, 0xF800, 0x07E0, 0x001F, 0)) {
    l.layout = PixelLayout::Rgb565;
  } else if (is(16, 0x7C00, 0x03E0, 0x001F, 0)) {
    l.layout = PixelLayout::Rgb555;
  } else if (is(16, 0x7C00, 0x03E0, 0x001F, 0x8000)) {
    l.layout = PixelLayout::Argb1555;
  } else if (is(16, 0x0F00, 0x00F0, 0x000F, 0xF000)) {
    l.layout = PixelLayout::Argb4444;
  } else if (is(32, 0xFF0000, 0xFF00, 0xFF, 0)) {
    l.layout = PixelLayout::Rgb888;
  } else if (is(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u)) {
    l.layout = PixelLayout::Argb8888;
  }
  return l;
}

void finishPipeline(Pipeline& p) {
  if (!p.blend || (p.source == Blend3D::One && p.dest == Blend3D::Zero)) {
    p.blendKind = BlendKind::Opaque;
  } else if (p.source == Blend3D::SourceAlpha && p.dest == Blend3D::InvSourceAlpha) {
    p.blendKind = BlendKind::Alpha;
  } else if (p.source == Blend3D::SourceAlpha && p.dest == Blend3D::One) {
    p.blendKind = BlendKind::Add;
  } else {
    p.blendKind = BlendKind::Factors;
  }
  // The specialised loops take the colour as texel x diffuse, and the alpha
  // as one texel alpha times a diffuse value, or a diffuse value alone.
  const bool colorFits = p.colorOp == TextureOp3D::Modulate && p.colorArg[0] != p.colorArg[1];
  bool alphaFits = true;
  if (p.alphaOp == TextureOp3D::Modulate) alphaFits = p.alphaArg[0] != p.alphaArg[1];
  p.stageFits = colorFits && alphaFits && !(p.textured && p.linear);
}

Shade makeShade(const Pipeline& p, uint32_t diffuse) {
  Shade s;
  s.diffuse[0] = static_cast<uint8_t>(diffuse >> 16);
  s.diffuse[1] = static_cast<uint8_t>(diffuse >> 8);
  s.diffuse[2] = static_cast<uint8_t>(diffuse);
  s.diffuse[3] = static_cast<uint8_t>(diffuse >> 24);
  s.tinted = (diffuse & 0xFFFFFFu) != 0xFFFFFFu;
  const uint32_t da = s.diffuse[3];
  auto selected = [&](TextureArg3D a, uint32_t* scale, uint32_t* base) {
    if (a == TextureArg3D::Texture) {
      *scale = 255;
      *base = 0;
    } else {
      *scale = 0;
      *base = da;
    }
  };
  switch (p.alphaOp) {
    case TextureOp3D::SelectArg1:
      selected(p.alphaArg[0], &s.alphaScale, &s.alphaBase);
      break;
    case TextureOp3D::SelectArg2:
      selected(p.alphaArg[1], &s.alphaScale, &s.alphaBase);
      break;
    case TextureOp3D::Modulate:
      s.alphaScale = da;  // texel alpha x diffuse alpha
      s.alphaBase = 0;
      break;
  }
  return s;
}

void genericSpan(const Pipeline& p, const Shade& shade, const Span& span) {
  const SurfaceLayout& tl = p.target;
  const SurfaceLayout& xl = p.texture;
  uint8_t* d = span.dest;
  int64_t u = span.u;
  int64_t v = span.v;
  auto texelBits = [&](int64_t tx, int64_t ty) {
    return LoadBytes(p.texels + ty * p.texturePitch + tx * xl.bytes, xl.bytes);
  };
  for (int i = 0; i < span.count; ++i, d += tl.bytes, u += span.du, v += span.dv) {
    uint32_t texel[4] = {255, 255, 255, 255};
    if (p.textured) {
      const int64_t tx = ClampTexel(u, p.textureWidth);
      const int64_t ty = ClampTexel(v, p.textureHeight);
      const uint32_t bits = texelBits(tx, ty);
      // The key is that of the texel the point lies in, filtered or not.
      if (p.keyed && (bits & xl.colorMask) == p.key) continue;
      if (p.linear) {
        // The four texels around (u - 1/2, v - 1/2), with 8-bit weights.
        const int64_t fu = u - (int64_t{1} << 31), fv = v - (int64_t{1} << 31);
        const uint32_t wx = static_cast<uint32_t>((fu >> 24) & 255), wy = static_cast<uint32_t>((fv >> 24) & 255);
        const int64_t x0 = ClampTexel(fu, p.textureWidth), y0 = ClampTexel(fv, p.textureHeight);
        const int64_t x1 = ClampTexel(fu + (int64_t{1} << 32), p.textureWidth);
        const int64_t y1 = ClampTexel(fv + (int64_t{1} << 32), p.textureHeight);
        const uint32_t corner[4] = {texelBits(x0, y0), texelBits(x1, y0), texelBits(x0, y1), texelBits(x1, y1)};
        for (int c = 0; c < 4; ++c) {
          uint32_t w[4];
          for (int k = 0; k < 4; ++k) w[k] = WidenChannel(corner[k], xl.channel[c], 255);
          const uint32_t top = w[0] * (256 - wx) + w[1] * wx;
          const uint32_t bottom = w[2] * (256 - wx) + w[3] * wx;
          texel[c] = (top * (256 - wy) + bottom * wy + 32768) >> 16;
        }
      } else {
        for (int c = 0; c < 4; ++c) texel[c] = WidenChannel(bits, xl.channel[c], 255);
      }
    }
    uint32_t source[4];
    for (int c = 0; c < 3; ++c) source[c] = StageOp(p.colorOp, p.colorArg, texel, shade.diffuse, c);
    source[3] = StageOp(p.alphaOp, p.alphaArg, texel, shade.diffuse, 3);
    uint32_t out[4] = {source[0], source[1], source[2], source[3]};
    if (p.blend) {
      const uint32_t bits = LoadBytes(d, tl.bytes);
      uint32_t dest[4];
      for (int c = 0; c < 4; ++c) dest[c] = WidenChannel(bits, tl.channel[c], 255);
      for (int c = 0; c < 4; ++c) {
        out[c] = BlendChannel(source[c], BlendFactor(p.source, source, dest, c), dest[c],
                              BlendFactor(p.dest, source, dest, c));
      }
    }
    uint32_t value = 0;
    for (int c = 0; c < 4; ++c) value |= NarrowChannel(out[c], tl.channel[c]);
    StoreBytes(d, tl.bytes, value);
  }
}

SpanFn chooseSpan(const Pipeline& p, bool genericOnly) {
  SpanFn fn = nullptr;
  if (!genericOnly && p.stageFits) {
    switch (p.target.layout) {
      case PixelLayout::Rgb565:
        fn = PickTexture<PixelLayout::Rgb565>(p);
        break;
      case PixelLayout::Rgb555:
        fn = PickTexture<PixelLayout::Rgb555>(p);
        break;
      case PixelLayout::Rgb888:
        fn = PickTexture<PixelLayout::Rgb888>(p);
        break;
      default:
        break;
    }
  }
  return fn != nullptr ? fn : &genericSpan;
}

void streamedRowsDone() { PIXEL_WIDE_FOR(cpu::widestVectors(), StreamedRowsDone)(); }

RowPlan chooseRow(const Pipeline& p, const Shade& shade, bool genericOnly) {
  RowPlan plan;
  if (genericOnly || !p.textured || shade.tinted || !p.stageFits) return plan;
  const PixelLayout t = p.target.layout;
  const PixelLayout x = p.texture.layout;
  if (p.blendKind == BlendKind::Opaque) {
    if (t == PixelLayout::Rgb565 && x == PixelLayout::Rgb565) {
      plan.rows = p.keyed ? &CopyRows565Keyed : &CopyRows565;
      if (!p.keyed) plan.streamedRows = BestCopyRowsStreamed<uint16_t, 0xFFFF>();
    } else if (t == PixelLayout::Rgb555 && (x == PixelLayout::Rgb555 || x == PixelLayout::Argb1555)) {
      plan.rows = p.keyed ? BestCopyRows<uint16_t, 0x7FFF, true>() : BestCopyRows<uint16_t, 0x7FFF, false>();
      if (!p.keyed) plan.streamedRows = BestCopyRowsStreamed<uint16_t, 0x7FFF>();
    } else if (t == PixelLayout::Rgb888 && (x == PixelLayout::Rgb888 || x == PixelLayout::Argb8888)) {
      plan.rows = p.keyed ? BestCopyRows<uint32_t, 0xFFFFFF, true>() : BestCopyRows<uint32_t, 0xFFFFFF, false>();
      if (!p.keyed) plan.streamedRows = BestCopyRowsStreamed<uint32_t, 0xFFFFFF>();
    }
    return plan;
  }
  // Blending at one alpha: a texture without alpha of the target's layout.
  if (p.blendKind != BlendKind::Alpha || t != x) return plan;
  plan.alpha = Modulate(255, shade.alphaScale) + shade.alphaBase;
  switch (t) {
    case PixelLayout::Rgb565:
      plan.rows = p.keyed ? BlendRowsFor<PixelLayout::Rgb565, true>() : BlendRowsFor<PixelLayout::Rgb565, false>();
      break;
    case PixelLayout::Rgb555:
      plan.rows = p.keyed ? BlendRowsFor<PixelLayout::Rgb555, true>() : BlendRowsFor<PixelLayout::Rgb555, false>();
      break;
    case PixelLayout::Rgb888:
      plan.rows = p.keyed ? BlendRowsFor<PixelLayout::Rgb888, true>() : BlendRowsFor<PixelLayout::Rgb888, false>();
      break;
    default:
      break;
  }
  return plan;
}

}  // namespace platform::pixels3d
