// The flat-colour kernels: the blend rules of the pixel library
// (blend_rules.h), the span loops of one pixel at a time instantiated per
// rule and layout, and the choice of a rule by the table of rows
// (flat_kernel_rows.h) for a call by rule set, layout, blend mode,
// sixteen-level flag and the class of the blend parameter.  What a rule works out of the colour alone
// (its Texel) is taken once per call.  The rules with a pair form write two
// pixels a step on the 5:6:5 and 5:5:5 layouts where the row allows; a pair
// gives what two single pixels give.  The rules with a wide form run it on
// the layouts that have one, with the widest vectors the processor has; it
// gives what single pixels give.  The copy rule's wide spans are fills.  The
// wide loops are made in the files of each vector width.
#include "engine/graphics/software/flat_kernels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/software/dest_term_split.h"
#include "engine/graphics/software/flat_kernel_rows.h"
#include "platform/cpu_vectors.h"
#include "platform/pixel/blend_rules.h"
#include "platform/pixel/pixel_access.h"
#include "platform/pixel/pixel_pairs.h"

namespace flatkernel {

using namespace blend;
using pixelaccess::Load;
using pixelaccess::Store;

#include "engine/graphics/software/flat_kernel_pixels.inc"

// ---------------------------------------------------------------------------
// Loops, flattened so that the rule's per-pixel work is inlined into them.
// Each makes its rule from its own copy of the blend, which no store to the
// row can alias, so that its values stay in registers.

// Works out the colour's terms of rule R, once per call: the rule with the
// values a colour without modulation reads (the sixteen-level weights only
// where they are read), its Texel of the colour and its pair form's.
template <class L, class R>
void Prepare(FlatBlend* b, const int32_t* table) {
  R rule = RuleOf<L, R>(*b);
  rule.v.rowP = table + b->p * 256;
  const int k = static_cast<int>((b->p + 1) >> 4);
  rule.v.level = MakeShiftSumMasks(rule.v.lay, k);
  if constexpr (std::is_same_v<R, blend::AlphaSixteen<L, NoMod>>) b->rest = MakeShiftSumMasks(rule.v.lay, 16 - k);
  b->source = rule.Texel(b->color);
  if constexpr (R::kPairs) b->sourcePair = rule.PairTexel(Doubled(b->color));
}

template <class L, class R>
[[gnu::flatten]] void Span(const FlatBlend& blend, uint8_t* dest, const uint8_t* read, int count) {
  using P = typename L::Pixel;
  const FlatBlend b = blend;
  const R rule = RuleOf<L, R>(b);
  for (int i = 0; i < count; ++i) {
    size_t o = static_cast<size_t>(i) * sizeof(P);
    Store<P>(dest + o, rule.Pixel(b.source, R::kReads ? Load<P>(read + o) : 0));
  }
}

template <class L, class R>
[[gnu::flatten]] void PairSpan(const FlatBlend& blend, uint8_t* dest, const uint8_t* read, int count) {
  const FlatBlend b = blend;
  const R rule = RuleOf<L, R>(b);
  pixelpairs::WalkRow(
      pixelpairs::LeadsWithOne(dest), count,
      [&](int i) {
        size_t o = static_cast<size_t>(i) * 2;
        Store<uint16_t>(dest + o, rule.Pixel(b.source, Load<uint16_t>(read + o)));
      },
      [&](int i) {
        size_t o = static_cast<size_t>(i) * 2;
        Store<uint32_t>(dest + o, rule.PairPixel(b.sourcePair, Load<uint32_t>(read + o)));
      });
}

void IndexSpan(const FlatBlend& b, uint8_t* dest, const uint8_t*, int count) {
  std::memset(dest, static_cast<int>(b.color & 0xFF), static_cast<size_t>(count));
}

template <class L, class R>
[[gnu::flatten]] void Points(const FlatBlend& blend, uint8_t* const* dest, const uint8_t* const* read, int count) {
  using P = typename L::Pixel;
  const FlatBlend b = blend;
  const R rule = RuleOf<L, R>(b);
  for (int i = 0; i < count; ++i) Store<P>(dest[i], rule.Pixel(b.source, R::kReads ? Load<P>(read[i]) : 0));
}

// Calls write(pixel) for each pixel of a line, in order.  The minor step is
// a comparison the compiler branches on: a form with conditional moves
// measured slower, and so did one whose minor steps are the carries of a
// fixed-point fraction.  The remainder is kept less major, so that its sign
// is the test, and the count runs down two pixels a round: fewer
// instructions a pixel, which is what a long line's walk is bound by.
template <class Write>
[[gnu::always_inline]] inline void StepLine(uint8_t* dest, const FlatLineSteps& s, Write write) {
  const ptrdiff_t straight = s.straight, diagonal = s.diagonal;
  const int64_t minor = s.minor, major = s.major;
  int64_t remainder = s.remainder - major;
  auto pixel = [&] {
    write(dest);
    remainder += minor;
    ptrdiff_t step = straight;
    if (remainder >= 0) {
      remainder -= major;
      step = diagonal;
    }
    dest += step;
  };
  int64_t n = s.count;
  for (; n >= 2; n -= 2) {
    pixel();
    pixel();
  }
  if (n > 0) pixel();
}

// The table rule's lines on the 5:6:5, 5:5:5 and 8:8:8 layouts look the
// destination's term up in tables of its own (dest_term_split.h), kept per
// thread for one row.
template <class L, class R>
constexpr bool kSplitsDestTerm = kHasDestTermSplit<L>&& std::is_same_v<R, AlphaTable<L, NoMod>>;

// The shortest line whose pixels repay the test of the kept tables, a
// comparison of the row's entries: measured, 64 entries take a few pixels'
// lookups on 16-bit pixels; the 256 of 8:8:8 pixels, where the tables save
// less a pixel, take over a hundred.
template <class L>
constexpr int64_t kShortestSplitLine = L::kBytes == 4 ? 128 : 16;

// The kept tables when they serve `row`; made when a row is asked for twice
// running, so that lines taking turns at two weights make none.
template <class L>
[[gnu::noinline]] const DestTermSplit<L>* SplitTermsFor(MulRow row) {
  thread_local DestTermSplit<L> kept;
  thread_local MulRow asked = nullptr;
  if (kept.Serves(row)) return &kept;
  if (row != asked) {
    asked = row;
    return nullptr;
  }
  kept.Make(row);
  return &kept;
}

template <class L, class R>
[[gnu::flatten]] void Line(const FlatBlend& blend, uint8_t* dest, const FlatLineSteps& s) {
  using P = typename L::Pixel;
  const FlatBlend b = blend;
  const R rule = RuleOf<L, R>(b);
  if constexpr (kSplitsDestTerm<L, R>) {
    const DestTermSplit<L>* terms = s.count >= kShortestSplitLine<L> ? SplitTermsFor<L>(b.rowQ) : nullptr;
    if (terms != nullptr) {
      const uint32_t source = b.source;
      StepLine(dest, s, [&](uint8_t* d) { Store<P>(d, source + terms->Term(static_cast<P>(Load<P>(d)))); });
      return;
    }
  }
  StepLine(dest, s, [&](uint8_t* d) { Store<P>(d, rule.Pixel(b.source, R::kReads ? Load<P>(d) : 0)); });
}

void IndexLine(const FlatBlend& b, uint8_t* dest, const FlatLineSteps& s) {
  const auto value = static_cast<uint8_t>(b.color & 0xFF);
  StepLine(dest, s, [&](uint8_t* d) { *d = value; });
}

// The rows one by one through the span.
template <int Bytes>
void EachRow(const FlatBlend& b, const FlatRowSpan* rows, int count, uint8_t* dest, ptrdiff_t destPitch,
             const uint8_t* read, ptrdiff_t readPitch) {
  for (int i = 0; i < count; ++i) {
    if (rows[i].count <= 0) continue;
    const ptrdiff_t x = ptrdiff_t{rows[i].from} * Bytes;
    b.span(b, dest + i * destPitch + x, read + i * readPitch + x, rows[i].count);
  }
}

void IndexPoints(const FlatBlend& b, uint8_t* const* dest, const uint8_t* const*, int count) {
  for (int i = 0; i < count; ++i) *dest[i] = static_cast<uint8_t>(b.color & 0xFF);
}

}  // namespace flatkernel

