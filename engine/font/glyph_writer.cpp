// The software writers of cached glyphs: one loop per depth and cell kind,
// chosen once per rectangle.
#include "engine/font/glyph_writer.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr uint32_t kMask565Red = 0xF800, kMask565Green = 0x07E0, kMask565Blue = 0x001F;
constexpr uint32_t kMask555Red = 0x7C00, kMask555Green = 0x03E0, kMask555Blue = 0x001F;

// Channel fields of a pixel layout that an edge can be blended in.
struct Channels {
  int redShift, greenShift, blueShift;
  uint32_t redMax, greenMax, blueMax;
};

bool BlendChannels(const GlyphDestination& d, Channels* out) {
  if (d.depth == 32) {
    *out = Channels{16, 8, 0, 0xFF, 0xFF, 0xFF};
    return true;
  }
  if (d.depth != 16) return false;
  if (d.redMask == kMask565Red && d.greenMask == kMask565Green && d.blueMask == kMask565Blue) {
    *out = Channels{11, 5, 0, 0x1F, 0x3F, 0x1F};
    return true;
  }
  if (d.redMask == kMask555Red && d.greenMask == kMask555Green && d.blueMask == kMask555Blue) {
    *out = Channels{10, 5, 0, 0x1F, 0x1F, 0x1F};
    return true;
  }
  return false;
}

// One destination pixel and its alpha byte.
struct Cursor {
  const GlyphDestination& d;
  uint8_t* row;
  uint8_t* alphaRow;

  void put(int x, uint32_t value) const {
    switch (d.depth) {
      case 8:
        row[x] = static_cast<uint8_t>(value);
        break;
      case 16: {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(row + 2 * x, &v, sizeof v);
        break;
      }
      default:
        std::memcpy(row + 4 * x, &value, sizeof value);
        break;
    }
  }
  // `i` counts from the rectangle's left (the alpha row starts there).
  void alpha(int i, int value) const {
    if (alphaRow != nullptr) alphaRow[i] = static_cast<uint8_t>(value);
  }
};

}  // namespace

void BlendEdgeCoverage(int body, int edge, int* alpha, int* weight) {
  const int s = body + ((edge * (256 - body)) >> 8);
  *alpha = s;
  *weight = s > 0 ? static_cast<int>(static_cast<unsigned>(body) * 256u / static_cast<unsigned>(s)) : 0;
}

int BlendChannel(int bodyChannel, int edgeChannel, int weight) {
  return edgeChannel + (((bodyChannel - edgeChannel) * weight) >> 8);
}

void WriteGlyphRect(const GlyphCellSource& source, int sx, int sy, const GlyphDestination& dest, int dx, int dy,
                    int width, int height, uint32_t color, uint32_t edgeColor, int transparent) {
  if (dest.depth != 8 && dest.depth != 16 && dest.depth != 32) return;
  const bool coverage = source.kind == GlyphCellKind::Coverage8 || source.kind == GlyphCellKind::Coverage16;
  if (coverage && dest.depth == 8) return;
  const uint32_t edge = dest.depth == 32 ? edgeColor & 0xFFFFFF : edgeColor;
  Channels ch{};
  const bool canBlend = BlendChannels(dest, &ch);

  for (int j = 0; j < height; ++j) {
    const uint8_t* src = source.pixels + static_cast<ptrdiff_t>(sy + j) * source.pitch;
    const Cursor out{dest, dest.pixels + static_cast<ptrdiff_t>(dy + j) * dest.pitch,
                     dest.alpha != nullptr ? dest.alpha + static_cast<ptrdiff_t>(dy + j) * dest.alphaPitch + dx
                                           : nullptr};
    for (int i = 0; i < width; ++i) {
      const int x = dx + i;
      const int s = sx + i;
      bool covered = true;
      switch (source.kind) {
        case GlyphCellKind::Mono:
          covered = (src[s >> 3] & (0x80 >> (s & 7))) != 0;
          if (covered) out.put(x, color);
          break;
        case GlyphCellKind::Edged8: {
          const uint8_t v = src[s];
          covered = v != 0;
          if (!covered) break;
          if (dest.depth == 8) {
            out.put(x, v == 255 ? color : edge);
          } else {
            out.put(x, (v & 2) != 0 ? color : edge);
          }
          break;
        }
        case GlyphCellKind::Coverage8: {
          const uint8_t v = src[s];
          covered = v != 0;
          if (!covered) break;
          out.put(x, color);
          out.alpha(i, v);
          break;
        }
        case GlyphCellKind::Coverage16: {
          const int b = src[2 * s];
          const int e = src[2 * s + 1];
          covered = b != 0 || e != 0;
          if (!covered) break;
          if (b == 0) {
            out.put(x, edge);
            out.alpha(i, e);
          } else if (b == 255) {
            out.put(x, color);
            out.alpha(i, 255);
          } else {
            int a = 0;
            int m = 0;
            BlendEdgeCoverage(b, e, &a, &m);
            out.alpha(i, a);
            if (!canBlend) break;
            auto channel = [&](uint32_t pixel, int shift, uint32_t max) {
              return static_cast<int>((pixel >> shift) & max);
            };
            const auto blend = [&](int shift, uint32_t max) {
              return static_cast<uint32_t>(BlendChannel(channel(color, shift, max), channel(edge, shift, max), m))
                     << shift;
            };
            out.put(
                x, blend(ch.redShift, ch.redMax) | blend(ch.greenShift, ch.greenMax) | blend(ch.blueShift, ch.blueMax));
          }
          break;
        }
      }
      if (!covered && transparent == 0) {
        out.put(x, 0);
        out.alpha(i, 0);
      }
    }
  }
}
