// The software shapes a game draws, each beside the library a user would pick
// for the same work, on a 600 x 450 back screen at 32 and 16 (5:6:5) bits:
// lines opaque and at alpha 128 beside SDL2_gfx's lineRGBA, the opaque
// filled box beside pixman_image_fill_rectangles, and circles and ellipses,
// filled and outlined, opaque and at alpha 128, beside SDL2_gfx.  SDL2_gfx
// draws through SDL's software renderer into a surface, and pixman into an
// image over a buffer, each of the screen's size and format.
//
// The engine side goes through the drawing-operation table's DirectDraw half
// (the entry every shape draw reaches) with the blend set by SetBlendMode,
// on the back screen chosen with SetDrawTarget, so that the target is the
// one a game draws to.  Shapes of 16 x 16 and 64 x 64 are tiled over the
// screen, once each per iteration, so that their fixed cost shows; the full
// screen size is one shape.  Lines are a fixed pseudo-random set of mixed
// lengths and slopes, each inside a square of the size placed anywhere, some
// partly off the screen; their rate counts the steps walked (SDL2_gfx draws
// the end point too, one pixel more per line).
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_engine.h"
#include "bench_table.h"
#include "engine/engine.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_op_table.h"
#include "platform/surface.h"

namespace {

constexpr int kScreenWidth = 600;
constexpr int kScreenHeight = 450;
constexpr int kLineCount = 512;
constexpr uint8_t kRed = 0xC0, kGreen = 0x80, kBlue = 0x40;

struct Size {
  const char* name;
  int w, h;
};

const Size kSizes[] = {{"16x16", 16, 16}, {"64x64", 64, 64}, {"600x450", kScreenWidth, kScreenHeight}};

enum class Shape { Line, Box, Circle, Oval };

struct Figure {
  Shape shape;
  bool filled;
};

struct Line {
  int x1, y1, x2, y2;
};

// The lines of a size: each inside a w x h square whose corner lies from a
// quarter of the square before the screen's edge to a quarter past the
// other edge.
std::vector<Line> LinesOf(const Size& size) {
  std::mt19937 rng(static_cast<uint32_t>(size.w * 31 + size.h));
  std::uniform_int_distribution<int> cornerX(-size.w / 4, kScreenWidth - size.w * 3 / 4);
  std::uniform_int_distribution<int> cornerY(-size.h / 4, kScreenHeight - size.h * 3 / 4);
  std::uniform_int_distribution<int> inX(0, size.w - 1), inY(0, size.h - 1);
  std::vector<Line> lines(kLineCount);
  for (Line& l : lines) {
    int cx = cornerX(rng), cy = cornerY(rng);
    l = {cx + inX(rng), cy + inY(rng), cx + inX(rng), cy + inY(rng)};
  }
  return lines;
}

double StepsOf(const std::vector<Line>& lines) {
  double steps = 0;
  for (const Line& l : lines) steps += std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1));
  return steps;
}

// The cells a box, circle or ellipse of the size is drawn in: tiled over the
// screen, or the whole screen.
std::vector<SDL_Rect> CellsOf(const Size& size) {
  std::vector<SDL_Rect> cells;
  for (int y = 0; y + size.h <= kScreenHeight; y += size.h) {
    for (int x = 0; x + size.w <= kScreenWidth; x += size.w) cells.push_back(SDL_Rect{x, y, size.w, size.h});
  }
  return cells;
}

// A circle fills the cell's smaller side; an ellipse is as wide as the cell
// and half as tall.
int RadiusOf(const SDL_Rect& c) { return std::min(c.w, c.h) / 2 - 1; }
int RadiusXOf(const SDL_Rect& c) { return c.w / 2 - 1; }
int RadiusYOf(const SDL_Rect& c) { return c.h / 4; }

struct Work {
  Figure figure;
  Size size;
  int bits;
  int alpha;  // 255: opaque
};

void DrawWithEngine(const Work& w, const std::vector<Line>& lines, const std::vector<SDL_Rect>& cells, int color) {
  const DrawOpTable& ops = DrawOps(kDrawOpHalfDirectDraw);
  const int fill = w.figure.filled ? 1 : 0;
  switch (w.figure.shape) {
    case Shape::Line:
      for (const Line& l : lines) ops.DrawLine(l.x1, l.y1, l.x2, l.y2, color);
      break;
    case Shape::Box:
      for (const SDL_Rect& c : cells) ops.DrawFillBox(c.x, c.y, c.x + c.w, c.y + c.h, color);
      break;
    case Shape::Circle:
      for (const SDL_Rect& c : cells) ops.DrawCircle(c.x + c.w / 2, c.y + c.h / 2, RadiusOf(c), color, fill);
      break;
    case Shape::Oval:
      for (const SDL_Rect& c : cells) {
        ops.DrawOval(c.x + c.w / 2, c.y + c.h / 2, RadiusXOf(c), RadiusYOf(c), color, fill);
      }
      break;
  }
}

