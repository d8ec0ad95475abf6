// Benchmarks of the stretched image loops on plain memory: a 300 x 225 graph
// enlarged to 600 x 450 and a 600 x 450 graph shrunk to 300 x 225, at 32 and
// 16 (5:6:5) bits per pixel, plain, keyed, with an alpha plane and in the
// blend modes; beside them SDL_BlitScaled on the same surfaces with the
// nearest blend mode set, and pixman's nearest scaling (SRC, OVER through a
// 50 % solid mask, ADD).  Ratios are read from one run.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/software/transform_kernels.h"
#include "support/pixel_rule_support.h"

namespace {

// Each kind selects one operation on both sides: StretchLoops turns it into a blend mode plus key
// or alpha-plane arguments, SdlBlitScaled into SDL surface state. Pixman takes a separate
// operation number instead, so a kind added here needs a case in both functions and a row in
// Register.
enum Kind { Plain, Keyed, Plane, Alpha128, Add, Sub, Mul };

struct Sizes {
  int sw, sh, dw, dh;
};
// Enlarging doubles each side, so one texel covers 2 x 2 pixels; shrinking halves each side,
// leaving one texel in four to be shown.
constexpr Sizes kUp{300, 225, 600, 450};
constexpr Sizes kDown{600, 450, 300, 225};

uint32_t FormatOf(int bits) { return bits == 32 ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565; }

// Fills whole rows, padding included, from a fixed seed, so surfaces of equal format and size hold
// the same bytes in every benchmark.
void Noise(SDL_Surface* s, uint32_t seed) {
  std::mt19937 rng(seed);
  auto* p = static_cast<uint8_t*>(s->pixels);
  for (int i = 0; i < s->pitch * s->h; ++i) p[i] = static_cast<uint8_t>(rng());
}

// The source and destination of one case, the same pixels for every side.
struct Surfaces {
  // Both surfaces are owned here and freed by the destructor; a copied instance would free them
  // twice, so keep it a local.
  SDL_Surface* source;
  SDL_Surface* dest;
  std::vector<uint8_t> alpha;
  uint32_t key;