namespace {

using namespace kerneltable;
using namespace layoutbit;
using namespace flatkernel;

uint8_t SetBitOf(FlatRuleSet set) {
  switch (set) {
    case FlatRuleSet::Circle:
      return kCircle;
    case FlatRuleSet::Shapes:
      return kShapes;
    case FlatRuleSet::Strokes:
      return kStrokes;
    case FlatRuleSet::TriangleSpan:
      return kTrianglePlain;
    default:
      return kSingle;
  }
}

// The colour scaled per channel by the modulation colour's bytes: through
// their multiply-table rows, or at sixteen levels ((m + 1) >> 4 sixteenths).
template <class L>
uint32_t ModulatedColor(uint32_t color, uint32_t modulate, int fastBlend, const int32_t* table) {
  const blend::BlendValues<L> v(L{}, {0, modulate, table, blend::DestWeight::Complement255});
  return fastBlend == 0 ? blend::TableMod::Apply(v, color) : blend::FastMod::Apply(v, color);
}

struct Key {
  uint8_t set;
  KernelKey<1> gates;
  constexpr bool operator==(const Key&) const = default;
};

const FlatKernelRow* FindRow(const Key& key) {
  return FirstRow(kFlatRows, key.gates, [&](const FlatKernelRow& r) { return (r.callers & key.set) != 0; });
}

}  // namespace

