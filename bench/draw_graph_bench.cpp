// Benchmarks of the software image blitter on a 600 x 450 back screen at 32
// and 16 (5:6:5) bits per pixel: graphs as wide as the screen, sprites of
// 512 x 400 inside it, of 64 x 64 and 16 x 16 (where the fixed cost of a
// draw shows) tiled over it, and of 512 x 400 cut at the screen's corner, drawn opaque, keyed, with an alpha plane and
// in the blend modes at p = 128 (or 255) and p = 100.  Beside each, its anchor from the same run: a memcpy of the same
// rows for the opaque and keyed draws, the SDL2 blitter on the same pixels with its nearest blend mode for the others.
// Both sides run in CPU time, and every blend starts from the same destination (reset outside the timing), so that the
// add, subtract and multiply do not drive it to white or black.  The engine draws through the public DrawGraph, as a
// game does, on the headless host.  The keyed sprites mix key and figure along most rows; the mostly keyed ones
// ("mostly keyed") hold a figure of a fifth of their area amid the key, as sprites with large transparent areas do.
// The 16 x 16 and 64 x 64 sprites carry goals: keyed draws at least the speed of the memcpy, opaque ones at least
// 0.9 x, and on 16 x 16 alpha 128 and 100 at least twice SDL2's.  Where the processor has vectors wider than 32 bytes,
// the small sprites and every copy are drawn once more with the loops held to 32 bytes ("draw32/"), as processors
// without AVX-512 draw them, against the same goals.  The opaque small sprites are drawn once more from a graph
// loaded from a PNG of the same pixels ("opaque loaded"), as a game's sprites are, beside the graph made in place,
// and the opaque 64 x 64 ones again and again at one place ("64x64 at one place", as often as the tiles), where each
// draw rewrites the rows the one before wrote.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_engine.h"
#include "bench_table.h"
#include "engine/engine.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/surface_table.h"
#include "platform/cpu_vectors.h"
#include "platform/surface.h"
#include "support/picture_files.h"

