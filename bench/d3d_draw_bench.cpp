// Benchmarks of drawing through the 3D device, each reported as ratios
// measured in the same run (a ratio above 1 means the device is faster):
// - a 600 x 450 graph drawn 1:1 with DrawGraph through the Direct3D
//   renderer and the device (the scene ended after each draw), against the
//   same picture drawn by the DirectDraw renderer's blitter ("vs_blitter")
//   and a memcpy of the same bytes ("vs_memcpy"), opaque, keyed and at
//   alpha 128, at 16 and 32 bits;
// - at the device itself, 2000 sprites of 64 x 64 scaled 1.5 and turned 30
//   degrees as one triangle list, against SDL2's software renderer drawing
//   them with SDL_RenderCopyExF onto a surface of the same format
//   ("vs_sdl").
// The iteration time is the device's.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench_engine.h"
#include "thread_clock.h"
#include "engine/graphics/d3d_services.h"
#include "engine/graphics/draw_records.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "platform/device3d.h"
#include "platform/display_device.h"

namespace {

enum Kind { Opaque, Keyed, Alpha128 };

// Seconds a call of `draw` takes, on average over `reps` calls after
// `warmUps` calls to warm the caches: each contender runs on its own, so
// that none works in caches another has just filled with its own pixels.
template <typename Draw>
double SecondsPerCall(Draw draw, int reps, int warmUps = 3) {
  for (int i = 0; i < warmUps; ++i) draw();
  const double start = ThreadCpuSeconds();
  for (int i = 0; i < reps; ++i) draw();
  return (ThreadCpuSeconds() - start) / reps;
}

// --- a graph through both renderers -------------------------------------------------------

constexpr int kWidth = 600;
constexpr int kHeight = 450;
constexpr int kCallsPerTurn = 10;

struct Graphs {
  int bits = 0;
  int start = 0;  // the engine start the graphs were made in
  int direct3D = -1;
  int directDraw = -1;
};
Graphs g_graphs;

// A sprite picture: noise inside an ellipse, black (the colour key) round it.
GraphImage SpritePicture(int width, int height, uint32_t seed) {
  GraphImage image{};
  BuildPixelFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  image.width = width;
  image.height = height;
  image.pitch = width * 4;
  image.pixels = std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  std::mt19937 rng(seed);
  auto* p = static_cast<uint32_t*>(image.pixels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double ex = (x - width / 2.0) / (width / 2.0), ey = (y - height / 2.0) / (height / 2.0);
      const uint32_t noise = (static_cast<uint32_t>(rng()) & 0xFFFFFF) | 0x010101;  // never black
      p[y * width + x] = ex * ex + ey * ey < 1.0 ? noise : 0;
    }
  }
  return image;
}

bool UseGraphs(int bits) {
  const int start = UseBenchEngine(kWidth, kHeight, bits, true);
  if (start == 0) return false;
  if (g_graphs.bits == bits && g_graphs.start == start) return true;
  g_graphs = Graphs{};
  GraphImage image = SpritePicture(kWidth, kHeight, 1);
  g_graphs.direct3D = CreateGraphHandle(kWidth, kHeight, 1, 0);
  g_graphs.directDraw = CreateGraphHandle(kWidth, kHeight, 0, 0);
  for (int graph : {g_graphs.direct3D, g_graphs.directDraw}) {
    TransferImageToGraph(nullptr, nullptr, nullptr, "", 0, &image, nullptr, 0, 0, graph, 0);
  }
  FreeGraphImagePixels(&image);
  if (GetGraphRecord(g_graphs.direct3D)->settings.backEnd != 1) return false;
  g_graphs.bits = bits;
  g_graphs.start = start;
  return true;
}

void Direct3DGraphBench(benchmark::State& state, int bits, Kind kind) {
  if (!UseGraphs(bits)) {
    state.SkipWithError("the engine did not start with 3D graphs");
    return;
  }
  const int trans = kind == Keyed ? 1 : 0;
  SetBlendMode(kind == Alpha128 ? BlendAlpha : BlendNone, kind == Alpha128 ? 128 : 0);
  const size_t bytes = static_cast<size_t>(kWidth) * kHeight * static_cast<size_t>(bits / 8);
  std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
  auto drawBlitter = [&] { DrawGraph(0, 0, g_graphs.directDraw, trans); };
  auto copy = [&] {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  };
  auto drawDevice = [&] {
    DrawGraph(0, 0, g_graphs.direct3D, trans);
    EndD3DScene();
  };
  // Each iteration times a few calls of each contender in turn, so that a
  // busy spell of the machine weighs on all three alike; a few calls
  // together, because reading the thread's clock costs a system call.
  double device = 0, blitter = 0, memcpyTime = 0;
  for (auto _ : state) {
    blitter += SecondsPerCall(drawBlitter, kCallsPerTurn, 1);
    memcpyTime += SecondsPerCall(copy, kCallsPerTurn, 1);
    const double t = SecondsPerCall(drawDevice, kCallsPerTurn, 1);
    device += t;
    state.SetIterationTime(t);
  }
  SetBlendMode(BlendNone, 0);
  state.counters["vs_blitter"] = blitter / device;
  state.counters["vs_memcpy"] = memcpyTime / device;
}

