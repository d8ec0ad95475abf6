// Benchmarks of the software image blitter: a 600 x 450 graph drawn onto a
// 600 x 450 back screen at 32 and 16 (5:6:5) bits per pixel, opaque, keyed,
// with an alpha plane and in the blend modes; beside them a memcpy of the
// same bytes and the SDL2 blitter on the same pixels with its blend mode set;
// and a 16 x 16 graph drawn in the blend modes, where the fixed cost of a
// draw shows.  The engine runs on the headless host.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench_engine.h"
#include "engine/graphics/ddraw/ddraw_services.h"
#include "engine/graphics/ddraw/ddraw_state.h"
#include "engine/graphics/ddraw/image_blitter.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/surface_table.h"
#include "platform/surface.h"

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 450;
constexpr int kPixels = kWidth * kHeight;
constexpr int kSmall = 16;

enum Kind { Opaque, Keyed, AlphaPlane, Alpha128, Add255, Sub255, Mul };

struct Scene {
  int bits = 0;
  int start = 0;  // the engine start the graphs belong to
  int plain = -1;   // graph without a plane
  int planed = -1;  // graph with an alpha plane
  int small = -1;   // 16 x 16 graphs with the first texels, without and with a plane
  int smallPlaned = -1;
  uint32_t key = 0;
  std::vector<uint32_t> texels;  // the graph's pixels, as stored
  std::vector<uint8_t> alpha;
};

Scene g_scene;

SurfaceRecord* RecordOf(int graph) {
  return GetSurfaceRecord(GetBmpData(GetGraphRecord(graph)->subHandles[0])->surface);
}

// The graph's w x h texels (and alpha bytes) from the top left of the scene's.
void FillGraph(int graph, const std::vector<uint32_t>& texels, const std::vector<uint8_t>* alpha, int w = kWidth,
               int h = kHeight) {
  SurfaceRecord* r = RecordOf(graph);
  int bytes = r->surface->format().bytesPerPixel();
  for (int y = 0; y < h; ++y) {
    uint8_t* row = r->surface->rowPointer(y);
    for (int x = 0; x < w; ++x) {
      std::memcpy(row + static_cast<size_t>(x) * bytes, &texels[static_cast<size_t>(y * kWidth + x)],
                  static_cast<size_t>(bytes));
    }
  }
  if (alpha != nullptr) {
    for (int y = 0; y < h; ++y) {
      std::memcpy(r->alphaBuffer + static_cast<ptrdiff_t>(y) * r->alphaPitch, alpha->data() + y * kWidth,
                  static_cast<size_t>(w));
    }
  }
}

// Starts the engine (once per depth) with the graphs of the benchmarks.
void UseScreen(int bits) {
  const int start = UseBenchEngine(kWidth, kHeight, bits);
  if (start == 0) g_scene = Scene{};
  if (start == 0 || g_scene.start == start) return;
  g_scene = Scene{};
  g_scene.bits = bits;
  g_scene.start = start;
  std::mt19937 rng(1);
  uint32_t mask = bits == 32 ? 0x00FFFFFFu : 0xFFFFu;
  g_scene.key = static_cast<uint32_t>(MakeScreenColor(255, 0, 255));
  g_scene.texels.resize(kPixels);
  g_scene.alpha.resize(kPixels);
  // A sprite: noise inside an ellipse, the key colour around it; every
  // alpha byte random.
  for (int i = 0; i < kPixels; ++i) {
    double ex = (i % kWidth - kWidth / 2.0) / (kWidth / 2.0), ey = (i / kWidth - kHeight / 2.0) / (kHeight / 2.0);
    bool inside = ex * ex + ey * ey < 1.0;
    uint32_t t = rng() & mask;
    if (t == g_scene.key) t ^= 1;
    g_scene.texels[static_cast<size_t>(i)] = inside ? t : g_scene.key;
    g_scene.alpha[static_cast<size_t>(i)] = static_cast<uint8_t>(rng());
  }
  g_scene.plain = CreateGraphHandle(kWidth, kHeight, 0, 0);
  g_scene.planed = CreateGraphHandle(kWidth, kHeight, 0, 1);
  RecordOf(g_scene.plain)->colorKey = 0xFF00FF;
  SetSurfaceColorKey(GetBmpData(GetGraphRecord(g_scene.plain)->subHandles[0])->surface);
  FillGraph(g_scene.plain, g_scene.texels, nullptr);
  FillGraph(g_scene.planed, g_scene.texels, &g_scene.alpha);
  g_scene.small = CreateGraphHandle(kSmall, kSmall, 0, 0);
  g_scene.smallPlaned = CreateGraphHandle(kSmall, kSmall, 0, 1);
  FillGraph(g_scene.small, g_scene.texels, nullptr, kSmall, kSmall);
  FillGraph(g_scene.smallPlaned, g_scene.texels, &g_scene.alpha, kSmall, kSmall);
}