namespace {

constexpr int kScreenWidth = 600;
constexpr int kScreenHeight = 450;

enum Kind { Opaque, OpaqueLoaded, Keyed, MostlyKeyed, AlphaPlane, Alpha, Add, Sub, Mul };

struct Placement {
  const char* name;
  int w, h;       // the sprite
  int x, y;       // where it is drawn
  bool tiled;     // drawn side by side over the whole screen instead, once each
  int times = 1;  // draws at (x, y) in one step, where not tiled
};

// Small sprites are tiled so that one step of a benchmark (between two
// resets of the destination) is long enough to time.
const Placement kPlacements[] = {
    {"600x450", 600, 450, 0, 0, false},
    {"512x400", 512, 400, 44, 25, false},
    {"64x64", 64, 64, 0, 0, true},
    {"16x16", 16, 16, 0, 0, true},
    {"512x400 clipped", 512, 400, 300, 200, false},
    {"64x64 at one place", 64, 64, 100, 64, false, 63},
};

// The drawn rectangles of a placement on the screen.
std::vector<SDL_Rect> Drawn(const Placement& p) {
  if (!p.tiled) {
    int right = std::min(p.x + p.w, kScreenWidth), bottom = std::min(p.y + p.h, kScreenHeight);
    return std::vector<SDL_Rect>(static_cast<size_t>(p.times), SDL_Rect{p.x, p.y, right - p.x, bottom - p.y});
  }
  std::vector<SDL_Rect> all;
  for (int y = 0; y + p.h <= kScreenHeight; y += p.h) {
    for (int x = 0; x + p.w <= kScreenWidth; x += p.w) all.push_back(SDL_Rect{x, y, p.w, p.h});
  }
  return all;
}

// A sprite: noise inside an ellipse, the key colour around it, every alpha
// byte random.  The ellipse fills the sprite, or for a mostly keyed sprite
// spans half its width and height (a fifth of its area).
struct Sprite {
  std::vector<uint32_t> texels;
  std::vector<uint8_t> alpha;
  int plain = -1;   // graph without a plane, with the key
  int planed = -1;  // graph with an alpha plane
  int loaded = -1;  // graph loaded from a PNG of the texels (small sprites only)
};

struct Scene {
  int bits = 0;
  int start = 0;  // the engine start the graphs belong to
  uint32_t key = 0;
  std::map<int, Sprite> sprites;      // by w * 65536 + h
  std::map<int, Sprite> mostlyKeyed;  // likewise
  std::vector<uint8_t> background;    // the destination every blend starts from
};

Scene g_scene;

SurfaceRecord* RecordOf(int graph) {
  return GetSurfaceRecord(GetBmpData(GetGraphRecord(graph)->subHandles[0])->surface);
}

void FillGraph(int graph, const Sprite& s, int w, int h, bool plane) {
  SurfaceRecord* r = RecordOf(graph);
  int bytes = r->surface->format().bytesPerPixel();
  for (int y = 0; y < h; ++y) {
    uint8_t* row = r->surface->rowPointer(y);
    for (int x = 0; x < w; ++x) {
      std::memcpy(row + static_cast<size_t>(x) * bytes, &s.texels[static_cast<size_t>(y * w + x)],
                  static_cast<size_t>(bytes));
    }
    if (plane) {
      std::memcpy(r->alphaBuffer + static_cast<ptrdiff_t>(y) * r->alphaPitch, s.alpha.data() + y * w,
                  static_cast<size_t>(w));
    }
  }
}

Sprite MakeSprite(int w, int h, int bits, uint32_t key, bool mostlyKeyed) {
  std::mt19937 rng(static_cast<uint32_t>(w * 7 + h));
  uint32_t mask = bits == 32 ? 0x00FFFFFFu : 0xFFFFu;
  const double radius = mostlyKeyed ? 0.5 : 1.0;  // of the ellipse, in halves of the sprite
  Sprite s;
  s.texels.resize(static_cast<size_t>(w * h));
  s.alpha.resize(s.texels.size());
  for (int i = 0; i < w * h; ++i) {
    double ex = (i % w - w / 2.0) / (w / 2.0 * radius), ey = (i / w - h / 2.0) / (h / 2.0 * radius);
    uint32_t t = rng() & mask;
    if (t == key) t ^= 1;
    s.texels[static_cast<size_t>(i)] = ex * ex + ey * ey < 1.0 ? t : key;
    s.alpha[static_cast<size_t>(i)] = static_cast<uint8_t>(rng());
  }
  s.plain = CreateGraphHandle(w, h, 0, 0);
  s.planed = CreateGraphHandle(w, h, 0, 1);
  RecordOf(s.plain)->colorKey = 0xFF00FF;
  SetSurfaceColorKey(GetBmpData(GetGraphRecord(s.plain)->subHandles[0])->surface);
  FillGraph(s.plain, s, w, h, false);
  FillGraph(s.planed, s, w, h, true);
  return s;
}

// The sprite's texels written to a PNG of 8-bit RGB in the engine's folder
// and loaded as a game loads its sprites (each channel's bits repeated into
// the low bits, so that the loaded graph holds the same pixels).
int LoadSprite(const Sprite& s, int w, int h, int bits) {
  std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w) * 3, '\0'));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t t = s.texels[static_cast<size_t>(y * w + x)];
      uint32_t r = (t >> 16) & 0xFF, g = (t >> 8) & 0xFF, b = t & 0xFF;
      if (bits == 16) {
        r = (t >> 11) & 0x1F, g = (t >> 5) & 0x3F, b = t & 0x1F;
        r = (r << 3) | (r >> 2), g = (g << 2) | (g >> 4), b = (b << 3) | (b >> 2);
      }
      char* at = &rows[static_cast<size_t>(y)][static_cast<size_t>(x) * 3];
      at[0] = static_cast<char>(r), at[1] = static_cast<char>(g), at[2] = static_cast<char>(b);
    }
  }
  const std::string path = BenchFolder() + "/sprite-" + std::to_string(w) + "x" + std::to_string(h) + ".png";
  std::ofstream(path, std::ios::binary) << testsupport::PngFile(w, h, 2, 8, rows);
  return LoadGraphDefault(path.c_str());
}

