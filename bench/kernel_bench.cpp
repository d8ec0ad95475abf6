// Benchmarks of the pixel kernels on plain memory, sized like the many small
// draws of a game (16 x 16 pixels), where choosing the kernel weighs against
// its pixels: the image kernels alone (a 0 x 0 draw is the choice only) and
// on 16 x 16 texels, the flat-colour kernels choosing and filling a 16 x 16
// box, and the glyph writers on a 16 x 16 cell of each kind.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/font/glyph_writer.h"
#include "engine/graphics/ddraw/image_kernels.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/software/flat_kernels.h"

namespace {

constexpr int kSide = 16;

const int32_t* MultiplyTable() {
  static const std::vector<int32_t> table = [] {
    std::vector<int32_t> t(256 * 256);
    for (int i = 0; i < 256; ++i) {
      for (int j = 0; j < 256; ++j) t[static_cast<size_t>(i * 256 + j)] = (i * j) >> 8;
    }
    return t;
  }();
  return table.data();
}

std::vector<uint8_t> Noise(size_t bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(bytes);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

PixelFormat Format565() {
  PixelFormat f;
  BuildPixelFormatFromMasks(&f, 16, 0xF800, 0x07E0, 0x001F, 0);
  return f;
}

struct ImageCase {
  PixelLayout layout;
  int mode;
  int param;
  bool plane;
  uint32_t modulate;
  int fast;
};

// One draw of `side` x `side` texels onto a 16 x 16 destination that is also
// the background.
void ImageKernelBench(benchmark::State& state, ImageCase c, int side) {
  static const PixelFormat format = Format565();
  const int bytes = c.layout == PixelLayout::Rgb888 ? 4 : 2;
  const int pitch = kSide * bytes;
  std::vector<uint8_t> texels = Noise(static_cast<size_t>(pitch * kSide), 1);
  std::vector<uint8_t> dest = Noise(texels.size(), 2);
  std::vector<uint8_t> alpha = Noise(static_cast<size_t>(kSide * kSide), 3);
  ImageBlit b{};
  b.dest = dest.data();
  b.destPitch = pitch;
  b.source = texels.data();
  b.sourcePitch = pitch;
  b.back = dest.data();
  b.backPitch = pitch;
  b.alpha = c.plane ? alpha.data() : nullptr;
  b.alphaPitch = kSide;
  b.width = side;
  b.height = side;
  b.blendParam = c.param;
  b.modulateColor = c.modulate;
  b.fastBlend = c.fast;
  b.multiplyTable = MultiplyTable();
  b.screenFormat = &format;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunImageKernel(c.layout, c.mode, b));
    benchmark::ClobberMemory();
  }
}

// A 16 x 16 box in one colour: the kernel chosen, then sixteen spans.
void FlatBoxBench(benchmark::State& state, PixelLayout layout, int mode, int param, int fast) {
  static const PixelFormat format = Format565();
  const int bytes = layout == PixelLayout::Rgb888 ? 4 : 2;
  const int pitch = kSide * bytes;
  std::vector<uint8_t> dest = Noise(static_cast<size_t>(pitch * kSide), 4);
  for (auto _ : state) {
    FlatBlend blend =
        ChooseFlatBlend(FlatRuleSet::Shapes, layout, format, mode, param, fast, 0x00336699u, MultiplyTable());
    for (int y = 0; y < kSide; ++y) {
      uint8_t* row = dest.data() + static_cast<ptrdiff_t>(y) * pitch;
      DrawFlatSpan(blend, row, row, kSide);
    }
    benchmark::ClobberMemory();
  }
}