void DrawGraphBench(benchmark::State& state, int bits, Kind kind, bool small = false) {
  UseScreen(bits);
  if (g_scene.bits != bits) {
    state.SkipWithError("the engine did not start");
    return;
  }
  int graph =
      kind == AlphaPlane ? (small ? g_scene.smallPlaned : g_scene.planed) : (small ? g_scene.small : g_scene.plain);
  int piece = GetGraphRecord(graph)->subHandles[0];
  int mode = BlendNone, param = 0;
  switch (kind) {
    case Alpha128:
      mode = BlendAlpha, param = 128;
      break;
    case Add255:
      mode = BlendAdd, param = 255;
      break;
    case Sub255:
      mode = BlendSub, param = 255;
      break;
    case Mul:
      mode = BlendMul;
      break;
    default:
      break;
  }
  SetBlendMode(mode, param);
  for (auto _ : state) {
    G_DDraw_DrawGraph(0, 0, piece, kind == Keyed ? 1 : 0);
    benchmark::ClobberMemory();
  }
  SetBlendMode(BlendNone, 0);
  state.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(small ? kSmall * kSmall : kPixels) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void MemcpyBench(benchmark::State& state, int bits) {
  size_t bytes = static_cast<size_t>(kPixels) * static_cast<size_t>(bits / 8);
  std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.counters["Mpix/s"] =
      benchmark::Counter(static_cast<double>(kPixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The same texels in SDL surfaces: a plane-less source in the screen's own
// format, a source with its alpha bytes for the plane, and the destination.
void SdlBench(benchmark::State& state, int bits, Kind kind) {
  UseScreen(bits);
  uint32_t screenFormat = bits == 32 ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565;
  SDL_Surface* dest = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, bits, screenFormat);
  SDL_Surface* source = nullptr;
  if (kind == AlphaPlane) {
    source = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int i = 0; i < kPixels; ++i) {
      uint32_t t = g_scene.texels[static_cast<size_t>(i)], rgb = t;
      if (bits == 16) rgb = ((t & 0xF800) << 8) | ((t & 0x07E0) << 5) | ((t & 0x001F) << 3);
      static_cast<uint32_t*>(source->pixels)[i] = (static_cast<uint32_t>(g_scene.alpha[static_cast<size_t>(i)]) << 24) |
                                                  (rgb & 0xFFFFFF);
    }
  } else {
    source = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, bits, screenFormat);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        uint32_t t = g_scene.texels[static_cast<size_t>(y * kWidth + x)];
        std::memcpy(static_cast<uint8_t*>(source->pixels) + y * source->pitch + x * (bits / 8), &t,
                    static_cast<size_t>(bits / 8));
      }
    }
  }
  std::memset(dest->pixels, 0x55, static_cast<size_t>(dest->pitch) * kHeight);
  switch (kind) {
    case Opaque:
      SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
      break;
    case Keyed:
      SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
      SDL_SetColorKey(source, SDL_TRUE, g_scene.key);
      break;
    case AlphaPlane:
      SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_BLEND);
      break;
    case Alpha128:
      SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_BLEND);
      SDL_SetSurfaceAlphaMod(source, 128);
      break;
    case Add255:
    case Sub255:  // SDL has no subtract; its add is the nearest operation
      SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_ADD);
      break;
    case Mul:
      SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_MOD);
      break;
  }
  for (auto _ : state) {
    SDL_BlitSurface(source, nullptr, dest, nullptr);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(source);
  SDL_FreeSurface(dest);
  state.counters["Mpix/s"] =
      benchmark::Counter(static_cast<double>(kPixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

#define BLIT_BENCHES(bits)                                        \
  BENCHMARK_CAPTURE(MemcpyBench, memcpy_##bits, bits);            \
  BENCHMARK_CAPTURE(DrawGraphBench, opaque_##bits, bits, Opaque); \
  BENCHMARK_CAPTURE(SdlBench, opaque_##bits, bits, Opaque);       \
  BENCHMARK_CAPTURE(DrawGraphBench, keyed_##bits, bits, Keyed);   \
  BENCHMARK_CAPTURE(SdlBench, keyed_##bits, bits, Keyed);         \
  BENCHMARK_CAPTURE(DrawGraphBench, plane_##bits, bits, AlphaPlane); \
  BENCHMARK_CAPTURE(SdlBench, plane_##bits, bits, AlphaPlane);    \
  BENCHMARK_CAPTURE(DrawGraphBench, alpha128_##bits, bits, Alpha128); \
  BENCHMARK_CAPTURE(SdlBench, alpha128_##bits, bits, Alpha128);   \
  BENCHMARK_CAPTURE(DrawGraphBench, add255_##bits, bits, Add255); \
  BENCHMARK_CAPTURE(SdlBench, add255_##bits, bits, Add255);       \
  BENCHMARK_CAPTURE(DrawGraphBench, sub255_##bits, bits, Sub255); \
  BENCHMARK_CAPTURE(SdlBench, sub255_as_add_##bits, bits, Sub255); \
  BENCHMARK_CAPTURE(DrawGraphBench, mul_##bits, bits, Mul);       \
  BENCHMARK_CAPTURE(SdlBench, mul_##bits, bits, Mul)

BLIT_BENCHES(32);
BLIT_BENCHES(16);

#define SMALL_BENCHES(bits)                                                       \
  BENCHMARK_CAPTURE(DrawGraphBench, small_plane_##bits, bits, AlphaPlane, true);  \
  BENCHMARK_CAPTURE(DrawGraphBench, small_alpha128_##bits, bits, Alpha128, true); \
  BENCHMARK_CAPTURE(DrawGraphBench, small_add255_##bits, bits, Add255, true)

SMALL_BENCHES(32);
SMALL_BENCHES(16);

}  // namespace
