// Benchmarks of the turned and free-quad graph drawing: a 256 x 256 graph
// turned by 30 degrees at scale 1.5 onto a 600 x 450 back screen at 32 and
// 16 (5:6:5) bits, plain, keyed, with BlendAlpha at 128 and BlendAdd at 255,
// and the same picture as a free quad; beside them a software renderer's
// turned copy (SDL, nearest) and pixman's nearest affine composite (OVER) of
// the same pixels; and a flat triangle filling half the screen per blend
// mode.  The engine runs on the headless host.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "bench_engine.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/software/raster_triangle.h"
#include "engine/graphics/software_draw/transformed_graphs.h"
#include "engine/graphics/surface_table.h"
#include "platform/surface.h"

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 450;
constexpr int kSide = 256;
constexpr double kScale = 1.5;
constexpr double kDegrees = 30.0;
constexpr double kAngle = kDegrees * std::numbers::pi / 180.0;

enum Kind { Plain, Keyed, Alpha128, Add255 };

struct Scene {
  int start = 0;
  int graph = -1;
  std::vector<uint32_t> texels;  // 0x00RRGGBB, for the anchors
};

Scene g_scene;

SurfaceRecord* RecordOf(int graph) {
  return GetSurfaceRecord(GetBmpData(GetGraphRecord(graph)->subHandles[0])->surface);
}

// Starts the engine at this depth with a graph of random texels; a tenth of
// them are the key colour.
bool UseScreen(int bits) {
  const int start = UseBenchEngine(kWidth, kHeight, bits);
  if (start == 0) return false;
  if (g_scene.start == start) return true;
  g_scene = Scene{};
  g_scene.start = start;
  g_scene.graph = CreateGraphHandle(kSide, kSide, 0, 0);
  SurfaceRecord* r = RecordOf(g_scene.graph);
  r->colorKey = 0xFF00FF;
  std::mt19937 rng(7);
  g_scene.texels.resize(kSide * kSide);
  const int bytes = bits / 8;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      uint32_t c = rng() % 10 == 0 ? 0xFF00FFu : rng() & 0xFFFFFFu;
      g_scene.texels[static_cast<size_t>(y * kSide + x)] = c;
      uint32_t v = bits == 32 ? c : ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
      std::memcpy(r->surface->rowPointer(y) + static_cast<size_t>(x) * bytes, &v, static_cast<size_t>(bytes));
    }
  }
  return true;
}

void SetKind(Kind kind) {
  switch (kind) {
    case Alpha128:
      SetBlendMode(BlendAlpha, 128);
      break;
    case Add255:
      SetBlendMode(BlendAdd, 255);
      break;
    default:
      SetBlendMode(BlendNone, 0);
      break;
  }
}

// The turned picture's corners, as the rotated draw places them.
void Corners(double out[8]) {
  const double hw = kSide * kScale / 2, hh = kSide * kScale / 2, c = std::cos(kAngle), s = std::sin(kAngle);
  const double cx = kWidth / 2.0, cy = kHeight / 2.0;
  const double pts[4][2] = {
      {-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};  // top-left, top-right, bottom-left, bottom-right
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = cx + pts[i][0] * c - pts[i][1] * s;
    out[2 * i + 1] = cy + pts[i][0] * s + pts[i][1] * c;
  }
}

void BM_Rotated(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const Kind kind = static_cast<Kind>(state.range(1));
  if (!UseScreen(bits)) return state.SkipWithError("no engine");
  SetKind(kind);
  GraphRecord* graph = GetGraphRecord(g_scene.graph);
  for (auto _ : state) {
    G_DDraw_DrawRotaGraph(kWidth / 2, kHeight / 2, kScale, kAngle, graph, kind == Keyed ? 1 : 0, 0);
  }
  SetBlendMode(BlendNone, 0);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide * kSide * kScale * kScale));
}

void BM_FreeQuad(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const Kind kind = static_cast<Kind>(state.range(1));
  if (!UseScreen(bits)) return state.SkipWithError("no engine");
  SetKind(kind);
  GraphRecord* graph = GetGraphRecord(g_scene.graph);
  double c[8];
  Corners(c);
  int q[8];
  for (int i = 0; i < 8; ++i) q[i] = static_cast<int>(std::lround(c[i]));
  for (auto _ : state) {
    G_DDraw_DrawModiGraph(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], graph, kind == Keyed ? 1 : 0);
  }
  SetBlendMode(BlendNone, 0);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide * kSide * kScale * kScale));
}

