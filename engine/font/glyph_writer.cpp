// The software writers of cached glyphs: one loop per destination layout,
// cell kind and treatment of uncovered pixels, instantiated from one template
// and chosen once per rectangle; the loops test only the cell's bytes.
#include "engine/font/glyph_writer.h"

#include <cstddef>
#include <type_traits>

#include "platform/pixel/pixel_access.h"
#include "platform/pixel/pixel_layout.h"

namespace {

using pixelaccess::Store;

// What a destination layout does with glyph pixels.  The 8-bit and the other
// 16-bit layouts store the colours as they are and cannot blend an edge; on
// 8 bits only the byte 255 of an edged cell is body.
struct Index8Target {
  using Pixel = uint8_t;
  static constexpr bool kBodyIsFullByte = true;
};

struct Plain16Target {
  using Pixel = uint16_t;
  static constexpr bool kBodyIsFullByte = false;
  static constexpr bool kBlends = false;
};

// The layouts whose channels an edge is blended in.
template <class L>
struct BlendingTarget {
  using Pixel = typename L::Pixel;
  static constexpr bool kBodyIsFullByte = false;
  static constexpr bool kBlends = true;
  static constexpr L kLayout{};
};

// One rectangle's values, the same for every pixel.
struct Job {
  const uint8_t* source;  // the rectangle's first row, at column 0 of the cache
  int sourcePitch;
  int sx;
  uint8_t* dest;  // the rectangle's first pixel
  int destPitch;
  uint8_t* alpha;  // the rectangle's first alpha byte; null = none
  int alphaPitch;
  int width;
  int height;
  uint32_t color;
  uint32_t edge;
};

// The body over the edge with body weight m of 256, per channel.
template <class L>
uint32_t BlendedPixel(const L& lay, uint32_t color, uint32_t edge, int m) {
  auto one = [&](const ChannelField& c) {
    return static_cast<uint32_t>(BlendChannel(static_cast<int>(c.Get(color)), static_cast<int>(c.Get(edge)), m));
  };
  return lay.red.Put(one(lay.red)) | lay.green.Put(one(lay.green)) | lay.blue.Put(one(lay.blue));
}

// The glyph pixels of one cell kind into one layout.  Uncovered pixels are
// left alone, or with `kClear` set to 0 with alpha 0.  Flattened, so that
// the per-pixel work is inlined, and on its own copy of the job, which no
// store to the destination can alias.
template <class T, GlyphCellKind K, bool kClear>
[[gnu::flatten]] void WriteRows(const Job& rectangle) {
  using P = typename T::Pixel;
  const Job job = rectangle;
  for (int j = 0; j < job.height; ++j) {
    const uint8_t* src = job.source + static_cast<ptrdiff_t>(j) * job.sourcePitch;
    uint8_t* row = job.dest + static_cast<ptrdiff_t>(j) * job.destPitch;
    uint8_t* alphaRow = job.alpha != nullptr ? job.alpha + static_cast<ptrdiff_t>(j) * job.alphaPitch : nullptr;
    auto put = [&](int i, uint32_t value) { Store<P>(row + static_cast<size_t>(i) * sizeof(P), value); };
    auto alpha = [&](int i, int value) {
      if (alphaRow != nullptr) alphaRow[i] = static_cast<uint8_t>(value);
    };
    for (int i = 0; i < job.width; ++i) {
      const int s = job.sx + i;
      bool covered;
      if constexpr (K == GlyphCellKind::Mono) {
        covered = (src[s >> 3] & (0x80 >> (s & 7))) != 0;
        if (covered) put(i, job.color);
      } else if constexpr (K == GlyphCellKind::Edged8) {
        const uint8_t v = src[s];
        covered = v != 0;
        const bool body = T::kBodyIsFullByte ? v == 255 : (v & 2) != 0;
        if (covered) put(i, body ? job.color : job.edge);
      } else if constexpr (K == GlyphCellKind::Coverage8) {
        const uint8_t v = src[s];
        covered = v != 0;
        if (covered) {
          put(i, job.color);
          alpha(i, v);
        }
      } else {
        const int b = src[2 * s];
        const int e = src[2 * s + 1];
        covered = b != 0 || e != 0;
        if (b == 0) {
          if (covered) {
            put(i, job.edge);
            alpha(i, e);
          }
        } else if (b == 255) {
          put(i, job.color);
          alpha(i, 255);
        } else {
          int a = 0;
          int m = 0;
          BlendEdgeCoverage(b, e, &a, &m);
          alpha(i, a);
          if constexpr (T::kBlends) put(i, BlendedPixel(T::kLayout, job.color, job.edge, m));
        }
      }
      if constexpr (kClear) {
        if (!covered) {
          put(i, 0);
          alpha(i, 0);
        }
      }
    }
  }
}

using RowsFn = void (*)(const Job& job);

template <class T, GlyphCellKind K>
constexpr RowsFn LoopFor(bool clear) {
  constexpr bool kCoverage = K == GlyphCellKind::Coverage8 || K == GlyphCellKind::Coverage16;
  if constexpr (kCoverage && std::is_same_v<T, Index8Target>) {
    return nullptr;  // the coverage kinds draw nothing on 8 bits
  } else {
    return clear ? &WriteRows<T, K, true> : &WriteRows<T, K, false>;
  }
}

// The loops of one kind by layout (PixelLayout order) and by whether
// uncovered pixels are cleared.
template <GlyphCellKind K>
constexpr RowsFn kLoops[5][2] = {
    {LoopFor<Index8Target, K>(false), LoopFor<Index8Target, K>(true)},
    {LoopFor<BlendingTarget<Rgb565Layout>, K>(false), LoopFor<BlendingTarget<Rgb565Layout>, K>(true)},
    {LoopFor<BlendingTarget<Rgb555Layout>, K>(false), LoopFor<BlendingTarget<Rgb555Layout>, K>(true)},
    {LoopFor<Plain16Target, K>(false), LoopFor<Plain16Target, K>(true)},
    {LoopFor<BlendingTarget<Rgb888Layout>, K>(false), LoopFor<BlendingTarget<Rgb888Layout>, K>(true)},
};
static_assert(static_cast<int>(PixelLayout::Index8) == 0 && static_cast<int>(PixelLayout::Rgb888) == 4);

PixelLayout LayoutOf(const GlyphDestination& d) {
  switch (d.depth) {
    case 8:
      return PixelLayout::Index8;
    case 16:
      return Classify16BitLayout(d.redMask, d.greenMask, d.blueMask);
    case 32:
      return PixelLayout::Rgb888;
    default:
      return PixelLayout::Unsupported;
  }
}

RowsFn ChooseLoop(GlyphCellKind kind, PixelLayout layout, bool clear) {
  const auto slot = static_cast<size_t>(layout);
  if (slot >= 5) return nullptr;
  switch (kind) {
    case GlyphCellKind::Mono:
      return kLoops<GlyphCellKind::Mono>[slot][clear];
    case GlyphCellKind::Edged8:
      return kLoops<GlyphCellKind::Edged8>[slot][clear];
    case GlyphCellKind::Coverage8:
      return kLoops<GlyphCellKind::Coverage8>[slot][clear];
    case GlyphCellKind::Coverage16:
      return kLoops<GlyphCellKind::Coverage16>[slot][clear];
  }
  return nullptr;
}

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
  const PixelLayout layout = LayoutOf(dest);
  const RowsFn loop = ChooseLoop(source.kind, layout, transparent == 0);
  if (loop == nullptr) return;
  const int bytes = dest.depth / 8;
  Job job{};
  job.source = source.pixels + static_cast<ptrdiff_t>(sy) * source.pitch;
  job.sourcePitch = source.pitch;
  job.sx = sx;
  job.dest = dest.pixels + static_cast<ptrdiff_t>(dy) * dest.pitch + static_cast<ptrdiff_t>(dx) * bytes;
  job.destPitch = dest.pitch;
  if (dest.alpha != nullptr) job.alpha = dest.alpha + static_cast<ptrdiff_t>(dy) * dest.alphaPitch + dx;
  job.alphaPitch = dest.alphaPitch;
  job.width = width;
  job.height = height;
  job.color = color;
  job.edge = layout == PixelLayout::Rgb888 ? edgeColor & 0xFFFFFF : edgeColor;  // a 32-bit edge has no top byte
  loop(job);
}