bool SamePixels(int graph, int other, int w, int h) {
  platform::Surface* a = RecordOf(graph)->surface;
  platform::Surface* b = RecordOf(other)->surface;
  const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(a->format().bytesPerPixel());
  for (int y = 0; y < h; ++y) {
    if (std::memcmp(a->rowPointer(y), b->rowPointer(y), rowBytes) != 0) return false;
  }
  return true;
}

// Starts the engine (once per depth) with the sprites of the benchmarks.
void UseScreen(int bits) {
  const int start = UseBenchEngine(kScreenWidth, kScreenHeight, bits);
  if (start == 0) g_scene = Scene{};
  if (start == 0 || g_scene.start == start) return;
  g_scene = Scene{};
  g_scene.bits = bits;
  g_scene.start = start;
  g_scene.key = static_cast<uint32_t>(MakeScreenColor(255, 0, 255));
  for (const Placement& p : kPlacements) {
    int id = p.w * 65536 + p.h;
    if (g_scene.sprites.count(id) == 0) g_scene.sprites[id] = MakeSprite(p.w, p.h, bits, g_scene.key, false);
    if (g_scene.mostlyKeyed.count(id) == 0) g_scene.mostlyKeyed[id] = MakeSprite(p.w, p.h, bits, g_scene.key, true);
    Sprite& s = g_scene.sprites[id];
    if ((p.tiled || p.times > 1) && s.loaded == -1) s.loaded = LoadSprite(s, p.w, p.h, bits);
  }
  std::mt19937 rng(2);
  g_scene.background.resize(static_cast<size_t>(kScreenWidth * kScreenHeight * (bits / 8)));
  for (uint8_t& b : g_scene.background) b = static_cast<uint8_t>(rng());
}

// Writes the scene's background into a surface of the screen's size.
void ResetDestination(uint8_t* pixels, int pitch, int bits) {
  size_t rowBytes = static_cast<size_t>(kScreenWidth) * static_cast<size_t>(bits / 8);
  for (int y = 0; y < kScreenHeight; ++y) {
    std::memcpy(pixels + static_cast<ptrdiff_t>(y) * pitch, g_scene.background.data() + y * rowBytes, rowBytes);
  }
}

struct Mode {
  int blend;  // the engine's blend mode
  bool reset;
};

const Sprite& SpriteOf(Kind kind, const Placement& at) {
  return (kind == MostlyKeyed ? g_scene.mostlyKeyed : g_scene.sprites)[at.w * 65536 + at.h];
}

Mode ModeOf(Kind kind) {
  switch (kind) {
    case Alpha:
      return {BlendAlpha, false};
    case Add:
      return {BlendAdd, true};
    case Sub:
      return {BlendSub, true};
    case Mul:
      return {BlendMul, true};
    default:
      return {BlendNone, false};
  }
}