// A flat triangle over half the back screen, drawn into the locked buffer.
void BM_FlatTriangle(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  if (!UseScreen(bits)) return state.SkipWithError("no engine");
  SetBlendMode(mode, 128);
  platform::Surface* back = DirectDraw().backBuffer;
  int pitch = 0;
  void* pixels = nullptr;
  if (back->lock(&pitch, &pixels) != platform::SurfaceResult::Ok) return state.SkipWithError("no lock");
  auto* base = static_cast<uint8_t*>(pixels);
  const RasterVertex v[3] = {{0, 0, 0, 0}, {kWidth, 0, 0, 0}, {0, kHeight, 0, 0}};
  for (auto _ : state) {
    G_DDraw_RasterTriangle(v, nullptr, 0, base, pitch, nullptr, 0, base, pitch, 0x123456, FlatColorScaling::BySpan);
  }
  back->unlock();
  SetBlendMode(BlendNone, 0);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight / 2);
}

// SDL's software renderer turning the same texels onto a surface of the
// screen's size and depth (nearest, no blending).
void BM_SdlRenderCopyEx(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  if (!UseScreen(32)) return state.SkipWithError("no engine");
  const Uint32 format = bits == 32 ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, bits, format);
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_XRGB8888);
  std::memcpy(picture->pixels, g_scene.texels.data(), g_scene.texels.size() * 4);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  const int side = static_cast<int>(kSide * kScale);
  SDL_Rect dst{kWidth / 2 - side / 2, kHeight / 2 - side / 2, side, side};
  for (auto _ : state) {
    SDL_RenderCopyEx(renderer, texture, nullptr, &dst, kDegrees, nullptr, SDL_FLIP_NONE);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(picture);
  SDL_FreeSurface(target);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide * kSide * kScale * kScale));
}

// pixman's nearest affine composite of the same picture (OVER, opaque
// source) onto an image of the screen's size and depth.
void BM_PixmanAffine(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  if (!UseScreen(32)) return state.SkipWithError("no engine");
  std::vector<uint32_t> source(g_scene.texels.size());
  for (size_t i = 0; i < source.size(); ++i) source[i] = g_scene.texels[i] | 0xFF000000u;
  std::vector<uint32_t> dest(static_cast<size_t>(kWidth * kHeight));
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, source.data(), kSide * 4);
  pixman_image_t* dst = bits == 32 ? pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, dest.data(), kWidth * 4)
                                   : pixman_image_create_bits(PIXMAN_r5g6b5, kWidth, kHeight, dest.data(), kWidth * 2);
  // Destination to source: about the screen's centre, turned back and
  // shrunk, then about the picture's centre.
  pixman_f_transform f;
  pixman_f_transform_init_translate(&f, -kWidth / 2.0, -kHeight / 2.0);
  pixman_f_transform_rotate(&f, nullptr, std::cos(-kAngle), std::sin(-kAngle));
  pixman_f_transform_scale(&f, nullptr, 1.0 / kScale, 1.0 / kScale);
  pixman_f_transform_translate(&f, nullptr, kSide / 2.0, kSide / 2.0);
  pixman_transform t;
  pixman_transform_from_pixman_f_transform(&t, &f);
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide * kSide * kScale * kScale));
}

void Kinds(benchmark::internal::Benchmark* b) {
  for (int bits : {32, 16}) {
    for (int kind : {Plain, Keyed, Alpha128, Add255}) b->Args({bits, kind});
  }
}

void Modes(benchmark::internal::Benchmark* b) {
  for (int bits : {32, 16}) {
    for (int mode : {BlendNone, BlendAlpha, BlendAdd, BlendSub}) b->Args({bits, mode});
  }
}

}  // namespace

BENCHMARK(BM_Rotated)->Apply(Kinds)->ArgNames({"bits", "kind"});
BENCHMARK(BM_FreeQuad)->Apply(Kinds)->ArgNames({"bits", "kind"});
BENCHMARK(BM_SdlRenderCopyEx)->Arg(32)->Arg(16)->ArgName("bits");
BENCHMARK(BM_PixmanAffine)->Arg(32)->Arg(16)->ArgName("bits");
BENCHMARK(BM_FlatTriangle)->Apply(Modes)->ArgNames({"bits", "mode"});
