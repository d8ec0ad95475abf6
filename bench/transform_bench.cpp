// Benchmarks of the turned and free-quad graph drawing: a 256 x 256 graph
// turned by 30 degrees at scale 1.5 onto a 600 x 450 back screen at 32 and
// 16 (5:6:5) bits, plain, keyed, with BlendAlpha at 128 and BlendAdd at 255,
// and the same picture as a free quad; the same turn drawn by the 3D device
// (the graph as texture tiles of the Direct3D renderer, the scene ended
// after each draw); beside them a software renderer's turned copy (SDL,
// nearest) and pixman's nearest affine composite (OVER) of the same pixels,
// the anchor of the device's rows in the table, with a goal for the 16-bit
// plain turn; and a flat triangle filling half the screen per blend mode.
// The engine runs on the headless host.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench_engine.h"
#include "bench_table.h"
#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/d3d_services.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_from_picture.h"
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

// The picture's texels, 0x00RRGGBB: random, a tenth of them the key colour.
std::vector<uint32_t> PictureTexels() {
  std::mt19937 rng(7);
  std::vector<uint32_t> texels(kSide * kSide);
  for (uint32_t& c : texels) c = rng() % 10 == 0 ? 0xFF00FFu : rng() & 0xFFFFFFu;
  return texels;
}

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
  g_scene.texels = PictureTexels();
  const int bytes = bits / 8;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      uint32_t c = g_scene.texels[static_cast<size_t>(y * kSide + x)];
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

// The pixels a turn covers, as a rate the table compares.
void SetTurnRate(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide * kSide * kScale * kScale));
  state.counters["Mpix/s"] =
      benchmark::Counter(kSide * kSide * kScale * kScale / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The picture as a graph of the Direct3D renderer, made once per start of
// the engine with 3D graphs; black, the transparent colour of new graphs,
// stands for the key colour.
struct DeviceScene {
  int start = 0;
  int graph = -1;
};

DeviceScene g_device;

bool UseDeviceScreen(int bits) {
  const int start = UseBenchEngine(kWidth, kHeight, bits, true);
  if (start == 0) return false;
  if (g_device.start == start) return true;
  g_device = DeviceScene{};
  GraphImage image{};
  BuildPixelFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  image.width = kSide;
  image.height = kSide;
  image.pitch = kSide * 4;
  image.pixels = std::malloc(static_cast<size_t>(kSide) * kSide * 4);
  if (image.pixels == nullptr) return false;
  const std::vector<uint32_t> texels = PictureTexels();
  auto* p = static_cast<uint32_t*>(image.pixels);
  for (size_t i = 0; i < texels.size(); ++i) p[i] = texels[i] == 0xFF00FFu ? 0u : texels[i] | 0x010101u;
  const int graph = CreateGraphHandle(kSide, kSide, 1, 0);
  TransferImageToGraph(nullptr, nullptr, nullptr, "", 0, &image, nullptr, 0, 0, graph, 0);
  FreeGraphImagePixels(&image);
  if (graph < 0 || GetGraphRecord(graph)->settings.backEnd != 1) return false;
  g_device.start = start;
  g_device.graph = graph;
  return true;
}

// The turn of BM_Rotated drawn by the 3D device.
void DeviceRotatedBench(benchmark::State& state, int bits, Kind kind) {
  if (!UseDeviceScreen(bits)) return state.SkipWithError("no engine with 3D graphs");
  SetKind(kind);
  GraphRecord* graph = GetGraphRecord(g_device.graph);
  for (auto _ : state) {
    G_D3D_DrawRotaGraph(kWidth / 2, kHeight / 2, kScale, kAngle, graph, kind == Keyed ? 1 : 0, 0);
    EndD3DScene();
  }
  SetBlendMode(BlendNone, 0);
  SetTurnRate(state);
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
void PixmanAffineBench(benchmark::State& state, int bits) {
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
  SetTurnRate(state);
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

// The device's turns beside pixman's: the table's rows, and the goal of the
// 16-bit plain turn (device time <= pixman time / 5).
const bool kRegistered = [] {
  const struct {
    Kind kind;
    const char* name;
  } kinds[] = {{Plain, "plain"}, {Keyed, "keyed"}, {Alpha128, "alpha 128"}, {Add255, "add 255"}};
  for (int bits : {32, 16}) {
    const std::string anchor = "BM_PixmanAffine/bits:" + std::to_string(bits);
    benchmark::RegisterBenchmark(anchor.c_str(), PixmanAffineBench, bits);
    for (const auto& k : kinds) {
      std::string name = std::string("device/rotated/") + k.name + "/" + std::to_string(bits);
      for (char& c : name) c = c == ' ' ? '_' : c;
      benchmark::RegisterBenchmark(name.c_str(), DeviceRotatedBench, bits, k.kind);
      AddBenchTableRow({std::string("3D device turn ") + k.name, bits, "256x256 x1.5", "30 deg", name, anchor,
                        "pixman affine nearest"});
      if (bits == 16 && k.kind == Plain) {
        AddBenchGoal({"3D device turn of a 256 x 256 graph on 16 bits vs pixman (device >= 5.0 x its speed)", name, 0,
                      anchor, 1.0 / 5.0});
      }
    }
  }
  return true;
}();

}  // namespace

BENCHMARK(BM_Rotated)->Apply(Kinds)->ArgNames({"bits", "kind"});
BENCHMARK(BM_FreeQuad)->Apply(Kinds)->ArgNames({"bits", "kind"});
BENCHMARK(BM_SdlRenderCopyEx)->Arg(32)->Arg(16)->ArgName("bits");
BENCHMARK(BM_FlatTriangle)->Apply(Modes)->ArgNames({"bits", "mode"});
