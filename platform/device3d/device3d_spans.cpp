// The family of the 3D device's fast loops: the blend-factor rules of the
// pixel library (blend_factor_rules.h) walked over a span one pixel at a
// time, which is each rule's reference, the row copies of unscaled quads
// one pixel at a time, and the choice of a draw's loops from the table of
// rows (device3d_spans_rows.h) by target layout, blend and stage fit, kept
// for the draws with the same states.  The wide forms of the loops are made
// in the files of each vector width (device3d_spans_w16.cpp, _w32, _w64).
// Every loop gives the pixels of its rule's single-pixel loop, and these
// the generic loop's.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/device3d/device3d_pixels.h"
#include "platform/device3d/device3d_spans_rows.h"
#include "platform/display/pixel_rows.h"
#include "platform/pixel/pixel_access.h"

namespace platform::pixels3d {

namespace {

using namespace kerneltable;
using namespace layoutbit;
using factor::Channels;
using factor::FactorAdd;
using factor::FactorAlpha;
using factor::FactorPair;
using factor::FactorStore;
using pixelaccess::Load;
using pixelaccess::Store;

#include "platform/device3d/device3d_spans_pixels.inc"

// --- one pixel at a time -----------------------------------------------------------------

// Keyed: whether the draw's key is tested (1) or not (0), or as the draw
// says (kKeyOfDraw).
constexpr int kKeyOfDraw = -1;

// Rule R on target layout T over a span, texels of layout X (none without
// Textured); the tint and the clamp as the span needs them.  The key is a
// test per texel, which a draw without one never fails: but for copies,
// whose loop is too short to bear it, it costs less than a loop of its own
// for each.
// Flattened, so that the rule's per-pixel work is inlined into the loop;
// the draw's values are copied first: no store to the row can alias the
// copies, so that they stay in registers.
template <PixelLayout T, PixelLayout X, bool Textured, template <PixelLayout> class Rule, bool Tint, bool Clamp,
          int Keyed = kKeyOfDraw>
[[gnu::flatten]] void RunSingle(const Pipeline& pipeline, const Shade& shadeIn, const Span& spanIn) {
  using R = Rule<T>;
  using TP = typename Channels<T>::Pixel;
  using XP = typename Channels<X>::Pixel;
  const Span span = spanIn;
  const Shade shade = shadeIn;
  const R rule = RuleOf<R>(pipeline);
  const uint8_t* const texels = pipeline.texels;
  const int64_t pitch = pipeline.texturePitch;
  const int width = pipeline.textureWidth, height = pipeline.textureHeight;
  const bool keyed = Keyed == kKeyOfDraw ? Textured && pipeline.keyed : Keyed != 0;
  const uint32_t key = pipeline.key;
  const factor::Rgba flat = factor::FlatSource(shade);
  uint8_t* d = span.dest;
  int64_t u = span.u, v = span.v;
  int i = 0;
  if constexpr (Textured && kCopies<T, X, Rule> && !Tint) {
    // Texels copied as they are unkeyed: a word of them to a store, where
    // no texel is a pixel the store writes.
    constexpr int kFour = 8 / sizeof(TP);
    const int words = pipeline.texelsApart && !keyed ? span.count : 0;
    for (; i + kFour <= words; i += kFour, d += 8) {
      uint64_t four = 0;
#pragma GCC unroll 4
      for (int j = 0; j < kFour; ++j, u += span.du, v += span.dv) {
        const int64_t tx = Clamp ? ClampTexel(u, width) : u >> 32;
        const int64_t ty = Clamp ? ClampTexel(v, height) : v >> 32;
        const uint64_t bits = Load<XP>(texels + ty * pitch + tx * static_cast<int64_t>(sizeof(XP)));
        four |= (bits & Channels<T>::kColorMask) << (8 * sizeof(TP) * static_cast<unsigned>(j));
      }
      std::memcpy(d, &four, 8);
    }
  }
  for (; i < span.count; ++i, d += sizeof(TP), u += span.du, v += span.dv) {
    factor::Rgba s = flat;
    if constexpr (Textured) {
      const int64_t tx = Clamp ? ClampTexel(u, width) : u >> 32;
      const int64_t ty = Clamp ? ClampTexel(v, height) : v >> 32;
      const uint32_t bits = Load<XP>(texels + ty * pitch + tx * static_cast<int64_t>(sizeof(XP)));
      if (keyed && (bits & Channels<X>::kColorMask) == key) continue;
      if constexpr (kCopies<T, X, Rule> && !Tint) {
        Store<TP>(d, bits & Channels<T>::kColorMask);
        continue;
      }
      s = factor::Source<X, Tint, R::kAlpha>(shade, bits);
    }
    Store<TP>(d, rule.Pixel(s, R::kReads ? Load<TP>(d) : 0));
  }
}

// Untextured spans of at least this many pixels that only store are filled.
constexpr int kFillSpan = 32;

}  // namespace

template <PixelLayout T, PixelLayout X, bool Textured, template <PixelLayout> class Rule>
[[gnu::noinline]] void SingleSpan(const Pipeline& p, const Shade& shade, const Span& span) {
  if constexpr (!Textured && kStores<T, Rule>) {
    // One colour over a long span: a fill (a short one, such as a steep
    // line's single pixels, is quicker stored in the loop).
    if (span.count >= kFillSpan) {
      const factor::Rgba c = factor::FlatSource(shade);
      pixelrows::fillRow(span.dest, span.count, sizeof(typename Channels<T>::Pixel),
                         Channels<T>::Pack(c[0], c[1], c[2]));
      return;
    }
  }
  const bool clamp = Textured && !SpanInside(p, span);
  if (shade.tinted) {
    clamp ? RunSingle<T, X, Textured, Rule, true, true>(p, shade, span)
          : RunSingle<T, X, Textured, Rule, true, false>(p, shade, span);
  } else if constexpr (Textured && kCopies<T, X, Rule>) {
    // A copy's loop is little more than a load and a store a pixel: the
    // key is tested once for the span, not at every pixel.
    if (p.keyed) {
      clamp ? RunSingle<T, X, Textured, Rule, false, true, 1>(p, shade, span)
            : RunSingle<T, X, Textured, Rule, false, false, 1>(p, shade, span);
    } else {
      clamp ? RunSingle<T, X, Textured, Rule, false, true, 0>(p, shade, span)
            : RunSingle<T, X, Textured, Rule, false, false, 0>(p, shade, span);
    }
  } else {
    clamp ? RunSingle<T, X, Textured, Rule, false, true>(p, shade, span)
          : RunSingle<T, X, Textured, Rule, false, false>(p, shade, span);
  }
}

// --- row copies, one pixel at a time --------------------------------------------------------

template <PixelLayout L, bool Keyed>
void BlendRowsScalar(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* texels, ptrdiff_t texelPitch, int count,
                     int rows, uint32_t key, uint32_t alpha) {
  for (int y = 0; y < rows; ++y, dest += destPitch, texels += texelPitch) {
    BlendRowScalar<L, Keyed>(dest, texels, count, key, alpha);
  }
}

// The copies' single-pixel rule: the colour bits (Mask) of each texel, the
// keyed ones left out.
template <typename P, uint32_t Mask, bool Keyed>
void CopyRowsScalar(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* texels, ptrdiff_t texelPitch, int count,
                    int rows, uint32_t key, uint32_t) {
  for (int y = 0; y < rows; ++y, dest += destPitch, texels += texelPitch) {
    for (int i = 0; i < count; ++i) {
      const uint32_t bits = Load<P>(texels + static_cast<size_t>(i) * sizeof(P)) & Mask;
      if (Keyed && bits == key) continue;
      Store<P>(dest + static_cast<size_t>(i) * sizeof(P), bits);
    }
  }
}

// Layouts without spare bits copy as plain memory.
void CopyRows565(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* texels, ptrdiff_t texelPitch, int count, int rows,
                 uint32_t, uint32_t) {
  pixelrows::copyRows(dest, destPitch, texels, texelPitch, static_cast<size_t>(count) * 2, rows);
}
void CopyRows565Keyed(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* texels, ptrdiff_t texelPitch, int count,
                      int rows, uint32_t key, uint32_t) {
  pixelrows::copyKeyedRows(dest, destPitch, texels, texelPitch, count, rows, 2, key);
}

namespace {

using SpanKey = KernelKey<kSpanFlags>;

SpanKey KeyOf(const Pipeline& p) {
  SpanKey k{};
  k.layout = LayoutBitOf(p.target.layout);
  k.mode = static_cast<int>(p.blendKind);
  k.flags[kSpanStageFits] = p.stageFits;
  k.params = kPAny;
  return k;
}

// The entry's loops for the pipeline's texture; empty where it has none.
TexelLoops LoopsFor(const SpanEntry& entry, const Pipeline& p) {
  if (!p.textured) return entry.untextured;
  const int x = static_cast<int>(p.texture.layout);
  return x >= 0 && x < kTexelLayouts ? entry.byTexel[x] : TexelLoops{};
}

const SpanLoops* RowLoops(const SpanKernelRow& row, const Pipeline& p) {
  return row.loops != nullptr ? row.loops->For(p.target.layout) : nullptr;
}

DrawLoops Decide(const Pipeline& p, cpu::VectorWidth width) {
  DrawLoops out;
  const SpanKey key = KeyOf(p);
  const SpanKernelRow* row = key.layout != 0 ? FirstRow(kSpanRows, key) : nullptr;
  const SpanLoops* loops = row != nullptr ? RowLoops(*row, p) : nullptr;
  if (loops == nullptr) return out;
  const TexelLoops wide = LoopsFor(loops->For(width), p);
  // A texture the wide loops may not read ahead runs one pixel at a time;
  // the row copies see to their own overlaps.
  const TexelLoops spans = p.wideTexels ? wide : LoopsFor(loops->single, p);
  const int keyed = p.keyed ? 1 : 0;
  if (spans.span == nullptr) return out;
  out.span = spans.span;
  out.rows = wide.rows[keyed];
  out.streamedRows = keyed == 0 ? wide.streamedRows : nullptr;
  out.rule = row->rule;
  return out;
}

// What a choice is made of, packed into one word: the target and texture
// layouts, the blend, the key, the stage fit, whether the wide loops may
// read ahead, and the vector width.
struct RawInputs {
  uint32_t bits;
  bool operator==(const RawInputs&) const = default;
};

RawInputs RawInputsOf(const Pipeline& p, cpu::VectorWidth width) {
  const uint32_t texture = p.textured ? static_cast<uint32_t>(p.texture.layout) : 0xFFu;
  return {static_cast<uint32_t>(p.target.layout) | texture << 8 | static_cast<uint32_t>(p.blendKind) << 16 |
          uint32_t{p.keyed} << 20 | uint32_t{p.stageFits} << 21 | uint32_t{p.wideTexels} << 22 |
          static_cast<uint32_t>(width) << 24};
}

// The choices of the last few sets of states: the draws of a run with one
// set, or draws that take turns between a few, choose once.
LastChoice<RawInputs, DrawLoops> g_spanChoices;

[[gnu::noinline]] const DrawLoops& Remade(const RawInputs& raw, const Pipeline& p, cpu::VectorWidth width) {
  DrawLoops* made = g_spanChoices.Remake(raw);
  *made = Decide(p, width);
  return *made;
}

}  // namespace

std::span<const SpanKernelRow> spanKernelRows() { return kSpanRows; }

DrawLoops chooseLoops(const Pipeline& p, bool genericOnly) {
  if (genericOnly) return DrawLoops{};
  const cpu::VectorWidth width = cpu::widestVectors();
  const RawInputs raw = RawInputsOf(p, width);
  if (const DrawLoops* kept = g_spanChoices.Kept(raw)) return *kept;
  return Remade(raw, p, width);
}

TexelLoops rowLoops(const SpanKernelRow& row, const Pipeline& p, cpu::VectorWidth width) {
  const SpanLoops* loops = RowLoops(row, p);
  return loops != nullptr ? LoopsFor(loops->For(width), p) : TexelLoops{};
}

TexelLoops rowSingleLoops(const SpanKernelRow& row, const Pipeline& p) {
  const SpanLoops* loops = RowLoops(row, p);
  return loops != nullptr ? LoopsFor(loops->single, p) : TexelLoops{};
}

RowPlan rowPlan(const DrawLoops& loops, const Shade& shade) {
  RowPlan plan;
  if (shade.tinted || loops.rows == nullptr) return plan;
  plan.rows = loops.rows;
  plan.streamedRows = loops.streamedRows;
  plan.alpha = factor::OpaqueAlpha(shade);
  return plan;
}

void streamedRowsDone() { PIXEL_WIDE_FOR(cpu::widestVectors(), StreamedRowsDone)(); }

}  // namespace platform::pixels3d