void SetRate(benchmark::State& state, const std::vector<SDL_Rect>& drawn) {
  double pixels = 0;
  for (const SDL_Rect& r : drawn) pixels += static_cast<double>(r.w) * r.h;
  state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void EngineBench(benchmark::State& state, int bits, Kind kind, Placement at, int param,
                 platform::cpu::VectorWidth width) {
  UseScreen(bits);
  if (g_scene.bits != bits) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const Sprite& sprite = SpriteOf(kind, at);
  const int graph = kind == AlphaPlane ? sprite.planed : kind == OpaqueLoaded ? sprite.loaded : sprite.plain;
  if (graph == -1) {
    state.SkipWithError("no graph");
    return;
  }
  if (kind == OpaqueLoaded && !SamePixels(sprite.plain, sprite.loaded, at.w, at.h)) {
    state.SkipWithError("the loaded graph's pixels differ from the made graph's");
    return;
  }
  Mode mode = ModeOf(kind);
  if (SetDrawTarget(kBackScreen) != 0) {
    state.SkipWithError("no back screen");
    return;
  }
  platform::Surface* dest = DirectDraw().drawTargetSurface;
  ResetDestination(dest->rowPointer(0), dest->pitch(), bits);
  const std::vector<SDL_Rect> drawn = Drawn(at);
  SetBlendMode(mode.blend, param);
  const int transparent = kind == Keyed || kind == MostlyKeyed ? 1 : 0;
  const platform::cpu::VectorWidth was = platform::cpu::limitVectors(width);
  for (auto _ : state) {
    if (mode.reset) {
      state.PauseTiming();
      ResetDestination(dest->rowPointer(0), dest->pitch(), bits);
      state.ResumeTiming();
    }
    for (const SDL_Rect& r : drawn) DrawGraph(r.x, r.y, graph, transparent);
    benchmark::ClobberMemory();
  }
  platform::cpu::limitVectors(was);
  SetBlendMode(BlendNone, 0);
  SetRate(state, drawn);
}

// The rows of the drawn rectangle copied with memcpy between two buffers of
// the screen's size.
void MemcpyBench(benchmark::State& state, int bits, Placement at) {
  const int bytes = bits / 8;
  const std::vector<SDL_Rect> drawn = Drawn(at);
  const size_t pitch = static_cast<size_t>(kScreenWidth) * bytes;
  std::vector<uint8_t> from(pitch * kScreenHeight, 1), to(from.size(), 0);
  for (auto _ : state) {
    for (const SDL_Rect& r : drawn) {
      const size_t rowBytes = static_cast<size_t>(r.w) * bytes;
      for (int y = 0; y < r.h; ++y) {
        std::memcpy(to.data() + (r.y + y) * pitch + static_cast<size_t>(r.x) * bytes, from.data() + y * pitch,
                    rowBytes);
      }
    }
    benchmark::ClobberMemory();
  }
  SetRate(state, drawn);
}

// The same texels in SDL surfaces: a plane-less source in the screen's own
// format, or one with its alpha bytes for the plane; the destination is the
// screen's size.
void SdlBench(benchmark::State& state, int bits, Kind kind, Placement at, int param) {
  UseScreen(bits);
  if (g_scene.bits != bits) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const Sprite& sprite = SpriteOf(kind, at);
  uint32_t screenFormat = bits == 32 ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565;
  SDL_Surface* dest = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, bits, screenFormat);
  SDL_Surface* source = nullptr;
  if (kind == AlphaPlane) {
    source = SDL_CreateRGBSurfaceWithFormat(0, at.w, at.h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < at.h; ++y) {
      for (int x = 0; x < at.w; ++x) {
        size_t i = static_cast<size_t>(y * at.w + x);
        uint32_t t = sprite.texels[i], rgb = t;
        if (bits == 16) rgb = ((t & 0xF800) << 8) | ((t & 0x07E0) << 5) | ((t & 0x001F) << 3);
        uint32_t v = (static_cast<uint32_t>(sprite.alpha[i]) << 24) | (rgb & 0xFFFFFF);
        std::memcpy(static_cast<uint8_t*>(source->pixels) + y * source->pitch + x * 4, &v, 4);
      }
    }
  } else {
    source = SDL_CreateRGBSurfaceWithFormat(0, at.w, at.h, bits, screenFormat);
    for (int y = 0; y < at.h; ++y) {
      for (int x = 0; x < at.w; ++x) {
        uint32_t t = sprite.texels[static_cast<size_t>(y * at.w + x)];
        std::memcpy(static_cast<uint8_t*>(source->pixels) + y * source->pitch + x * (bits / 8), &t,
                    static_cast<size_t>(bits / 8));
      }
    }
  }
  switch (kind) {
    case Opaque:
    case OpaqueLoaded:
      SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
      break;
    case Keyed:
    case MostlyKeyed:
      SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
      SDL_SetColorKey(source, SDL_TRUE, g_scene.key);
      break;
    case AlphaPlane:
      SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_BLEND);
      break;
    case Alpha:
      SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_BLEND);
      SDL_SetSurfaceAlphaMod(source, static_cast<uint8_t>(param));
      break;
    case Add:
    case Sub:  // SDL has no subtract; its add is the nearest operation
      SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_ADD);
      SDL_SetSurfaceAlphaMod(source, static_cast<uint8_t>(param));
      break;
    case Mul:
      SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_MOD);
      break;
  }
  Mode mode = ModeOf(kind);
  const std::vector<SDL_Rect> drawn = Drawn(at);
  ResetDestination(static_cast<uint8_t*>(dest->pixels), dest->pitch, bits);
  for (auto _ : state) {
    if (mode.reset) {
      state.PauseTiming();
      ResetDestination(static_cast<uint8_t*>(dest->pixels), dest->pitch, bits);
      state.ResumeTiming();
    }
    for (const SDL_Rect& r : drawn) {
      SDL_Rect to{r.x, r.y, at.w, at.h};  // SDL cuts the sprite at the screen's edge itself
      SDL_BlitSurface(source, nullptr, dest, &to);
    }
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(source);
  SDL_FreeSurface(dest);
  SetRate(state, drawn);
}

