// Benchmarks of the Direct3D renderer's turned graphs and shapes:
// - 2000 graphs of 64 x 64 drawn with the turned-graph slot at scale 1.5
//   and 30 degrees onto a 1024 x 768 back screen (the scene ended after the
//   last), opaque and at alpha 128, at 16 and 32 bits, against SDL2's
//   software renderer drawing the same sprites with SDL_RenderCopyExF onto
//   a surface of the same format and flushing ("vs_sdl", above 1 when the
//   renderer is faster), with both rates in Mpixel/s of sprite area;
// - filled and outlined circles of radius 40 through the circle slot,
//   1000 random lines through the line slot, the flattest
//   ellipses through the ellipse slot and through its DirectDraw twin
//   ("_twin"), the largest circles the circle slot takes, crossing the
//   screen, likewise, and lists of 1000 points through the device, per call.
// The iteration time is the renderer's, on the thread's processor clock;
// each iteration times both contenders in turn.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_engine.h"
#include "bench_table.h"
#include "thread_clock.h"
#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/software_draw/software_shapes.h"

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kSprites = 2000;
constexpr int kSpriteSize = 64;
constexpr double kScale = 1.5;
constexpr double kAngleDegrees = 30.0;
constexpr double kPi = 3.14159265358979323846;

// Noise, never black, so that no texel is keyed.
uint32_t Texel(std::mt19937& rng) { return (static_cast<uint32_t>(rng()) & 0xFFFFFF) | 0x010101; }

struct Places {
  std::vector<int> x, y;
  Places() {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> across(0, kScreenWidth - 1), down(0, kScreenHeight - 1);
    for (int i = 0; i < kSprites; ++i) {
      x.push_back(across(rng));
      y.push_back(down(rng));
    }
  }
};

void RotaGraphBench(benchmark::State& state, int bits, bool alpha) {
  if (UseBenchEngine(kScreenWidth, kScreenHeight, bits, true) == 0) {
    state.SkipWithError("the engine did not start with 3D graphs");
    return;
  }
  // The same texels for the graph and SDL's sprite.
  std::mt19937 rng(2);
  GraphImage image{};
  BuildPixelFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  image.width = image.height = kSpriteSize;
  image.pitch = kSpriteSize * 4;
  image.pixels = std::malloc(static_cast<size_t>(kSpriteSize) * kSpriteSize * 4);
  for (int i = 0; i < kSpriteSize * kSpriteSize; ++i) static_cast<uint32_t*>(image.pixels)[i] = Texel(rng);
  const int handle = CreateGraphHandle(kSpriteSize, kSpriteSize, 1, 0);
  TransferImageToGraph(nullptr, nullptr, nullptr, "", 0, &image, nullptr, 0, 0, handle, 0);
  GraphRecord* graph = GetGraphRecord(handle);
  if (graph == nullptr || graph->settings.backEnd != 1) {
    FreeGraphImagePixels(&image);
    state.SkipWithError("no texture graph");
    return;
  }

  const uint32_t sdlFormat = bits == 32 ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565;
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, bits, sdlFormat);
  SDL_Surface* sprite = SDL_CreateRGBSurfaceWithFormat(0, kSpriteSize, kSpriteSize, 32, SDL_PIXELFORMAT_XRGB8888);
  for (int y = 0; y < kSpriteSize; ++y) {
    std::memcpy(static_cast<uint8_t*>(sprite->pixels) + y * sprite->pitch,
                static_cast<const uint8_t*>(image.pixels) + y * image.pitch, kSpriteSize * 4);
  }
  FreeGraphImagePixels(&image);
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(sprite, sdlFormat, 0);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
  SDL_Texture* texture = renderer != nullptr ? SDL_CreateTextureFromSurface(renderer, converted) : nullptr;
  if (texture == nullptr) {
    state.SkipWithError("SDL's software renderer did not start");
  } else {
    SDL_SetTextureBlendMode(texture, alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    if (alpha) SDL_SetTextureAlphaMod(texture, 128);
    const Places places;
    const float size = static_cast<float>(kSpriteSize * kScale);
    auto drawSdl = [&] {
      for (int i = 0; i < kSprites; ++i) {
        const SDL_FRect place{places.x[i] - size / 2, places.y[i] - size / 2, size, size};
        SDL_RenderCopyExF(renderer, texture, nullptr, &place, kAngleDegrees, nullptr, SDL_FLIP_NONE);
      }
      SDL_RenderFlush(renderer);
    };
    SetBlendMode(alpha ? BlendAlpha : BlendNone, alpha ? 128 : 0);
    auto drawEngine = [&] {
      for (int i = 0; i < kSprites; ++i) {
        G_D3D_DrawRotaGraph(places.x[i], places.y[i], kScale, kAngleDegrees * kPi / 180.0, graph, 0, 0);
      }
      EndD3DScene();
    };
    drawSdl();
    drawEngine();
    // Both contenders in turn in every iteration.
    double engine = 0, sdl = 0;
    for (auto _ : state) {
      const double t0 = ThreadCpuSeconds();
      drawSdl();
      const double t1 = ThreadCpuSeconds();
      drawEngine();
      const double t2 = ThreadCpuSeconds();
      sdl += t1 - t0;
      engine += t2 - t1;
      state.SetIterationTime(t2 - t1);
    }
    engine /= static_cast<double>(state.iterations());
    sdl /= static_cast<double>(state.iterations());
    SetBlendMode(BlendNone, 0);
    const double pixels = kSprites * (kSpriteSize * kScale) * (kSpriteSize * kScale);
    state.counters["Mpixel_per_s"] = pixels / engine / 1e6;
    state.counters["sdl_Mpixel_per_s"] = pixels / sdl / 1e6;
    state.counters["vs_sdl"] = sdl / engine;
  }
  if (texture != nullptr) SDL_DestroyTexture(texture);
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(converted);
  SDL_FreeSurface(sprite);
  SDL_FreeSurface(target);
  DeleteGraphHandle(handle, 0);
}