// One 16 x 16 cell of a glyph cache written into a 16 x 16 destination.
void GlyphBench(benchmark::State& state, GlyphCellKind kind, int depth) {
  const int cellBytes = kind == GlyphCellKind::Mono ? 2 : kind == GlyphCellKind::Coverage16 ? 2 * kSide : kSide;
  std::vector<uint8_t> cell = Noise(static_cast<size_t>(cellBytes * kSide), 5);
  if (kind == GlyphCellKind::Edged8) {
    for (uint8_t& v : cell) v = static_cast<uint8_t>(v % 4);  // empty, edge, body
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(kSide * kSide * (depth / 8)));
  std::vector<uint8_t> alpha(static_cast<size_t>(kSide * kSide));
  const GlyphCellSource source{cell.data(), cellBytes, kind};
  const GlyphDestination dest{pixels.data(), kSide * (depth / 8), depth, alpha.data(), kSide, 0xF800, 0x07E0, 0x001F};
  for (auto _ : state) {
    WriteGlyphRect(source, 0, 0, dest, 0, 0, kSide, kSide, 0x00FFEEDDu, 0x00112233u, 1);
    benchmark::ClobberMemory();
  }
}

constexpr uint32_t kNoMod = 0xFFFFFFFFu;
constexpr PixelLayout k32 = PixelLayout::Rgb888;
constexpr PixelLayout k565 = PixelLayout::Rgb565;

// The choice alone, at rows near the top and at the bottom of the table.
BENCHMARK_CAPTURE(ImageKernelBench, choice_alpha128_32, ImageCase{k32, BlendAlpha, 128, false, kNoMod, 0}, 0);
BENCHMARK_CAPTURE(ImageKernelBench, choice_plane_32, ImageCase{k32, BlendNone, 0, true, kNoMod, 0}, 0);
BENCHMARK_CAPTURE(ImageKernelBench, choice_mulmod_32, ImageCase{k32, BlendMul, 0, false, 0x00808080, 0}, 0);
BENCHMARK_CAPTURE(ImageKernelBench, choice_xor_565, ImageCase{k565, BlendXor, 0, false, kNoMod, 0}, 0);
// Small draws.
BENCHMARK_CAPTURE(ImageKernelBench, small_alpha128_32, ImageCase{k32, BlendAlpha, 128, false, kNoMod, 0}, kSide);
BENCHMARK_CAPTURE(ImageKernelBench, small_alpha100_32, ImageCase{k32, BlendAlpha, 100, false, kNoMod, 0}, kSide);
BENCHMARK_CAPTURE(ImageKernelBench, small_plane_32, ImageCase{k32, BlendAlpha, 200, true, kNoMod, 0}, kSide);
BENCHMARK_CAPTURE(ImageKernelBench, small_add255_565, ImageCase{k565, BlendAdd, 255, false, kNoMod, 0}, kSide);
BENCHMARK_CAPTURE(ImageKernelBench, small_alpha16_565, ImageCase{k565, BlendAlpha, 100, false, kNoMod, 1}, kSide);
BENCHMARK_CAPTURE(ImageKernelBench, small_xor_565, ImageCase{k565, BlendXor, 0, false, kNoMod, 0}, kSide);

BENCHMARK_CAPTURE(FlatBoxBench, alpha_32, k32, BlendAlpha, 100, 0);
BENCHMARK_CAPTURE(FlatBoxBench, halved_add_565, k565, BlendAdd, 100, 1);
BENCHMARK_CAPTURE(FlatBoxBench, mul_565, k565, BlendMul, 0, 0);

BENCHMARK_CAPTURE(GlyphBench, mono_32, GlyphCellKind::Mono, 32);
BENCHMARK_CAPTURE(GlyphBench, edged_16, GlyphCellKind::Edged8, 16);
BENCHMARK_CAPTURE(GlyphBench, coverage_32, GlyphCellKind::Coverage8, 32);
BENCHMARK_CAPTURE(GlyphBench, edged_coverage_32, GlyphCellKind::Coverage16, 32);
BENCHMARK_CAPTURE(GlyphBench, edged_coverage_565, GlyphCellKind::Coverage16, 16);

}  // namespace