struct KindName {
  Kind kind;
  const char* name;
  std::vector<int> params;  // none: the mode has no parameter
};

// Every benchmark of the file, with its row of the table.
const bool kRegistered = [] {
  const KindName kinds[] = {
      {Opaque, "opaque", {}},
      {OpaqueLoaded, "opaque loaded", {}},
      {Keyed, "keyed", {}},
      {MostlyKeyed, "mostly keyed", {}},
      {AlphaPlane, "per-pixel alpha", {}},
      {Alpha, "alpha", {128, 100}},
      {Add, "add", {255, 100}},
      {Sub, "sub", {255, 100}},
      {Mul, "mul", {}},
  };
  using platform::cpu::VectorWidth;
  const bool wider = platform::cpu::processorHas(VectorWidth::Bytes64);
  for (int bits : {32, 16}) {
    for (const Placement& at : kPlacements) {
      std::string where = std::to_string(bits) + "/" + at.name;
      std::string memcpyName = "memcpy/" + where;
      benchmark::RegisterBenchmark(memcpyName.c_str(), MemcpyBench, bits, at)->MinTime(0.2);
      const bool small = at.tiled;
      for (const KindName& k : kinds) {
        if (k.kind == OpaqueLoaded && !small && at.times == 1) continue;
        if (at.times > 1 && k.kind != Opaque && k.kind != OpaqueLoaded) continue;
        std::vector<int> params = k.params.empty() ? std::vector<int>{0} : k.params;
        for (int p : params) {
          std::string suffix = where + (k.params.empty() ? "" : "/p" + std::to_string(p));
          std::string engineName = std::string("draw/") + k.name + "/" + suffix;
          BenchTableRow row{k.name, bits, at.name, k.params.empty() ? "-" : std::to_string(p), engineName, "", ""};
          const bool copy = k.kind == Opaque || k.kind == OpaqueLoaded || k.kind == Keyed || k.kind == MostlyKeyed;
          if (copy) {
            row.anchor = memcpyName;
            row.anchorLabel = "memcpy";
          } else {
            row.anchor = std::string("sdl2/") + k.name + "/" + suffix;
            row.anchorLabel = k.kind == Sub ? "SDL2 add" : "SDL2";
            benchmark::RegisterBenchmark(row.anchor.c_str(), SdlBench, bits, k.kind, at, p)->MinTime(0.2);
          }
          // The goals speak of speed, the goal table of time: engine >= k x the anchor's speed is
          // engine time <= anchor time / k.
          const bool goal = small && (k.kind == Opaque || k.kind == Keyed || (k.kind == Alpha && at.w == 16));
          const double speed = k.kind == Keyed ? 1.0 : k.kind == Opaque ? 0.9 : 2.0;
          for (VectorWidth width : {VectorWidth::Bytes64, VectorWidth::Bytes32}) {
            const bool held = width == VectorWidth::Bytes32;
            if (held && !(wider && (small || copy))) continue;
            BenchTableRow r = row;
            if (held) {
              r.engine = std::string("draw32/") + k.name + "/" + suffix;
              r.mode += " (32-byte vectors)";
            }
            benchmark::RegisterBenchmark(r.engine.c_str(), EngineBench, bits, k.kind, at, p, width)->MinTime(0.2);
            AddBenchTableRow(r);
            if (!goal) continue;
            char label[200];
            std::snprintf(label, sizeof label, "DrawGraph %s%s %s on %d bits%s vs %s (engine >= %.1f x its speed)",
                          k.name, k.params.empty() ? "" : (" " + std::to_string(p)).c_str(), at.name, bits,
                          held ? ", 32-byte vectors" : "", row.anchorLabel.c_str(), speed);
            AddBenchGoal({label, r.engine, 0, row.anchor, 1.0 / speed});
          }
        }
      }
    }
  }
  return true;
}();

}  // namespace