std::span<const FlatKernelRow> FlatKernelRows() { return kFlatRows; }

namespace {

// Cleared a group of fields at a time: cleared whole, the layout compiles
// to a string store that costs a short line more than its pixels.
void ClearGeneric(Generic16Layout* g) {
  g->red = ChannelField{};
  g->green = ChannelField{};
  g->blue = ChannelField{};
  for (uint32_t& m : g->sumMask) m = 0;
  g->lowMask = 0;
  g->guard = 0;
  g->lowBits = 0;
  g->fillShift = 0;
}

// The kernel of one call with the entry points of a rule on its layout.
FlatBlend Prepared(void (*prepare)(FlatBlend*, const int32_t*), const FlatEntry& entry, const char* rule,
                   PixelLayout layout, const PixelFormat& format, int blendParam, uint32_t color,
                   const int32_t* multiplyTable) {
  // Field by field: clearing the whole blend at once costs a short line
  // more than its pixels.
  FlatBlend b;
  b.rule = "Nothing";
  b.span = nullptr;
  b.color = color;
  b.source = 0;
  b.p = static_cast<uint32_t>(std::clamp(blendParam, 0, 255));
  b.rowQ = multiplyTable + (255 - b.p) * 256;
  b.rest = ShiftSumMasks{};
  if (layout == PixelLayout::Generic16 && entry.span != nullptr) {
    b.generic = MakeGeneric16Layout(format);
  } else {
    ClearGeneric(&b.generic);
  }
  b.points = nullptr;
  b.rows = nullptr;
  b.sourcePair = 0;
  b.line = nullptr;
  if (entry.span == nullptr) return b;
  if (prepare != nullptr) prepare(&b, multiplyTable);
  b.rule = rule;
  b.span = entry.span;
  b.rows = entry.rows;
  if (entry.ofWeight != nullptr) entry.ofWeight(&b);
  if (b.rows == nullptr) {
    b.rows = layout == PixelLayout::Rgb888 ? &EachRow<4> : layout == PixelLayout::Index8 ? &EachRow<1> : &EachRow<2>;
  }
  b.points = entry.points;
  b.line = entry.line;
  return b;
}

}  // namespace

FlatKernelCache g_flatKernels;

