// The family of the 3D device's fast loops: the blend-factor rules of the
// pixel library (blend_factor_rules.h) walked over a span one pixel at a
// time, which is each rule's reference, their wide forms for each vector
// width (device3d_spans_wide.inc), the row copies of unscaled quads
// (device3d_rows_wide.inc), the table of rows that picks a rule for a draw
// by target layout, blend and stage fit, and the cache that keeps the
// choice for the draws with the same states.  Every loop gives the pixels
// of its rule's single-pixel loop, and these the generic loop's.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/device3d/device3d_pixels.h"
#include "platform/display/pixel_rows.h"
#include "platform/pixel/pixel_access.h"
#include "platform/pixel/vector_width.h"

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

// Rule R with what it reads of the draw.
template <class R>
inline R RuleOf(const Pipeline& p) {
  R rule{};
  if constexpr (requires { rule.source; }) {
    rule.source = p.source;
    rule.dest = p.dest;
  }
  return rule;
}

// Whether rule Rule only stores the source colour on layout T.
template <PixelLayout T, template <PixelLayout> class Rule>
constexpr bool kStores = std::is_same_v<Rule<T>, FactorStore<T>>;

// An untinted texel of the target's colours is stored as it is by a rule
// that only stores: widening it and storing it back by truncation give the
// same colour bits.
template <PixelLayout T, PixelLayout X, template <PixelLayout> class Rule>
constexpr bool kCopies = factor::kSameColours<T, X>&& kStores<T, Rule>;

inline int64_t ClampTexel(int64_t coordinate, int size) {
  const int64_t t = coordinate >> 32;
  return t < 0 ? 0 : t >= size ? size - 1 : t;
}

// The texture coordinates of a span stay inside the texture from its first
// to its last pixel, so that no pixel needs the clamp.
bool SpanInside(const Pipeline& p, const Span& s) {
  const int64_t n = s.count - 1;
  const int64_t u1 = s.u + n * s.du;
  const int64_t v1 = s.v + n * s.dv;
  const int64_t w = int64_t{p.textureWidth} << 32;
  const int64_t h = int64_t{p.textureHeight} << 32;
  return s.u >= 0 && s.u < w && u1 >= 0 && u1 < w && s.v >= 0 && s.v < h && v1 >= 0 && v1 < h;
}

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

// Texels blended onto the target at one alpha: for each colour channel
// Div255(s x a + d x (255 - a)), the single-pixel rule of the vector loops
// of device3d_rows_wide.inc.
template <PixelLayout L, bool Keyed>
void BlendRowScalar(uint8_t* dest, const uint8_t* texels, int count, uint32_t key, uint32_t alpha) {
  using C = Channels<L>;
  using P = typename C::Pixel;
  const FactorAlpha<L> rule{};
  for (int i = 0; i < count; ++i) {
    const uint32_t bits = Load<P>(texels + static_cast<size_t>(i) * sizeof(P)) & C::kColorMask;
    if (Keyed && bits == key) continue;
    uint8_t* d = dest + static_cast<size_t>(i) * sizeof(P);
    factor::Rgba s = C::Of(bits);
    s[3] = alpha;
    Store<P>(d, rule.Pixel(s, Load<P>(d)));
  }
}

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

// The wide loops, once per vector width.
#define PIXEL_WIDE_64 1
#define PIXEL_WIDE_LOOPS_FILE "platform/device3d/device3d_wide.inc"
#include "platform/pixel/wide_widths.inc"

// --- the entries ------------------------------------------------------------------------------

// A form of the loops: one pixel at a time (kSingle) or a vector width.
constexpr int kSingle = -1;

constexpr cpu::VectorWidth WidthOf(int form) { return static_cast<cpu::VectorWidth>(form); }

// Whether the vectors of a form gather fast.
constexpr bool GatherFast(int form) {
  return form == 2 ? w64::kFastGather : form == 1 ? w32::kFastGather : w16::kFastGather;
}