  Surfaces(int bits, Sizes z, bool argb) {
    // With argb the source is 32 bits deep even in a 16-bit case, because 5:6:5 has no room for
    // alpha; the destination keeps the case's format.
    source = SDL_CreateRGBSurfaceWithFormat(0, z.sw, z.sh, argb ? 32 : bits,
                                            argb ? static_cast<uint32_t>(SDL_PIXELFORMAT_ARGB8888) : FormatOf(bits));
    dest = SDL_CreateRGBSurfaceWithFormat(0, z.dw, z.dh, bits, FormatOf(bits));
    Noise(source, 1);
    Noise(dest, 2);
    alpha.resize(static_cast<size_t>(z.sw * z.sh));
    std::mt19937 rng(3);
    for (auto& a : alpha) a = static_cast<uint8_t>(rng());
    // A quarter of the texels take the key.
    std::memcpy(&key, source->pixels, static_cast<size_t>(bits / 8));
    // At 16 bits the copy above sets just two bytes of key, so the mask clears the two left unset.
    key &= bits == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    for (int y = 0; y < z.sh; ++y) {
      for (int x = 0; x < z.sw; x += 4) {
        std::memcpy(static_cast<uint8_t*>(source->pixels) + y * source->pitch + x * (bits / 8), &key,
                    static_cast<size_t>(bits / 8));
      }
    }
  }
  ~Surfaces() {
    SDL_FreeSurface(source);
    SDL_FreeSurface(dest);
  }
};

void StretchLoops(benchmark::State& state, int bits, Sizes z, Kind kind) {
  Surfaces s(bits, z, false);
  static PixelFormat format{};
  int mode = kind == Alpha128 ? BlendAlpha
             : kind == Add    ? BlendAdd
             : kind == Sub    ? BlendSub
             : kind == Mul    ? BlendMul
                              : BlendNone;
  TransformCall call{kind == Alpha128 ? 128 : 255,        0xFFFFFFFFu, 0, kind == Plane, kind == Keyed ? 1 : 0, s.key,
                     testsupport::MultiplyTable().data(), &format};
  // The kernel is chosen once, before the timed loop, so the rate measures the walk without the
  // selection.
  TransformKernel kernel = ChooseTransformKernel(TransformWalker::Stretch,
                                                 bits == 32 ? PixelLayout::Rgb888 : PixelLayout::Rgb565, mode, call);
  StretchWalk w{};
  w.dest = static_cast<uint8_t*>(s.dest->pixels);
  w.destPitch = s.dest->pitch;
  // Reads and writes share one buffer that is not refilled between iterations, so a blend works on
  // what the previous iteration left.
  w.read = w.dest;
  w.readPitch = s.dest->pitch;
  w.source = static_cast<const uint8_t*>(s.source->pixels);
  w.texelStep = bits / 8;
  w.sourcePitch = s.source->pitch;
  w.alpha = kind == Plane ? s.alpha.data() : nullptr;
  w.alphaStep = 1;
  // The alpha plane is packed without row padding, so its pitch is the source width, unlike the
  // surfaces' own pitches.
  w.alphaPitch = z.sw;
  w.width = z.dw;
  w.height = z.dh;
  // Steps are destination pixels per texel in 16.16 fixed point: enlarging gives (600 << 16) / 300
  // = 131072, or 2.0, and shrinking gives 32768, or 0.5.
  w.stepX = (int64_t{z.dw} << 16) / z.sw;
  w.stepY = (int64_t{z.dh} << 16) / z.sh;
  w.startX = w.stepX;
  w.startY = w.stepY;
  w.sourceApart = true;
  for (auto _ : state) {
    RunStretch(kernel, w);
    benchmark::ClobberMemory();
  }
  // Items are destination pixels, 270000 per iteration enlarging and 67500 shrinking, counted
  // alike in all three benchmarks so that their rates compare.
  state.SetItemsProcessed(state.iterations() * z.dw * z.dh);
  state.SetLabel(kernel.rule);
}

void SdlBlitScaled(benchmark::State& state, int bits, Sizes z, Kind kind) {
  // SDL takes alpha from the pixels, not from a separate plane, so this kind uses an ARGB source
  // whose noise supplies the alpha bytes.
  Surfaces s(bits, z, kind == Plane);
  switch (kind) {
    case Plain:
      SDL_SetSurfaceBlendMode(s.source, SDL_BLENDMODE_NONE);
      break;
    case Keyed:
      SDL_SetSurfaceBlendMode(s.source, SDL_BLENDMODE_NONE);
      SDL_SetColorKey(s.source, SDL_TRUE, s.key);
      break;
    case Plane:
      SDL_SetSurfaceBlendMode(s.source, SDL_BLENDMODE_BLEND);
      break;
    case Alpha128:
      SDL_SetSurfaceBlendMode(s.source, SDL_BLENDMODE_BLEND);
      SDL_SetSurfaceAlphaMod(s.source, 128);
      break;
    case Add:
    case Sub:  // SDL has no subtract; its add is the nearest operation
      SDL_SetSurfaceBlendMode(s.source, SDL_BLENDMODE_ADD);
      break;
    case Mul:
      SDL_SetSurfaceBlendMode(s.source, SDL_BLENDMODE_MOD);
      break;
  }
  SDL_Rect to{0, 0, z.dw, z.dh};
  for (auto _ : state) {
    // SDL writes the clipped rectangle back into its argument; this one matches the destination
    // exactly, so it stays unchanged for the next iteration.
    SDL_BlitScaled(s.source, nullptr, s.dest, &to);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * z.dw * z.dh);
}

// pixman's nearest scaling: SRC (op 0), OVER through a 50 % solid mask (1)
// or ADD (2).
void PixmanNearest(benchmark::State& state, int bits, Sizes z, int op) {
  Surfaces s(bits, z, false);
  pixman_format_code_t f = bits == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5;
  // The image borrows the surface's pixels, so it must be released before s is destroyed at the
  // end of the function.
  pixman_image_t* src =
      pixman_image_create_bits(f, z.sw, z.sh, static_cast<uint32_t*>(s.source->pixels), s.source->pitch);
  pixman_image_t* dst = pixman_image_create_bits(f, z.dw, z.dh, static_cast<uint32_t*>(s.dest->pixels), s.dest->pitch);
  pixman_transform_t t;
  // A pixman transform maps destination to source, so the scale is the inverse of StretchLoops'
  // step: enlarging gives 300 / 600 = 0.5.
  pixman_transform_init_scale(&t, pixman_int_to_fixed(z.sw) / z.dw, pixman_int_to_fixed(z.sh) / z.dh);
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  // Only the mask's alpha matters here: 0x8000 of 0xFFFF weights the opaque source by about half,
  // which turns OVER into an even mix.
  pixman_color_t half{0, 0, 0, 0x8000};
  pixman_image_t* mask = op == 1 ? pixman_image_create_solid_fill(&half) : nullptr;
  pixman_op_t pop = op == 0 ? PIXMAN_OP_SRC : op == 1 ? PIXMAN_OP_OVER : PIXMAN_OP_ADD;
  for (auto _ : state) {
    pixman_image_composite32(pop, src, mask, dst, 0, 0, 0, 0, 0, 0, z.dw, z.dh);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * z.dw * z.dh);
  if (mask != nullptr) pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

void Register() {
  struct Named {
    Kind kind;
    const char* name;
  };
  const Named kinds[] = {{Plain, "plain"}, {Keyed, "keyed"}, {Plane, "plane"}, {Alpha128, "alpha128"},
                         {Add, "add"},     {Sub, "sub"},     {Mul, "mul"}};
  for (int bits : {32, 16}) {
    for (auto [z, dir] : {std::pair{kUp, "up"}, std::pair{kDown, "down"}}) {
      // Names read like "Stretch/ours/32/up/plain", so a filter on the middle part picks the same
      // case from each side.
      std::string at = "/" + std::to_string(bits) + "/" + dir + "/";
      for (const Named& k : kinds) {
        benchmark::RegisterBenchmark(("Stretch/ours" + at + k.name).c_str(), StretchLoops, bits, z, k.kind);
        benchmark::RegisterBenchmark(("Stretch/sdl" + at + k.name).c_str(), SdlBlitScaled, bits, z, k.kind);
      }
      benchmark::RegisterBenchmark(("Stretch/pixman" + at + "src").c_str(), PixmanNearest, bits, z, 0);
      benchmark::RegisterBenchmark(("Stretch/pixman" + at + "over_half").c_str(), PixmanNearest, bits, z, 1);
      benchmark::RegisterBenchmark(("Stretch/pixman" + at + "add").c_str(), PixmanNearest, bits, z, 2);
    }
  }
}

// The comma expression runs Register during static initialisation, before main, and supplies the
// value that its void result cannot.
const int kRegistered = (Register(), 0);

}  // namespace