namespace {

[[gnu::noinline]] const FlatBlend& Made(const FlatRawInputs& raw, uint8_t setBit, PixelLayout layout,
                                        const PixelFormat& format, int blendMode, int blendParam, int fastBlend,
                                        uint32_t color, const int32_t* multiplyTable,
                                        platform::cpu::VectorWidth width) {
  const Key key{setBit,
                {LayoutBitOf(layout), blendMode, {fastBlend != 0}, ParamClassesOf(std::clamp(blendParam, 0, 255))}};
  const FlatKernelRow* row = FindRow(key);
  const FlatLoop* loop = row != nullptr && row->outcome == Outcome::Draw ? row->loops->For(layout) : nullptr;
  FlatChoice& made = *g_flatKernels.Remake(raw);
  made.prepare = loop != nullptr ? loop->prepare : nullptr;
  made.blend = Prepared(made.prepare, loop != nullptr ? loop->For(width) : FlatEntry{},
                        row != nullptr ? row->rule : "Nothing", layout, format, blendParam, color, multiplyTable);
  return made.blend;
}

// A kept kernel prepared anew for another colour.
[[gnu::noinline]] const FlatBlend& Recolored(FlatChoice* kept, uint32_t color, const int32_t* multiplyTable) {
  kept->blend.color = color;
  if (kept->blend.span != nullptr && kept->prepare != nullptr) kept->prepare(&kept->blend, multiplyTable);
  return kept->blend;
}

FlatBlend ChooseBySetBit(uint8_t setBit, PixelLayout layout, const PixelFormat& format, int blendMode, int blendParam,
                         int fastBlend, uint32_t color, const int32_t* multiplyTable) {
  const platform::cpu::VectorWidth width = platform::cpu::widestVectors();
  const FlatRawInputs raw{setBit | uint64_t{static_cast<uint8_t>(layout)} << 8 | uint64_t{fastBlend != 0} << 16 |
                              uint64_t{static_cast<uint8_t>(width)} << 24 |
                              uint64_t{static_cast<uint32_t>(blendMode)} << 32,
                          static_cast<uint32_t>(blendParam), multiplyTable,
                          format.redMask | uint64_t{format.greenMask} << 32, format.blueMask};
  FlatChoice* kept = g_flatKernels.Kept(raw);
  if (kept == nullptr) [[unlikely]]
    return Made(raw, setBit, layout, format, blendMode, blendParam, fastBlend, color, multiplyTable, width);
  if (kept->blend.color != color) [[unlikely]]
    return Recolored(kept, color, multiplyTable);
  return kept->blend;
}

}  // namespace

FlatBlend PrepareFlatBlend(const FlatLoop& loop, const char* rule, PixelLayout layout, const PixelFormat& format,
                           int blendParam, uint32_t color, const int32_t* multiplyTable) {
  return Prepared(loop.prepare, loop.For(platform::cpu::widestVectors()), rule, layout, format, blendParam, color,
                  multiplyTable);
}

FlatBlend ChooseFlatBlend(FlatRuleSet set, PixelLayout layout, const PixelFormat& format, int blendMode, int blendParam,
                          int fastBlend, uint32_t color, const int32_t* multiplyTable) {
  return ChooseBySetBit(SetBitOf(set), layout, format, blendMode, blendParam, fastBlend, color, multiplyTable);
}

FlatBlend ChooseTriangleSpan(PixelLayout layout, const PixelFormat& format, int blendMode, int blendParam,
                             int fastBlend, uint32_t modulateColor, uint32_t color, const int32_t* multiplyTable,
                             FlatColorScaling scaling) {
  if (modulateColor == 0xFFFFFFFFu) {
    return ChooseBySetBit(kTrianglePlain, layout, format, blendMode, blendParam, fastBlend, color, multiplyTable);
  }
  const bool scale = scaling == FlatColorScaling::BySpan;
  switch (layout) {
    case PixelLayout::Rgb565:
      if (scale) color = ModulatedColor<Rgb565Layout>(color, modulateColor, fastBlend, multiplyTable);
      break;
    case PixelLayout::Rgb555:
      if (scale) color = ModulatedColor<Rgb555Layout>(color, modulateColor, fastBlend, multiplyTable);
      break;
    case PixelLayout::Rgb888:
      if (scale) color = ModulatedColor<Rgb888Layout>(color, modulateColor, fastBlend, multiplyTable);
      break;
    default:  // the generic layout and 8 bits keep the colour
      return ChooseBySetBit(kTrianglePlain, layout, format, blendMode, blendParam, fastBlend, color, multiplyTable);
  }
  return ChooseBySetBit(kTriangleScaled, layout, format, blendMode, blendParam, fastBlend, color, multiplyTable);
}