// Whether rule Rule has a wide span loop for texels of layout X on target
// layout T with the vectors of `form`: texels of the target's pixel size,
// 32-bit ones only where the vectors gather them (one by one, four to a
// vector, they would stall the vector's load); without a texture, where
// the span does more than a fill.
template <PixelLayout T, PixelLayout X, bool Textured, template <PixelLayout> class Rule, int Form>
constexpr bool kWideSpan = Textured ? sizeof(typename Channels<T>::Pixel) == sizeof(typename Channels<X>::Pixel) &&
                                          (sizeof(typename Channels<X>::Pixel) == 2 || GatherFast(Form))
                                    : !kStores<T, Rule>;

template <PixelLayout T, PixelLayout X, bool Textured, template <PixelLayout> class Rule, int Form>
constexpr SpanFn SpanOf() {
  if constexpr (Form != kSingle && kWideSpan<T, X, Textured, Rule, Form>) {
    return PIXEL_WIDE_FOR(WidthOf(Form), WideSpan<T, X, Textured, Rule>);
  } else {
    return &SingleSpan<T, X, Textured, Rule>;
  }
}

// The row copies of texels of layout X on target layout T: those of an
// opaque draw where the texels keep the target's colours, those of a blend
// at one alpha where they are of the target's very layout.
template <PixelLayout T, PixelLayout X, template <PixelLayout> class Rule, int Form>
constexpr TexelLoops RowsOf(TexelLoops loops) {
  using P = typename Channels<T>::Pixel;
  constexpr uint32_t kMask = Channels<T>::kColorMask;
  if constexpr (kCopies<T, X, Rule>) {
    if constexpr (Form == kSingle) {
      loops.rows[0] = &CopyRowsScalar<P, kMask, false>;
      loops.rows[1] = &CopyRowsScalar<P, kMask, true>;
    } else {
      if constexpr (T == PixelLayout::Rgb565) {
        loops.rows[0] = &CopyRows565;
        loops.rows[1] = &CopyRows565Keyed;
      } else {
        loops.rows[0] = PIXEL_WIDE_FOR(WidthOf(Form), CopyRows<P, kMask, false>);
        loops.rows[1] = PIXEL_WIDE_FOR(WidthOf(Form), CopyRows<P, kMask, true>);
      }
      loops.streamedRows = PIXEL_WIDE_FOR(WidthOf(Form), CopyRowsStreamed<P, kMask>);
    }
  } else if constexpr (std::is_same_v<Rule<T>, FactorAlpha<T>> && T == X) {
    if constexpr (Form == kSingle) {
      loops.rows[0] = &BlendRowsScalar<T, false>;
      loops.rows[1] = &BlendRowsScalar<T, true>;
    } else {
      loops.rows[0] = PIXEL_WIDE_FOR(WidthOf(Form), BlendRows<T, false>);
      loops.rows[1] = PIXEL_WIDE_FOR(WidthOf(Form), BlendRows<T, true>);
    }
  }
  return loops;
}

template <PixelLayout T, PixelLayout X, template <PixelLayout> class Rule, int Form>
constexpr TexelLoops TexelLoopsOf() {
  TexelLoops loops{};
  loops.span = SpanOf<T, X, true, Rule, Form>();
  return RowsOf<T, X, Rule, Form>(loops);
}

template <PixelLayout T, template <PixelLayout> class Rule, int Form>
constexpr SpanEntry EntryOf() {
  SpanEntry entry{};
  entry.untextured = TexelLoops{SpanOf<T, PixelLayout::Rgb565, false, Rule, Form>(), {nullptr, nullptr}, nullptr};
  auto put = [&]<PixelLayout X>() { entry.byTexel[static_cast<int>(X)] = TexelLoopsOf<T, X, Rule, Form>(); };
  put.template operator()<PixelLayout::Rgb565>();
  put.template operator()<PixelLayout::Rgb555>();
  put.template operator()<PixelLayout::Argb1555>();
  put.template operator()<PixelLayout::Argb4444>();
  put.template operator()<PixelLayout::Rgb888>();
  put.template operator()<PixelLayout::Argb8888>();
  return entry;
}