// Starts the engine on the back screen with the blend of the work; false
// (with the benchmark skipped) when it could not start.
bool StartEngine(benchmark::State& state, const Work& w) {
  if (UseBenchEngine(kScreenWidth, kScreenHeight, w.bits) == 0 || SetDrawTarget(kBackScreen) != 0) {
    state.SkipWithError("the engine did not start");
    return false;
  }
  SetFastBlendFlag(0);
  SetBlendMode(w.alpha == 255 ? BlendNone : BlendAlpha, w.alpha == 255 ? 0 : w.alpha);
  return true;
}

// The pixels the tiled shapes cover, drawn once opaque on a cleared screen
// (the cells never overlap).
double CoveredPixels(const Work& w, const std::vector<SDL_Rect>& cells) {
  platform::Surface* s = GetDrawTargetSurface();
  s->fill(nullptr, 0);
  SetBlendMode(BlendNone, 0);
  DrawWithEngine(w, {}, cells, 0xFFFF);
  SetBlendMode(w.alpha == 255 ? BlendNone : BlendAlpha, w.alpha == 255 ? 0 : w.alpha);
  const int bytes = s->format().bytesPerPixel();
  double count = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* row = s->rowPointer(y);
    for (int x = 0; x < kScreenWidth * bytes; x += bytes) count += (row[x] | row[x + 1]) != 0;
  }
  s->fill(nullptr, 0x00336699);
  return count;
}

void SetRate(benchmark::State& state, double pixels) {
  state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void EngineBench(benchmark::State& state, Work w) {
  if (!StartEngine(state, w)) return;
  const std::vector<Line> lines = w.figure.shape == Shape::Line ? LinesOf(w.size) : std::vector<Line>{};
  const std::vector<SDL_Rect> cells = CellsOf(w.size);
  const double pixels = w.figure.shape == Shape::Line ? StepsOf(lines) : CoveredPixels(w, cells);
  const int color = MakeScreenColor(kRed, kGreen, kBlue);
  for (auto _ : state) {
    DrawWithEngine(w, lines, cells, color);
    benchmark::ClobberMemory();
  }
  SetBlendMode(BlendNone, 0);
  SetRate(state, pixels);
}

uint32_t SdlFormat(int bits) { return bits == 32 ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565; }

// SDL2_gfx through SDL's software renderer; the pixel count is the engine's
// for the same shapes.
void SdlGfxBench(benchmark::State& state, Work w) {
  if (!StartEngine(state, w)) return;
  const std::vector<Line> lines = w.figure.shape == Shape::Line ? LinesOf(w.size) : std::vector<Line>{};
  const std::vector<SDL_Rect> cells = CellsOf(w.size);
  const double pixels = w.figure.shape == Shape::Line ? StepsOf(lines) : CoveredPixels(w, cells);
  SetBlendMode(BlendNone, 0);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, w.bits, SdlFormat(w.bits));
  SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (renderer == nullptr) {
    SDL_FreeSurface(surface);
    state.SkipWithError("no SDL software renderer");
    return;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x33, 0x66, 0x99));
  const auto a = static_cast<Uint8>(w.alpha);
  auto s16 = [](int v) { return static_cast<Sint16>(v); };
  for (auto _ : state) {
    switch (w.figure.shape) {
      case Shape::Line:
        for (const Line& l : lines) {
          lineRGBA(renderer, s16(l.x1), s16(l.y1), s16(l.x2), s16(l.y2), kRed, kGreen, kBlue, a);
        }
        break;
      case Shape::Box:  // pixman's side is FillBench
        break;
      case Shape::Circle:
        for (const SDL_Rect& c : cells) {
          Sint16 x = s16(c.x + c.w / 2), y = s16(c.y + c.h / 2), r = s16(RadiusOf(c));
          w.figure.filled ? filledCircleRGBA(renderer, x, y, r, kRed, kGreen, kBlue, a)
                          : circleRGBA(renderer, x, y, r, kRed, kGreen, kBlue, a);
        }
        break;
      case Shape::Oval:
        for (const SDL_Rect& c : cells) {
          Sint16 x = s16(c.x + c.w / 2), y = s16(c.y + c.h / 2), rx = s16(RadiusXOf(c)), ry = s16(RadiusYOf(c));
          w.figure.filled ? filledEllipseRGBA(renderer, x, y, rx, ry, kRed, kGreen, kBlue, a)
                          : ellipseRGBA(renderer, x, y, rx, ry, kRed, kGreen, kBlue, a);
        }
        break;
    }
    SDL_RenderFlush(renderer);
    benchmark::ClobberMemory();
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  SetRate(state, pixels);
}

