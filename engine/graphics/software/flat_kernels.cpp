// The flat-colour kernels: one struct per rule (what it computes once per
// call and the value it gives a pixel), the span loops instantiated per rule
// and layout, and the table of rows that picks a rule for a call by rule
// set, layout, blend mode, sixteen-level flag and the class of the blend
// parameter.  The rules with a pair form write two pixels a step on the
// 5:6:5 and 5:5:5 layouts where the row allows; a pair gives what two single
// pixels give.  The rules with a wide form run it on the fixed layouts, with
// the widest vectors the processor has (SSE2 or AVX2); it gives what single
// pixels give.
#include "engine/graphics/software/flat_kernels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/graphics/draw_state.h"
#include "platform/pixel/pixel_access.h"
#include "platform/pixel/pixel_pairs.h"
#include "platform/cpu_vectors.h"
#include "platform/pixel/vector_width.h"

namespace {

using namespace kerneltable;
using namespace layoutbit;
using pixelaccess::Load;
using pixelaccess::Store;
using pixelrule::AddOp;
using pixelrule::SubOp;

constexpr uint8_t kColor = kFixed | kGen;

// ---------------------------------------------------------------------------
// Rules.  kLayouts: the layouts (layoutbit) the rule has a form for; kReads:
// reads the old pixel; kPairs: has a pair form Pair<L> (b, d); kWide: has a
// wide form (flat_kernel_wide.inc), run instead of the pairs.
// Prepare (lay, b, table) sets the colour's per-call terms; Value (lay, b, d)
// is the pixel written over d.

struct RuleTraits {
  static constexpr uint8_t kLayouts = kColor;
  static constexpr bool kReads = true;
  static constexpr bool kPairs = false;
  static constexpr bool kWide = false;
  template <class L>
  static void Prepare(const L&, FlatBlend*, const int32_t*) {}
};

// The table source term T[p][c] per channel.
struct TableTerm : RuleTraits {
  template <class L>
  static void Prepare(const L& lay, FlatBlend* b, const int32_t* table) {
    MulRow rowP = table + b->p * 256;
    b->source = pixelrule::TableChannels(lay, b->color, rowP, rowP, rowP);
  }
};

// The sixteen-level source term F(c, s), s = (p + 1) >> 4.
struct SixteenTerm : RuleTraits {
  static constexpr uint8_t kLayouts = kFixed;
  template <class L>
  static void Prepare(const L& lay, FlatBlend* b, const int32_t*) {
    b->source = pixelrule::ShiftSum(b->color, MakeShiftSumMasks(lay, static_cast<int>((b->p + 1) >> 4)));
  }
};

// Draws nothing.
struct Nothing : RuleTraits {
  static constexpr uint8_t kLayouts = 0;
};

// 8-bit: the colour's low byte (a span of its own).
struct Index : RuleTraits {
  static constexpr uint8_t kLayouts = k8;
};

struct Copy : RuleTraits {
  static constexpr bool kReads = false;
  template <class L>
  static uint32_t Value(const L&, const FlatBlend& b, uint32_t) {
    return b.color;
  }
};

// T[255 - p][d] + T[p][c]: the colour's products were taken once; the channel
// sums carry nothing.
struct TableAlpha : TableTerm {
  static constexpr bool kWide = true;
  template <class L>
  static uint32_t Value(const L& lay, const FlatBlend& b, uint32_t d) {
    return pixelrule::TableChannels(lay, d, b.rowQ, b.rowQ, b.rowQ) + b.source;
  }
};

// F(c, k) + F(d, 16 - k).
struct SixteenAlpha : RuleTraits {
  static constexpr uint8_t kLayouts = kFixed;
  static constexpr bool kPairs = true;
  static constexpr bool kWide = true;
  template <class L>
  static void Prepare(const L& lay, FlatBlend* b, const int32_t*) {
    int k = static_cast<int>(((b->p + 1) & 0x1F0) >> 4);
    b->source = pixelrule::ShiftSum(b->color, MakeShiftSumMasks(lay, k));
    b->rest = MakeShiftSumMasks(lay, 16 - k);
  }
  template <class L>
  static uint32_t Value(const L&, const FlatBlend& b, uint32_t d) {
    return b.source + pixelrule::ShiftSum(d, b.rest);
  }
  template <class L>
  static uint32_t Pair(const FlatBlend& b, uint32_t d) {
    return b.sourcePair + pixelrule::ShiftSum(d, b.restPair);
  }
};

// The exact mean of the colour and d (sixteen levels at weight 8).
struct Average : RuleTraits {
  static constexpr uint8_t kLayouts = kFixed;
  static constexpr bool kPairs = true;
  template <class L>
  static uint32_t Value(const L& lay, const FlatBlend& b, uint32_t d) {
    return pixelrule::Average(lay, d, b.color);
  }
  template <class L>
  static uint32_t Pair(const FlatBlend& b, uint32_t d) {
    return (d & Doubled(b.color)) + (((d ^ Doubled(b.color)) >> 1) & Doubled(L::sumMask[1]));
  }
};

// (d * (255 - p) + c * p) >> 8.
struct ExactAlpha : RuleTraits {
  template <class L>
  static uint32_t Value(const L& lay, const FlatBlend& b, uint32_t d) {
    return pixelrule::ExactAlpha(lay, b.color, d, b.p);
  }
};

// Packed saturating add or subtract (Op: pixelrule::AddOp or SubOp) of the
// colour's term (Term: TableTerm or SixteenTerm).
template <class Op, class Term>
struct SatOf : Term {
  static constexpr bool kWide = true;
  template <class L>
  static uint32_t Value(const L& lay, const FlatBlend& b, uint32_t d) {
    return Op::Sat(lay, d, b.source);
  }
};

using AddTable = SatOf<AddOp, TableTerm>;
using AddSixteen = SatOf<AddOp, SixteenTerm>;
using SubTable = SatOf<SubOp, TableTerm>;
using SubSixteen = SatOf<SubOp, SixteenTerm>;

// The sixteen-level add OR-ing only the destination's lowest bits of green
// and red.
struct AddSixteenOwnLow : SixteenTerm {
  static constexpr bool kWide = true;
  template <class L>
  static uint32_t Value(const L& lay, const FlatBlend& b, uint32_t d) {
    return pixelrule::SatAdd(lay, d, b.source, false);
  }
};

// Halved packed add or subtract of F(c, k) (16-bit).
template <class Op>
struct HalvedOf : SixteenTerm {
  static constexpr uint8_t kLayouts = k565 | k555;
  static constexpr bool kPairs = true;
  static constexpr bool kWide = true;
  template <class L>
  static uint32_t Value(const L& lay, const FlatBlend& b, uint32_t d) {
    return Op::Halved(lay, d, b.source);
  }
  template <class L>
  static uint32_t Pair(const FlatBlend& b, uint32_t d) {
    return Op::template HalvedPair<L>(d, b.sourcePair);
  }
};

using HalvedAdd = HalvedOf<AddOp>;
using HalvedSub = HalvedOf<SubOp>;

struct ExactAdd : RuleTraits {
  template <class L>
  static uint32_t Value(const L& lay, const FlatBlend& b, uint32_t d) {
    return pixelrule::ExactAdd(lay, b.color, d, b.p);
  }
};

struct ExactSub : RuleTraits {
  template <class L>
  static uint32_t Value(const L& lay, const FlatBlend& b, uint32_t d) {
    return pixelrule::ExactSub(lay, b.color, d, b.p);
  }
};

struct Mul : RuleTraits {
  static constexpr bool kWide = true;
  template <class L>
  static uint32_t Value(const L& lay, const FlatBlend& b, uint32_t d) {
    return pixelrule::Mul(lay, b.color, d);
  }
};

// ---------------------------------------------------------------------------
// Loops, flattened so that the rule's per-pixel work is inlined into them.
// Each reads its own copy of the blend, which no store to the row can alias,
// so that its values stay in registers.

template <class L>
inline const L& LayoutOf(const FlatBlend& b) {
  if constexpr (std::is_same_v<L, Generic16Layout>) {
    return b.generic;
  } else {
    static constexpr L kLayout{};
    return kLayout;
  }
}

template <class L, class R>
[[gnu::flatten]] void Span(const FlatBlend& blend, uint8_t* dest, const uint8_t* read, int count) {
  using P = typename L::Pixel;
  const FlatBlend b = blend;
  const L& lay = LayoutOf<L>(b);
  for (int i = 0; i < count; ++i) {
    size_t o = static_cast<size_t>(i) * sizeof(P);
    Store<P>(dest + o, R::Value(lay, b, R::kReads ? Load<P>(read + o) : 0));
  }
}

template <class L, class R>
[[gnu::flatten]] void PairSpan(const FlatBlend& blend, uint8_t* dest, const uint8_t* read, int count) {
  const L lay{};
  const FlatBlend b = blend;
  pixelpairs::WalkRow(
      pixelpairs::LeadsWithOne(dest), count,
      [&](int i) {
        size_t o = static_cast<size_t>(i) * 2;
        Store<uint16_t>(dest + o, R::Value(lay, b, Load<uint16_t>(read + o)));
      },
      [&](int i) {
        size_t o = static_cast<size_t>(i) * 2;
        Store<uint32_t>(dest + o, R::template Pair<L>(b, Load<uint32_t>(read + o)));
      });
}

void IndexSpan(const FlatBlend& b, uint8_t* dest, const uint8_t*, int count) {
  std::memset(dest, static_cast<int>(b.color & 0xFF), static_cast<size_t>(count));
}

template <class L, class R>
[[gnu::flatten]] void Points(const FlatBlend& blend, uint8_t* const* dest, const uint8_t* const* read, int count) {
  using P = typename L::Pixel;
  const FlatBlend b = blend;
  const L& lay = LayoutOf<L>(b);
  for (int i = 0; i < count; ++i) Store<P>(dest[i], R::Value(lay, b, R::kReads ? Load<P>(read[i]) : 0));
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

// The wide spans, once per vector width (16 and 32 bytes).
#define PIXEL_WIDE_LOOPS_FILE "engine/graphics/software/flat_kernel_wide.inc"
#include "platform/pixel/wide_widths.inc"

// Whether rule R has a wide span on layout L.
template <class L, class R>
constexpr bool kRunsWide = R::kWide && !std::is_same_v<L, Generic16Layout>;

template <class L, class R>
void Prepare(FlatBlend* b, const int32_t* table) {
  R::Prepare(LayoutOf<L>(*b), b, table);
}

// Rule R's loops on every layout it has a form for: vectors on the fixed
// layouts for the rules that have a wide form, else pixel pairs on the 5:6:5
// and 5:5:5 layouts for those that have a pair form.
template <class R>
constexpr LoopsByLayout<FlatLoop> kLoops = [] {
  LoopsByLayout<FlatLoop> loops{};
  if constexpr ((R::kLayouts & k8) != 0) loops.Put(PixelLayout::Index8, {&IndexSpan, nullptr, &IndexPoints});
  auto put = [&]<class L>(L) {
    if constexpr ((R::kLayouts & LayoutBitOf(L::kLayout)) == 0) {
      return;
    } else if constexpr (kRunsWide<L, R> && std::is_same_v<R, SixteenAlpha>) {
      loops.Put(L::kLayout, {&w16::Span<L, R>, &Prepare<L, R>, &Points<L, R>, &w32::Span<L, R>, &w16::Rows<L, R>,
                             &w32::Rows<L, R>, &w16::SixteenAlphaOfWeight<L>, &w32::SixteenAlphaOfWeight<L>});
    } else if constexpr (kRunsWide<L, R>) {
      loops.Put(L::kLayout, {&w16::Span<L, R>, &Prepare<L, R>, &Points<L, R>, &w32::Span<L, R>, &w16::Rows<L, R>,
                             &w32::Rows<L, R>});
    } else if constexpr (R::kPairs && L::kBytes == 2 && !std::is_same_v<L, Generic16Layout>) {
      loops.Put(L::kLayout, {&PairSpan<L, R>, &Prepare<L, R>, &Points<L, R>});
    } else {
      loops.Put(L::kLayout, {&Span<L, R>, &Prepare<L, R>, &Points<L, R>});
    }
  };
  put(Rgb565Layout{});
  put(Rgb555Layout{});
  put(Generic16Layout{});
  put(Rgb888Layout{});
  return loops;
}();

// ---------------------------------------------------------------------------
// Choice.

// The triangle's spans come in two sets: a colour the span did not scale
// (kTrianglePlain) and one it scaled by the modulation colour.
enum SetBit : uint8_t {
  kCircle = 1,
  kShapes = 2,
  kSingle = 4,
  kStrokes = 32,
  kAllSets = kCircle | kShapes | kSingle | kStrokes,
  kTrianglePlain = 8,
  kTriangleScaled = 16,
  kTriangle = kTrianglePlain | kTriangleScaled,
};
constexpr uint8_t kCurves = kCircle | kStrokes;

#define RULE(r) &kLoops<r>, #r

// Columns: rule sets, layouts, mode, sixteen levels, classes of p, rule.
constexpr FlatKernelRow kRows[] = {
    // The triangle's spans: nothing in the modes other than these four, the
    // exact mean only for a colour the span did not scale.
    {kTriangle, k8, kAnyMode, Any, kPAny, RULE(Index)},
    {kTriangle, kColor, BlendNone, Any, kPAny, RULE(Copy)},
    {kTriangle, kColor, BlendAlpha, No, kPZero, RULE(Nothing)},
    {kTriangle, kColor, BlendAlpha, Yes, kPLow, RULE(Nothing)},
    {kTriangle, kColor, BlendAlpha, Any, kPFull, RULE(Copy)},
    {kTriangle, kGen, BlendAlpha, Any, kPAny, RULE(TableAlpha)},
    {kTriangle, kFixed, BlendAlpha, No, kPAny, RULE(TableAlpha)},
    {kTrianglePlain, kFixed, BlendAlpha, Yes, kPHalfLevel, RULE(Average)},
    {kTriangle, kFixed, BlendAlpha, Yes, kPAny, RULE(SixteenAlpha)},
    {kTriangle, kColor, BlendAdd, No, kPZero, RULE(Nothing)},
    {kTriangle, kColor, BlendAdd, Yes, kPLow, RULE(Nothing)},
    {kTriangle, kFixed, BlendAdd, Yes, kPAny, RULE(AddSixteen)},
    {kTriangle, kColor, BlendAdd, Any, kPAny, RULE(AddTable)},
    {kTriangle, kColor, BlendSub, No, kPZero, RULE(Nothing)},
    {kTriangle, kColor, BlendSub, Yes, kPLow, RULE(Nothing)},
    {kTriangle, kFixed, BlendSub, Yes, kPAny, RULE(SubSixteen)},
    {kTriangle, kColor, BlendSub, Any, kPAny, RULE(SubTable)},

    {kAllSets, k8, kAnyMode, Any, kPAny, RULE(Index)},
    {kAllSets, kColor, BlendNone, Any, kPAny, RULE(Copy)},

    {kAllSets, kColor, BlendAlpha, Any, kPFull, RULE(Copy)},
    {kAllSets, kColor, BlendAlpha, No, kPZero, RULE(Nothing)},
    {kAllSets, kColor, BlendAlpha, Yes, kPLow, RULE(Nothing)},
    {kSingle, kColor, BlendAlpha, Any, kPAny, RULE(ExactAlpha)},
    {kCurves | kShapes, kFixed, BlendAlpha, Yes, kPAny, RULE(SixteenAlpha)},
    {kCurves | kShapes, kFixed, BlendAlpha, No, kPAny, RULE(TableAlpha)},
    {kCurves, kGen, BlendAlpha, Any, kPAny, RULE(TableAlpha)},
    {kShapes, kGen, BlendAlpha, Any, kPAny, RULE(ExactAlpha)},

    {kAllSets, kColor, BlendAdd, No, kPZero, RULE(Nothing)},
    {kAllSets, kColor, BlendAdd, Yes, kPLow, RULE(Nothing)},
    {kSingle, kColor, BlendAdd, Any, kPAny, RULE(ExactAdd)},
    {kCircle, kFixed, BlendAdd, Yes, kPAny, RULE(AddSixteenOwnLow)},
    {kStrokes, kFixed, BlendAdd, Yes, kPAny, RULE(AddSixteen)},
    {kCurves, kColor, BlendAdd, Any, kPAny, RULE(AddTable)},
    {kShapes, kGen, BlendAdd, Any, kPAny, RULE(ExactAdd)},
    {kShapes, k888, BlendAdd, Yes, kPAny, RULE(AddSixteen)},
    {kShapes, k565 | k555, BlendAdd, Yes, kPAny, RULE(HalvedAdd)},
    {kShapes, kFixed, BlendAdd, No, kPAny, RULE(AddTable)},

    {kAllSets, kColor, BlendSub, No, kPZero, RULE(Nothing)},
    {kAllSets, kColor, BlendSub, Yes, kPLow, RULE(Nothing)},
    {kSingle, kColor, BlendSub, Any, kPAny, RULE(ExactSub)},
    {kCurves, kFixed, BlendSub, Yes, kPAny, RULE(SubSixteen)},
    {kCurves, kColor, BlendSub, Any, kPAny, RULE(SubTable)},
    {kShapes, kGen, BlendSub, Any, kPAny, RULE(ExactSub)},
    {kShapes, k888, BlendSub, Yes, kPAny, RULE(SubSixteen)},
    {kShapes, k565 | k555, BlendSub, Yes, kPAny, RULE(HalvedSub)},
    {kShapes, kFixed, BlendSub, No, kPAny, RULE(SubTable)},

    {kAllSets, kColor, BlendMul, Any, kPAny, RULE(Mul)},
};

#undef RULE

// Every row has a loop for each of its layouts, but the rows that draw
// nothing (rules without a layout).
static_assert(std::ranges::all_of(kRows, [](const FlatKernelRow& r) {
  return r.loops->layouts == 0 || r.loops->Covers(r.gate.layouts);
}));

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
  const L lay{};
  uint32_t mr = (modulate >> 16) & 0xFF, mg = (modulate >> 8) & 0xFF, mb = modulate & 0xFF;
  if (fastBlend == 0) return pixelrule::TableChannels(lay, color, table + mr * 256, table + mg * 256, table + mb * 256);
  auto q = [](uint32_t m) { return static_cast<int>((m + 1) >> 4); };
  return pixelrule::ShiftSum(color, MakeChannelShiftSumMasks(lay, q(mr), q(mg), q(mb)));
}

struct Key {
  uint8_t set;
  KernelKey<1> gates;
  constexpr bool operator==(const Key&) const = default;
};

const FlatKernelRow* FindRow(const Key& key) {
  return FirstRow(kRows, key.gates, [&](const FlatKernelRow& r) { return (r.sets & key.set) != 0; });
}

}  // namespace

