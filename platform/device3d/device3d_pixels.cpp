// The 3D device's pixel pipeline: layouts, the per-draw states and the
// per-triangle shade, and the generic span loop, which reads every layout
// through its channel masks and follows every stage operation, filter and
// blend factor one pixel at a time with the blend-factor rules' arithmetic;
// every loop of the family (device3d_spans.cpp) gives its pixels.
#include "platform/device3d/device3d_pixels.h"

#include <array>
#include <iterator>

#include "platform/pixel/channel_mask.h"
#include "platform/pixel/pixel_access.h"

namespace platform::pixels3d {

namespace {

using factor::Modulate;
using factor::Rgba;
using pixelaccess::LoadBytes;
using pixelaccess::StoreBytes;

constexpr ChannelField FieldOf(uint32_t mask) {
  const ChannelRun run = measureChannelMask(mask);
  return ChannelField{mask, run.shift, run.width, static_cast<uint32_t>((uint64_t{1} << run.width) - 1u)};
}

// A layout's channels and colour bits measured from its format's masks.
constexpr SurfaceLayout Measured(PixelLayout layout, const SurfaceFormat& f) {
  SurfaceLayout l;
  l.layout = layout;
  l.bytes = f.bytesPerPixel();
  l.channel[0] = FieldOf(f.redMask);
  l.channel[1] = FieldOf(f.greenMask);
  l.channel[2] = FieldOf(f.blueMask);
  l.channel[3] = FieldOf(f.alphaMask);
  l.colorMask = f.redMask | f.greenMask | f.blueMask;
  return l;
}

// The formats of the family's layouts.
struct KnownFormat {
  PixelLayout layout;
  SurfaceFormat format;
};
constexpr KnownFormat kKnownFormats[] = {
    {PixelLayout::Rgb565, {16, 0xF800, 0x07E0, 0x001F, 0}},
    {PixelLayout::Rgb555, {16, 0x7C00, 0x03E0, 0x001F, 0}},
    {PixelLayout::Argb1555, {16, 0x7C00, 0x03E0, 0x001F, 0x8000}},
    {PixelLayout::Argb4444, {16, 0x0F00, 0x00F0, 0x000F, 0xF000}},
    {PixelLayout::Rgb888, {32, 0xFF0000, 0xFF00, 0xFF, 0}},
    {PixelLayout::Argb8888, {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u}},
};
constexpr size_t kKnownCount = std::size(kKnownFormats);

// Every draw describes its target and texture afresh, a filled shape once a
// row: the known layouts are measured once, here, instead.
constexpr std::array<SurfaceLayout, kKnownCount> kKnownLayouts = [] {
  std::array<SurfaceLayout, kKnownCount> out{};
  for (size_t i = 0; i < kKnownCount; ++i) out[i] = Measured(kKnownFormats[i].layout, kKnownFormats[i].format);
  return out;
}();

uint32_t StageOp(TextureOp3D op, const TextureArg3D args[2], const Rgba& texel, const uint8_t diffuse[4], int channel) {
  const auto c = static_cast<size_t>(channel);
  auto arg = [&](TextureArg3D a) { return a == TextureArg3D::Texture ? texel[c] : uint32_t{diffuse[c]}; };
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

}  // namespace

SurfaceLayout describeLayout(const SurfaceFormat& f) {
  for (size_t i = 0; i < kKnownCount; ++i) {
    const SurfaceFormat& k = kKnownFormats[i].format;
    if (f.bitsPerPixel == k.bitsPerPixel && f.redMask == k.redMask && f.greenMask == k.greenMask &&
        f.blueMask == k.blueMask && f.alphaMask == k.alphaMask) {
      return kKnownLayouts[i];
    }
  }
  return Measured(PixelLayout::Unsupported, f);
}

void finishPipeline(Pipeline& p) {
  if (!p.blend || (p.source == factor::Factor::One && p.dest == factor::Factor::Zero)) {
    p.blendKind = BlendKind::Opaque;
  } else if (p.source == factor::Factor::SourceAlpha && p.dest == factor::Factor::InvSourceAlpha) {
    p.blendKind = BlendKind::Alpha;
  } else if (p.source == factor::Factor::SourceAlpha && p.dest == factor::Factor::One) {
    p.blendKind = BlendKind::Add;
  } else {
    p.blendKind = BlendKind::Factors;
  }
  // The family's loops take the colour as texel x diffuse, and the alpha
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
    Rgba texel = {255, 255, 255, 255};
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
          for (int k = 0; k < 4; ++k) w[k] = factor::Widen(corner[k], xl.channel[c], 255);
          const uint32_t top = w[0] * (256 - wx) + w[1] * wx;
          const uint32_t bottom = w[2] * (256 - wx) + w[3] * wx;
          texel[static_cast<size_t>(c)] = (top * (256 - wy) + bottom * wy + 32768) >> 16;
        }
      } else {
        for (int c = 0; c < 4; ++c) texel[static_cast<size_t>(c)] = factor::Widen(bits, xl.channel[c], 255);
      }
    }
    Rgba source;
    for (int c = 0; c < 3; ++c)
      source[static_cast<size_t>(c)] = StageOp(p.colorOp, p.colorArg, texel, shade.diffuse, c);
    source[3] = StageOp(p.alphaOp, p.alphaArg, texel, shade.diffuse, 3);
    Rgba out = source;
    if (p.blend) {
      const uint32_t bits = LoadBytes(d, tl.bytes);
      Rgba dest;
      for (int c = 0; c < 4; ++c) dest[static_cast<size_t>(c)] = factor::Widen(bits, tl.channel[c], 255);
      for (int c = 0; c < 4; ++c) {
        const auto i = static_cast<size_t>(c);
        out[i] = factor::BlendChannel(source[i], factor::FactorOf(p.source, source, dest, c), dest[i],
                                      factor::FactorOf(p.dest, source, dest, c));
      }
    }
    uint32_t value = 0;
    for (int c = 0; c < 4; ++c) value |= factor::Narrow(out[static_cast<size_t>(c)], tl.channel[c]);
    StoreBytes(d, tl.bytes, value);
  }
}

}  // namespace platform::pixels3d