// --- sprites at the device against SDL2 -------------------------------------------------------

constexpr int kSprites = 2000;
constexpr int kSpriteSize = 64;
constexpr int kTargetWidth = 1024;
constexpr int kTargetHeight = 768;
constexpr float kScale = 1.5f;
constexpr float kAngleDegrees = 30.0f;

struct Sprites {
  std::unique_ptr<platform::DisplayDevice> display;
  std::unique_ptr<platform::Graphics3D> graphics;
  std::unique_ptr<platform::Device3D> device;
  platform::Surface* target = nullptr;
  platform::Surface* texture = nullptr;
  std::vector<TexVertex> vertices;
  SDL_Surface* sdlTarget = nullptr;
  SDL_Surface* sdlSprite = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* sdlTexture = nullptr;
  std::vector<SDL_FRect> places;

  ~Sprites() {
    device.reset();
    if (texture != nullptr) texture->release();
    if (target != nullptr) target->release();
    if (sdlTexture != nullptr) SDL_DestroyTexture(sdlTexture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (sdlSprite != nullptr) SDL_FreeSurface(sdlSprite);
    if (sdlTarget != nullptr) SDL_FreeSurface(sdlTarget);
  }
};

// Both sides draw the same sprite texels at the same places.
bool MakeSprites(Sprites& s, int bits, Kind kind) {
  // The layer needs its host; the engine's start gives it one.
  if (UseBenchEngine(kWidth, kHeight, bits, true) == 0) return false;
  s.display = platform::DisplayDevice::create();
  if (!s.display) return false;
  s.graphics.reset(platform::Graphics3D::open(*s.display));
  const platform::SurfaceFormat format =
      bits == 32 ? platform::SurfaceFormat::xrgb8888() : platform::SurfaceFormat::rgb565();
  namespace caps = platform::surfacecaps;
  platform::SurfaceDesc desc{kTargetWidth, kTargetHeight, format,
                             caps::OffscreenPlain | caps::RenderTarget | caps::SystemMemory};
  if (s.display->display().createSurface(desc, &s.target) != platform::SurfaceResult::Ok) return false;
  desc = platform::SurfaceDesc{kSpriteSize, kSpriteSize, format, caps::Texture | caps::SystemMemory};
  if (s.display->display().createSurface(desc, &s.texture) != platform::SurfaceResult::Ok) return false;
  platform::Device3D* device = nullptr;
  if (s.graphics->createDevice(platform::Device3DKind::Rasterising, s.target, &device) != platform::Result3D::Ok) {
    return false;
  }
  s.device.reset(device);

  const uint32_t sdlFormat = bits == 32 ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565;
  s.sdlTarget = SDL_CreateRGBSurfaceWithFormat(0, kTargetWidth, kTargetHeight, bits, sdlFormat);
  s.sdlSprite = SDL_CreateRGBSurfaceWithFormat(0, kSpriteSize, kSpriteSize, bits, sdlFormat);
  GraphImage picture = SpritePicture(kSpriteSize, kSpriteSize, 2);
  for (int y = 0; y < kSpriteSize; ++y) {
    for (int x = 0; x < kSpriteSize; ++x) {
      const uint32_t c = static_cast<const uint32_t*>(picture.pixels)[y * kSpriteSize + x];
      const uint32_t v = bits == 32 ? c : ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
      std::memcpy(s.texture->rowPointer(y) + x * (bits / 8), &v, static_cast<size_t>(bits / 8));
      std::memcpy(static_cast<uint8_t*>(s.sdlSprite->pixels) + y * s.sdlSprite->pitch + x * (bits / 8), &v,
                  static_cast<size_t>(bits / 8));
    }
  }
  FreeGraphImagePixels(&picture);
  s.texture->setColorKey(0);
  if (kind == Keyed) SDL_SetColorKey(s.sdlSprite, SDL_TRUE, 0);
  s.renderer = SDL_CreateSoftwareRenderer(s.sdlTarget);
  if (s.renderer == nullptr) return false;
  s.sdlTexture = SDL_CreateTextureFromSurface(s.renderer, s.sdlSprite);
  if (s.sdlTexture == nullptr) return false;
  SDL_SetTextureBlendMode(s.sdlTexture, kind == Opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (kind == Alpha128) SDL_SetTextureAlphaMod(s.sdlTexture, 128);

  // The device's states as the renderer sets them for these draws.
  using platform::RenderState3D;
  platform::Device3D& d = *s.device;
  d.setRenderState(RenderState3D::ColorKeyEnable, kind == Keyed ? 1 : 0);
  d.setRenderState(RenderState3D::BlendEnable, kind == Alpha128 ? 1 : 0);
  d.setRenderState(RenderState3D::SourceBlend, static_cast<uint32_t>(platform::Blend3D::SourceAlpha));
  d.setRenderState(RenderState3D::DestBlend, static_cast<uint32_t>(platform::Blend3D::InvSourceAlpha));
  d.setStageState(platform::StageState3D::AlphaOp, static_cast<uint32_t>(platform::TextureOp3D::SelectArg2));
  d.setTexture(s.texture);

  std::mt19937 rng(3);
  std::uniform_real_distribution<float> across(0.0f, kTargetWidth), down(0.0f, kTargetHeight);
  const float size = kSpriteSize * kScale, half = size / 2;
  const float c = std::cos(kAngleDegrees * 3.14159265f / 180.0f), sn = std::sin(kAngleDegrees * 3.14159265f / 180.0f);
  const uint32_t diffuse = kind == Alpha128 ? 0x80FFFFFFu : 0xFFFFFFFFu;
  for (int i = 0; i < kSprites; ++i) {
    const float cx = across(rng), cy = down(rng);
    s.places.push_back(SDL_FRect{cx - half, cy - half, size, size});
    auto corner = [&](float gx, float gy, float u, float v) {
      return TexVertex{cx + gx * c - gy * sn, cy + gx * sn + gy * c, 0.0f, 1.0f, diffuse, u, v};
    };
    const TexVertex tl = corner(-half, -half, 0, 0), tr = corner(half, -half, 1, 0), bl = corner(-half, half, 0, 1),
                    br = corner(half, half, 1, 1);
    for (const TexVertex& v : {tl, tr, bl, br, bl, tr}) s.vertices.push_back(v);
  }
  return true;
}

void SpriteBench(benchmark::State& state, int bits, Kind kind) {
  Sprites s;
  if (!MakeSprites(s, bits, kind)) {
    state.SkipWithError("the sprites could not be set up");
    return;
  }
  auto drawDevice = [&] {
    s.device->beginScene();
    s.device->drawPrimitive(platform::Primitive3D::TriangleList, platform::kVertexScreenColorTexture, s.vertices.data(),
                            static_cast<int>(s.vertices.size()));
    s.device->endScene();
  };
  const double sdl = SecondsPerCall(
      [&] {
        for (const SDL_FRect& place : s.places) {
          SDL_RenderCopyExF(s.renderer, s.sdlTexture, nullptr, &place, kAngleDegrees, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderFlush(s.renderer);
      },
      10);
  drawDevice();
  double device = 0;
  for (auto _ : state) {
    const double t0 = ThreadCpuSeconds();
    drawDevice();
    const double t1 = ThreadCpuSeconds();
    device += t1 - t0;
    state.SetIterationTime(t1 - t0);
  }
  device /= static_cast<double>(state.iterations());
  state.counters["vs_sdl"] = sdl / device;
}

#define D3D_BENCHES(bits)                                                                                        \
  BENCHMARK_CAPTURE(Direct3DGraphBench, graph_opaque_##bits, bits, Opaque)->UseManualTime()->Iterations(300);    \
  BENCHMARK_CAPTURE(Direct3DGraphBench, graph_keyed_##bits, bits, Keyed)->UseManualTime()->Iterations(300);      \
  BENCHMARK_CAPTURE(Direct3DGraphBench, graph_alpha128_##bits, bits, Alpha128)->UseManualTime()->Iterations(60); \
  BENCHMARK_CAPTURE(SpriteBench, sprites_opaque_##bits, bits, Opaque)->UseManualTime()->Iterations(20);          \
  BENCHMARK_CAPTURE(SpriteBench, sprites_keyed_##bits, bits, Keyed)->UseManualTime()->Iterations(20);            \
  BENCHMARK_CAPTURE(SpriteBench, sprites_alpha128_##bits, bits, Alpha128)->UseManualTime()->Iterations(20)

D3D_BENCHES(16);
D3D_BENCHES(32);

}  // namespace