template <template <PixelLayout> class Rule, PixelLayout T>
constexpr SpanLoops kLoopsOn{nullptr,
                             EntryOf<T, Rule, kSingle>(),
                             {EntryOf<T, Rule, static_cast<int>(cpu::VectorWidth::Bytes16)>(),
                              EntryOf<T, Rule, static_cast<int>(cpu::VectorWidth::Bytes32)>(),
                              EntryOf<T, Rule, static_cast<int>(cpu::VectorWidth::Bytes64)>()},
                             true,
                             false};

// Rule Rule's loops on every target layout the family draws on.
template <template <PixelLayout> class Rule>
constexpr LoopsByLayout<const SpanLoops*> kLoops = [] {
  LoopsByLayout<const SpanLoops*> loops{};
  loops.Put(PixelLayout::Rgb565, &kLoopsOn<Rule, PixelLayout::Rgb565>);
  loops.Put(PixelLayout::Rgb555, &kLoopsOn<Rule, PixelLayout::Rgb555>);
  loops.Put(PixelLayout::Rgb888, &kLoopsOn<Rule, PixelLayout::Rgb888>);
  return loops;
}();

// --- the table ---------------------------------------------------------------------------------

#define RULE(r) kEveryCaller, Outcome::Draw, &kLoops<r>, #r

// Columns: target layouts, blend, stage fits, classes of the (unused)
// parameter; the rule.  A draw no row takes runs the generic loop.
constexpr SpanKernelRow kRows[] = {
    {{kFixed, static_cast<int>(BlendKind::Opaque), {Yes}, kPAny}, RULE(FactorStore)},
    {{kFixed, static_cast<int>(BlendKind::Alpha), {Yes}, kPAny}, RULE(FactorAlpha)},
    {{kFixed, static_cast<int>(BlendKind::Add), {Yes}, kPAny}, RULE(FactorAdd)},
    {{kFixed, static_cast<int>(BlendKind::Factors), {Yes}, kPAny}, RULE(FactorPair)},
};

#undef RULE

// Every row has a loop for each of its layouts.
static_assert(std::ranges::all_of(kRows, [](const SpanKernelRow& r) { return r.loops->Covers(r.gate.layouts); }));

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
  const SpanKernelRow* row = key.layout != 0 ? FirstRow(kRows, key) : nullptr;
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
// layouts, the blend, the key, the stage fit and whether the wide loops may
// read ahead.
struct RawInputs {
  uint32_t bits;
  bool operator==(const RawInputs&) const = default;
};

RawInputs RawInputsOf(const Pipeline& p) {
  const uint32_t texture = p.textured ? static_cast<uint32_t>(p.texture.layout) : 0xFFu;
  return {static_cast<uint32_t>(p.target.layout) | texture << 8 | static_cast<uint32_t>(p.blendKind) << 16 |
          uint32_t{p.keyed} << 20 | uint32_t{p.stageFits} << 21 | uint32_t{p.wideTexels} << 22};
}

// The last choice for each vector width: the draws of a run with one set of
// states choose once.
LastChoice<RawInputs, DrawLoops> g_lastSpanChoice[SpanLoops::kWidths];

[[gnu::noinline]] const DrawLoops& Remade(const RawInputs& raw, const Pipeline& p, cpu::VectorWidth width) {
  DrawLoops* made = g_lastSpanChoice[static_cast<int>(width)].Remake(raw);
  *made = Decide(p, width);
  return *made;
}

}  // namespace

std::span<const SpanKernelRow> spanKernelRows() { return kRows; }

DrawLoops chooseLoops(const Pipeline& p, bool genericOnly) {
  if (genericOnly) return DrawLoops{};
  const cpu::VectorWidth width = cpu::widestVectors();
  const RawInputs raw = RawInputsOf(p);
  if (const DrawLoops* kept = g_lastSpanChoice[static_cast<int>(width)].Kept(raw)) return *kept;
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