std::span<const FlatKernelRow> FlatKernelRows() { return kRows; }

namespace {

// The loop of a rule resolved for vectors of `width`: the 32-byte forms in
// place of the others where the rule has them and the width allows, so that
// nothing is left to choose per call but the sixteen-level weight.
FlatLoop AtWidth(FlatLoop loop, platform::cpu::VectorWidth width) {
  if (loop.span32 != nullptr && width >= platform::cpu::VectorWidth::Bytes32) {
    loop.span = loop.span32;
    loop.rows = loop.rows32;
    loop.ofWeight = loop.ofWeight32;
  }
  loop.span32 = nullptr;
  loop.rows32 = nullptr;
  loop.ofWeight32 = nullptr;
  return loop;
}

// The kernel of one call with a resolved loop.
FlatBlend Prepared(const FlatLoop& loop, const char* rule, PixelLayout layout, const PixelFormat& format,
                   int blendParam, uint32_t color, const int32_t* multiplyTable) {
  FlatBlend b{};
  b.rule = "Nothing";
  b.color = color;
  b.p = static_cast<uint32_t>(std::clamp(blendParam, 0, 255));
  b.rowQ = multiplyTable + (255 - b.p) * 256;
  if (loop.span == nullptr) return b;
  if (layout == PixelLayout::Generic16) b.generic = MakeGeneric16Layout(format);
  if (loop.prepare != nullptr) loop.prepare(&b, multiplyTable);
  // The pair forms take the doubled terms from here, not per pair.
  b.sourcePair = Doubled(b.source);
  b.restPair = DoubledMasks(b.rest);
  b.rule = rule;
  b.span = loop.span;
  b.rows = loop.rows;
  if (loop.ofWeight != nullptr) loop.ofWeight(&b);
  if (b.rows == nullptr) {
    b.rows = layout == PixelLayout::Rgb888 ? &EachRow<4> : layout == PixelLayout::Index8 ? &EachRow<1> : &EachRow<2>;
  }
  b.points = loop.points;
  return b;
}

// What a choice keeps: the row and its loop on the call's layout, resolved
// for the vector width of the cache that keeps it.
struct FlatChoice {
  const FlatKernelRow* row;
  FlatLoop loop;
};

// The last choice for each vector width.
LastChoice<Key, FlatChoice> g_lastFlatChoice[3];

[[gnu::noinline]] const FlatChoice* Remade(const Key& key, PixelLayout layout, platform::cpu::VectorWidth width) {
  FlatChoice* made = g_lastFlatChoice[static_cast<int>(width)].Remake(key);
  made->row = FindRow(key);
  made->loop = made->row != nullptr ? AtWidth(made->row->loops->For(layout), width) : FlatLoop{};
  return made;
}

FlatBlend ChooseBySetBit(uint8_t setBit, PixelLayout layout, const PixelFormat& format, int blendMode, int blendParam,
                         int fastBlend, uint32_t color, const int32_t* multiplyTable) {
  const platform::cpu::VectorWidth width = platform::cpu::widestVectors();
  const Key key{setBit,
                {LayoutBitOf(layout), blendMode, {fastBlend != 0}, ParamClassesOf(std::clamp(blendParam, 0, 255))}};
  const FlatChoice* choice = g_lastFlatChoice[static_cast<int>(width)].Kept(key);
  if (choice == nullptr) choice = Remade(key, layout, width);
  return Prepared(choice->loop, choice->row != nullptr ? choice->row->rule : "Nothing", layout, format, blendParam,
                  color, multiplyTable);
}

}  // namespace

FlatBlend PrepareFlatBlend(const FlatLoop& loop, const char* rule, PixelLayout layout, const PixelFormat& format,
                           int blendParam, uint32_t color, const int32_t* multiplyTable) {
  return Prepared(AtWidth(loop, platform::cpu::widestVectors()), rule, layout, format, blendParam, color,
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
