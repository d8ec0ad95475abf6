// Benchmarks of the software shapes on a 600 x 450 back screen at 16 (5:6:5)
// and 32 bits, read in place: the filled box in the blend modes with and
// without sixteen levels beside SDL2's software renderer filling the same
// rectangle with its blend mode set (the plain box beside SDL_FillRect); the
// filled circle of radius 200 and the filled 280 x 200 ellipse in the same
// modes, per pixel, to set beside the box, and their shares of the box's
// rate measured side by side; and 1000 random lines, read in place and on a
// target in video memory.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench_engine.h"
#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/software_draw/software_shapes.h"
#include "platform/surface.h"

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 450;
constexpr int kInVideoMemory = 0x4000;  // the target-in-video-memory flag's value

struct Mode {
  const char* name;
  int blend;
  int param;
};

const Mode kModes[] = {
    {"plain", BlendNone, 0},   {"alpha128", BlendAlpha, 128}, {"add255", BlendAdd, 255},
    {"sub255", BlendSub, 255}, {"mul", BlendMul, 0},
};

enum class Shape { Box, Circle, Ellipse };

void Draw(Shape shape, uint32_t color) {
  switch (shape) {
    case Shape::Box:
      G_DDraw_DrawFillBox(0, 0, kWidth, kHeight, static_cast<int>(color));
      break;
    case Shape::Circle:
      G_DDraw_DrawCircle(kWidth / 2, kHeight / 2, 200, static_cast<int>(color), 1);
      break;
    case Shape::Ellipse:
      G_DDraw_DrawOval(kWidth / 2, kHeight / 2, 280, 200, static_cast<int>(color), 1);
      break;
  }
}

bool Prepare(benchmark::State& state, int bits, const Mode& mode, int fast) {
  if (UseBenchEngine(kWidth, kHeight, bits) == 0) {
    state.SkipWithError("the engine did not start");
    return false;
  }
  SetBlendMode(mode.blend, mode.param);
  DirectDraw().fastBlend = fast;
  GraphicsManager().drawScreen.targetInVideoMemory = 0;
  return true;
}

// The pixels a shape covers: drawn once plainly on a cleared screen.
int CoveredPixels(Shape shape) {
  platform::Surface* s = GetDrawTargetSurface();
  s->fill(nullptr, 0);
  int mode = GraphicsManager().drawScreen.blendMode, param = GraphicsManager().drawScreen.blendParam;
  SetBlendMode(BlendNone, 0);
  Draw(shape, 0xFFFF);
  SetBlendMode(mode, param);
  int bytes = s->format().bytesPerPixel(), count = 0;
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = s->rowPointer(y);
    for (int x = 0; x < kWidth * bytes; x += bytes) count += (row[x] | row[x + 1]) != 0;
  }
  s->fill(nullptr, 0x00336699);
  return count;
}