// Circles of radius 40 through the circle slot, per call.
void CircleBench(benchmark::State& state, int bits, int fill) {
  if (UseBenchEngine(kScreenWidth, kScreenHeight, bits, true) == 0) {
    state.SkipWithError("the engine did not start with 3D graphs");
    return;
  }
  const int colour = MakeScreenColor(200, 100, 50);
  const Places places;
  int i = 0;
  for (auto _ : state) {
    G_D3D_DrawCircle(places.x[i], places.y[i], 40, colour, fill);
    i = (i + 1) % kSprites;
  }
  EndD3DScene();
  state.counters["circles_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void FilledCircleBench(benchmark::State& state, int bits) { CircleBench(state, bits, 1); }
void OutlineCircleBench(benchmark::State& state, int bits) { CircleBench(state, bits, 0); }

// 1000 lines between random points around the screen through the line slot,
// walked by the device.
void D3DLinesBench(benchmark::State& state, int bits) {
  if (UseBenchEngine(kScreenWidth, kScreenHeight, bits, true) == 0) {
    state.SkipWithError("the engine did not start with 3D graphs");
    return;
  }
  const int colour = MakeScreenColor(200, 100, 50);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> across(-100, kScreenWidth + 100), down(-100, kScreenHeight + 100);
  std::vector<int> ends;
  for (int i = 0; i < 4000; ++i) ends.push_back(i % 2 == 0 ? across(rng) : down(rng));
  for (auto _ : state) {
    for (int i = 0; i < 4000; i += 4) G_D3D_DrawLine(ends[i], ends[i + 1], ends[i + 2], ends[i + 3], colour);
  }
  EndD3DScene();
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1000.0, benchmark::Counter::kIsRate);
}

// The flattest ellipses the scans take (radii 1 x 32768 and 32768 x 1,
// outline and filled), through the Direct3D slot or its DirectDraw twin.
void FlatEllipseBench(benchmark::State& state, int bits, bool direct3D) {
  if (UseBenchEngine(kScreenWidth, kScreenHeight, bits, true) == 0) {
    state.SkipWithError("the engine did not start with 3D graphs");
    return;
  }
  const int colour = MakeScreenColor(200, 100, 50);
  const auto draw = direct3D ? &G_D3D_DrawOval : &G_DDraw_DrawOval;
  for (auto _ : state) {
    for (int fill : {0, 1}) {
      draw(kScreenWidth / 2, kScreenHeight / 2, 1, 32768, colour, fill);
      draw(kScreenWidth / 2, kScreenHeight / 2, 32768, 1, colour, fill);
    }
  }
  EndD3DScene();
}

// Circles of radius 2^24, far larger than the screen, outline and
// filled, their top and their left side crossing the screen, through the
// Direct3D slot or its DirectDraw twin.  Both walk only the steps near the
// screen; the device's points and rows cost a few times the twin's writes.
void LargestCircleBench(benchmark::State& state, int bits, bool direct3D) {
  if (UseBenchEngine(kScreenWidth, kScreenHeight, bits, true) == 0) {
    state.SkipWithError("the engine did not start with 3D graphs");
    return;
  }
  constexpr int kRadius = 1 << 24;
  const int colour = MakeScreenColor(200, 100, 50);
  const auto draw = direct3D ? &G_D3D_DrawCircle : &G_DDraw_DrawCircle;
  for (auto _ : state) {
    for (int fill : {0, 1}) {
      draw(kScreenWidth / 2, kScreenHeight / 2 + kRadius - 100, kRadius, colour, fill);
      draw(kScreenWidth / 2 + kRadius - 100, kScreenHeight / 2, kRadius, colour, fill);
    }
  }
  EndD3DScene();
}

void PointListBench(benchmark::State& state, int bits) {
  if (UseBenchEngine(kScreenWidth, kScreenHeight, bits, true) == 0) {
    state.SkipWithError("the engine did not start with 3D graphs");
    return;
  }
  std::mt19937 rng(5);
  std::vector<ShapeVertex> points;
  for (int i = 0; i < 1000; ++i) {
    points.push_back(ShapeVertex{static_cast<float>(rng() % kScreenWidth), static_cast<float>(rng() % kScreenHeight),
                                 0.0f, 1.0f, 0xFF000000u | Texel(rng)});
  }
  platform::Device3D* device = GetCurrentD3DDevice();
  device->beginScene();
  for (auto _ : state) {
    device->drawPrimitive(platform::Primitive3D::PointList, platform::kVertexScreenColor, points.data(), 1000);
  }
  device->endScene();
  state.counters["points_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1000.0, benchmark::Counter::kIsRate);
}

#define D3D_SHAPE_BENCHES(bits)                                                                                   \
  BENCHMARK_CAPTURE(RotaGraphBench, rota_opaque_##bits, bits, false)->UseManualTime()->Iterations(10);            \
  BENCHMARK_CAPTURE(RotaGraphBench, rota_alpha128_##bits, bits, true)->UseManualTime()->Iterations(10);           \
  BENCHMARK_CAPTURE(FilledCircleBench, filled_circle_r40_##bits, bits);                                           \
  BENCHMARK_CAPTURE(OutlineCircleBench, outline_circle_r40_##bits, bits);                                         \
  BENCHMARK_CAPTURE(D3DLinesBench, lines_1000_##bits, bits);                                                      \
  BENCHMARK_CAPTURE(FlatEllipseBench, flat_ellipses_##bits, bits, true)->Unit(benchmark::kMicrosecond);           \
  BENCHMARK_CAPTURE(FlatEllipseBench, flat_ellipses_twin_##bits, bits, false)->Unit(benchmark::kMicrosecond);     \
  BENCHMARK_CAPTURE(LargestCircleBench, largest_circles_##bits, bits, true)->Unit(benchmark::kMicrosecond);       \
  BENCHMARK_CAPTURE(LargestCircleBench, largest_circles_twin_##bits, bits, false)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(PointListBench, points_1000_##bits, bits)

D3D_SHAPE_BENCHES(16);
D3D_SHAPE_BENCHES(32);

const bool kGoals = [] {
  for (const char* bits : {"16", "32"}) {
    AddBenchGoal({std::string("flattest ellipses, Direct3D slot vs its twin, ") + bits + " bits",
                  std::string("FlatEllipseBench/flat_ellipses_") + bits, 0,
                  std::string("FlatEllipseBench/flat_ellipses_twin_") + bits, 2.0});
    AddBenchGoal({std::string("largest circles, Direct3D slot vs its twin, ") + bits + " bits",
                  std::string("LargestCircleBench/largest_circles_") + bits, 0,
                  std::string("LargestCircleBench/largest_circles_twin_") + bits, 8.0});
  }
  return true;
}();

}  // namespace