// pixman filling the same boxes, one call each, into an image over a buffer
// of the screen's size and format.
void PixmanFillBench(benchmark::State& state, Work w) {
  const int bytes = w.bits / 8;
  const int stride = kScreenWidth * bytes;
  std::vector<uint32_t> buffer(static_cast<size_t>(stride) * kScreenHeight / 4);
  pixman_image_t* image = pixman_image_create_bits(w.bits == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5, kScreenWidth,
                                                   kScreenHeight, buffer.data(), stride);
  if (image == nullptr) {
    state.SkipWithError("no pixman image");
    return;
  }
  const pixman_color_t color{kRed * 0x101, kGreen * 0x101, kBlue * 0x101, 0xFFFF};
  std::vector<pixman_rectangle16_t> boxes;
  for (const SDL_Rect& c : CellsOf(w.size)) {
    boxes.push_back(
        {static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), static_cast<uint16_t>(c.w), static_cast<uint16_t>(c.h)});
  }
  double pixels = 0;
  for (const pixman_rectangle16_t& b : boxes) pixels += static_cast<double>(b.width) * b.height;
  for (auto _ : state) {
    for (const pixman_rectangle16_t& b : boxes) pixman_image_fill_rectangles(PIXMAN_OP_SRC, image, &color, 1, &b);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(image);
  SetRate(state, pixels);
}

struct Kind {
  const char* name;
  Figure figure;
  const char* anchorName;
  const char* anchorLabel;
  std::vector<int> alphas;
  double speedGoal;  // the engine's speed as a multiple of the anchor's (0: none)
  double blendedSpeedGoal;
};

const bool kRegistered = [] {
  const Kind kinds[] = {
      {"line", {Shape::Line, false}, "sdl2_gfx/line", "SDL2_gfx lineRGBA", {255, 128}, 1.5, 2.0},
      {"box", {Shape::Box, true}, "pixman/fill_rectangles", "pixman fill_rectangles", {255}, 1.0, 0},
      {"circle filled", {Shape::Circle, true}, "sdl2_gfx/filled_circle", "SDL2_gfx filledCircleRGBA", {255, 128}, 0, 0},
      {"circle outline", {Shape::Circle, false}, "sdl2_gfx/circle", "SDL2_gfx circleRGBA", {255, 128}, 0, 0},
      {"ellipse filled",
       {Shape::Oval, true},
       "sdl2_gfx/filled_ellipse",
       "SDL2_gfx filledEllipseRGBA",
       {255, 128},
       0,
       0},
      {"ellipse outline", {Shape::Oval, false}, "sdl2_gfx/ellipse", "SDL2_gfx ellipseRGBA", {255, 128}, 0, 0},
  };
  for (int bits : {32, 16}) {
    for (const Size& size : kSizes) {
      for (const Kind& k : kinds) {
        for (int alpha : k.alphas) {
          const Work w{k.figure, size, bits, alpha};
          std::string mode = alpha == 255 ? "opaque" : "alpha";
          std::string suffix = mode + "/" + std::to_string(bits) + "/" + size.name;
          std::string shapeName = k.name;
          std::replace(shapeName.begin(), shapeName.end(), ' ', '_');
          std::string engineName = "shape/" + shapeName + "/" + suffix;
          std::string anchorName = std::string(k.anchorName) + "/" + suffix;
          benchmark::RegisterBenchmark(engineName.c_str(), EngineBench, w)->MinTime(0.2);
          if (k.figure.shape == Shape::Box) {
            benchmark::RegisterBenchmark(anchorName.c_str(), PixmanFillBench, w)->MinTime(0.2);
          } else {
            benchmark::RegisterBenchmark(anchorName.c_str(), SdlGfxBench, w)->MinTime(0.2);
          }
          std::string parameter = alpha == 255 ? "-" : std::to_string(alpha);
          AddBenchTableRow(
              {std::string(k.name) + " " + mode, bits, size.name, parameter, engineName, anchorName, k.anchorLabel});
          double goal = alpha == 255 ? k.speedGoal : k.blendedSpeedGoal;
          if (goal > 0) {
            char label[160];
            std::snprintf(label, sizeof label, "%s %s %s on %d bits vs %s (engine >= %.1f x its speed)", k.name,
                          mode.c_str(), size.name, bits, k.anchorLabel, goal);
            AddBenchGoal({label, engineName, 0, anchorName, 1.0 / goal});
          }
        }
      }
    }
  }
  return true;
}();

}  // namespace