void ShapeBench(benchmark::State& state, Shape shape, int bits, Mode mode, int fast) {
  if (!Prepare(state, bits, mode, fast)) return;
  const int pixels = CoveredPixels(shape);
  for (auto _ : state) Draw(shape, 0x00C08040);
  DirectDraw().fastBlend = 0;
  state.counters["Mpix/s"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The circle's and the ellipse's per-pixel rates as shares of the box's:
// each iteration draws the three in turn, a short block each, so that all
// three meet the same load of a shared machine; the counters are the median
// shares over the iterations.
void ShareBench(benchmark::State& state, int bits, Mode mode, int fast) {
  if (!Prepare(state, bits, mode, fast)) return;
  constexpr int kBlock = 8;
  const Shape shapes[] = {Shape::Box, Shape::Circle, Shape::Ellipse};
  double pixels[3];
  for (int k = 0; k < 3; ++k) pixels[k] = CoveredPixels(shapes[k]);
  std::vector<double> circle, ellipse;
  int round = 0;
  for (auto _ : state) {
    double rate[3];
    for (int j = 0; j < 3; ++j) {
      const int k = (round + j) % 3;
      const double start = Seconds();
      for (int i = 0; i < kBlock; ++i) Draw(shapes[k], 0x00C08040);
      rate[k] = pixels[k] * kBlock / std::max(Seconds() - start, 1e-9);
    }
    ++round;
    circle.push_back(rate[1] / rate[0]);
    ellipse.push_back(rate[2] / rate[0]);
  }
  DirectDraw().fastBlend = 0;
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["circle/box"] = median(circle);
  state.counters["ellipse/box"] = median(ellipse);
}

// SDL2's software renderer filling the same rectangle of a surface of the
// same format with its nearest blend mode (subtract has none: add stands in).
void SdlBoxBench(benchmark::State& state, int bits, Mode mode) {
  uint32_t format = bits == 32 ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, bits, format);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (surface == nullptr || renderer == nullptr) {
    state.SkipWithError("no SDL software renderer");
    return;
  }
  SDL_BlendMode blend = mode.blend == BlendAlpha ? SDL_BLENDMODE_BLEND
                        : mode.blend == BlendMul ? SDL_BLENDMODE_MOD
                                                 : SDL_BLENDMODE_ADD;
  SDL_SetRenderDrawBlendMode(renderer, blend);
  SDL_SetRenderDrawColor(renderer, 0xC0, 0x80, 0x40, static_cast<Uint8>(mode.blend == BlendAlpha ? mode.param : 255));
  const SDL_Rect rect{0, 0, kWidth, kHeight};
  const uint32_t value = SDL_MapRGB(surface->format, 0xC0, 0x80, 0x40);
  for (auto _ : state) {
    if (mode.blend == BlendNone) {
      SDL_FillRect(surface, &rect, value);
    } else {
      SDL_RenderFillRect(renderer, &rect);
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  state.counters["Mpix/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// `video`: the target flagged as lying in video memory, where a blend reads
// the values from before the draw.  `weightEachLine`: each line at another
// weight than the line before (mode.param and 255 - it in turn), which the
// lines' kept tables of one weight do not serve.
void LinesBench(benchmark::State& state, int bits, Mode mode, bool video, bool weightEachLine) {
  if (!Prepare(state, bits, mode, 0)) return;
  if (video) GraphicsManager().drawScreen.targetInVideoMemory = kInVideoMemory;
  struct Line {
    int x1, y1, x2, y2;
  };
  std::vector<Line> lines(1000);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> x(-100, kWidth + 100), y(-100, kHeight + 100);
  for (Line& l : lines) l = {x(rng), y(rng), x(rng), y(rng)};
  for (auto _ : state) {
    int turn = 0;
    for (const Line& l : lines) {
      if (weightEachLine) SetBlendMode(mode.blend, (turn ^= 1) != 0 ? mode.param : 255 - mode.param);
      G_DDraw_DrawLine(l.x1, l.y1, l.x2, l.y2, 0x00C08040);
    }
  }
  GraphicsManager().drawScreen.targetInVideoMemory = 0;
  state.counters["lines/s"] = benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate);
}

const bool kRegistered = [] {
  for (int bits : {16, 32}) {
    for (const Mode& m : kModes) {
      for (int fast : {0, 1}) {
        if (fast == 1 && m.blend != BlendAlpha && m.blend != BlendAdd && m.blend != BlendSub) continue;
        std::string tail = std::string(m.name) + (fast ? "_fast_" : "_") + std::to_string(bits);
        benchmark::RegisterBenchmark(("ShapeBench/box_" + tail).c_str(), ShapeBench, Shape::Box, bits, m, fast);
        if (m.blend != BlendNone) {
          benchmark::RegisterBenchmark(("ShapeBench/circle_" + tail).c_str(), ShapeBench, Shape::Circle, bits, m, fast);
          benchmark::RegisterBenchmark(("ShapeBench/ellipse_" + tail).c_str(), ShapeBench, Shape::Ellipse, bits, m,
                                       fast);
          benchmark::RegisterBenchmark(("ShapeShareBench/" + tail).c_str(), ShareBench, bits, m, fast);
        }
      }
      benchmark::RegisterBenchmark(("SdlBoxBench/" + std::string(m.name) + "_" + std::to_string(bits)).c_str(),
                                   SdlBoxBench, bits, m);
    }
    benchmark::RegisterBenchmark(("LinesBench/alpha128_" + std::to_string(bits)).c_str(), LinesBench, bits, kModes[1],
                                 false, false);
    benchmark::RegisterBenchmark(("LinesBench/alpha128_video_" + std::to_string(bits)).c_str(), LinesBench, bits,
                                 kModes[1], true, false);
    benchmark::RegisterBenchmark(("LinesBench/alpha100_160_each_line_" + std::to_string(bits)).c_str(), LinesBench,
                                 bits, Mode{"alpha100", BlendAlpha, 100}, false, true);
  }
  return true;
}();

}  // namespace
