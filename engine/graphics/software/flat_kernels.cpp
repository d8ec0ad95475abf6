// The flat-colour kernels: the table of entries that picks a rule for a call
// (by rule set, layout, blend mode, sixteen-level flag and the class of the
// blend parameter), the per-call source terms, and one span loop per layout
// and rule.  The sixteen-level and halved rules of the 16-bit layouts write
// two pixels a step where the row allows; a pair gives what two single
// pixels give.
#include "engine/graphics/software/flat_kernels.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/draw_screen_state.h"
#include "engine/graphics/pixel/pixel_access.h"

namespace {

using pixelaccess::Load;
using pixelaccess::Store;

// ---------------------------------------------------------------------------
// Span loops.

template <class L, FlatRule R>
inline uint32_t Value(const L& lay, const FlatBlend& b, uint32_t d) {
  using namespace pixelrule;
  if constexpr (R == FlatRule::Copy) {
    return b.color;
  } else if constexpr (R == FlatRule::TableAlpha) {
    // The colour's products were taken once; the channel sums carry nothing.
    return TableChannels(lay, d, b.rowQ, b.rowQ, b.rowQ) + b.source;
  } else if constexpr (R == FlatRule::SixteenAlpha) {
    return b.source + ShiftSum(d, b.rest);
  } else if constexpr (R == FlatRule::ExactAlpha) {
    return ExactAlpha(lay, b.color, d, b.p);
  } else if constexpr (R == FlatRule::AddTable || R == FlatRule::AddSixteen) {
    return SatAdd(lay, d, b.source);
  } else if constexpr (R == FlatRule::AddSixteenOwnLow) {
    return SatAdd(lay, d, b.source, false);
  } else if constexpr (R == FlatRule::SubTable || R == FlatRule::SubSixteen) {
    return SatSub(lay, d, b.source);
  } else if constexpr (R == FlatRule::HalvedAdd) {
    return HalfAdd(lay, d, b.source);
  } else if constexpr (R == FlatRule::HalvedSub) {
    return HalfSub(lay, d, b.source);
  } else if constexpr (R == FlatRule::ExactAdd) {
    return ExactAdd(lay, b.color, d, b.p);
  } else if constexpr (R == FlatRule::ExactSub) {
    return ExactSub(lay, b.color, d, b.p);
  } else {
    static_assert(R == FlatRule::Mul);
    return Mul(lay, b.color, d);
  }
}

// The pair forms: every constant and the colour's term in both halves.
template <class L, FlatRule R>
inline uint32_t PairValue(const FlatBlend& b, uint32_t d) {
  uint32_t s = Doubled(b.source);
  if constexpr (R == FlatRule::SixteenAlpha) {
    ShiftSumMasks rest{};
    for (int j = 0; j < 5; ++j) rest.m[j] = Doubled(b.rest.m[j]);
    return s + pixelrule::ShiftSum(d, rest);
  } else {
    uint32_t m1 = Doubled(L::sumMask[1]), top = Doubled(L::halfTop);
    if constexpr (R == FlatRule::HalvedAdd) {
      uint32_t h = ((s >> 1) & m1) + ((d >> 1) & m1);
      uint32_t o = h & top;
      return (L::HalfFill(o) << 1) | ((d | s) & Doubled(L::bottomBits)) | ((h & 0x7FFF7FFFu) << 1);
    } else {
      static_assert(R == FlatRule::HalvedSub);
      uint32_t h = ((d >> 1) | top) - ((s >> 1) & m1);
      return (L::HalfFill(h & top) << 1) & (h << 1);
    }
  }
}

template <class L>
inline const L& LayoutOf(const FlatBlend& b) {
  if constexpr (std::is_same_v<L, Generic16Layout>) {
    return b.generic;
  } else {
    static constexpr L kLayout{};
    return kLayout;
  }
}

template <class L, FlatRule R>
void Span(const FlatBlend& b, uint8_t* dest, const uint8_t* read, int count) {
  using P = typename L::Pixel;
  const L& lay = LayoutOf<L>(b);
  for (int i = 0; i < count; ++i) {
    size_t o = static_cast<size_t>(i) * sizeof(P);
    Store<P>(dest + o, Value<L, R>(lay, b, R == FlatRule::Copy ? 0 : Load<P>(read + o)));
  }
}

template <class L, FlatRule R>
void PairSpan(const FlatBlend& b, uint8_t* dest, const uint8_t* read, int count) {
  const L lay{};
  int i = 0;
  if ((reinterpret_cast<uintptr_t>(dest) & 3u) != 0) {
    Store<uint16_t>(dest, Value<L, R>(lay, b, Load<uint16_t>(read)));
    i = 1;
  }
  for (; i + 1 < count; i += 2) {
    size_t o = static_cast<size_t>(i) * 2;
    Store<uint32_t>(dest + o, PairValue<L, R>(b, Load<uint32_t>(read + o)));
  }
  if (i < count) {
    size_t o = static_cast<size_t>(i) * 2;
    Store<uint16_t>(dest + o, Value<L, R>(lay, b, Load<uint16_t>(read + o)));
  }
}

void IndexSpan(const FlatBlend& b, uint8_t* dest, const uint8_t*, int count) {
  std::memset(dest, static_cast<int>(b.color & 0xFF), static_cast<size_t>(count));
}

template <class L>
FlatSpanFn SpanFor(FlatRule r) {
  constexpr bool kPairs = L::kBytes == 2 && !std::is_same_v<L, Generic16Layout>;
  switch (r) {
    case FlatRule::Copy:
      return Span<L, FlatRule::Copy>;
    case FlatRule::TableAlpha:
      return Span<L, FlatRule::TableAlpha>;
    case FlatRule::ExactAlpha:
      return Span<L, FlatRule::ExactAlpha>;
    case FlatRule::AddTable:
      return Span<L, FlatRule::AddTable>;
    case FlatRule::SubTable:
      return Span<L, FlatRule::SubTable>;
    case FlatRule::ExactAdd:
      return Span<L, FlatRule::ExactAdd>;
    case FlatRule::ExactSub:
      return Span<L, FlatRule::ExactSub>;
    case FlatRule::Mul:
      return Span<L, FlatRule::Mul>;
    default:
      break;
  }
  if constexpr (!std::is_same_v<L, Generic16Layout>) {
    switch (r) {
      case FlatRule::SixteenAlpha:
        if constexpr (kPairs) return PairSpan<L, FlatRule::SixteenAlpha>;
        return Span<L, FlatRule::SixteenAlpha>;
      case FlatRule::AddSixteen:
        return Span<L, FlatRule::AddSixteen>;
      case FlatRule::AddSixteenOwnLow:
        return Span<L, FlatRule::AddSixteenOwnLow>;
      case FlatRule::SubSixteen:
        return Span<L, FlatRule::SubSixteen>;
      default:
        break;
    }
    if constexpr (kPairs) {
      if (r == FlatRule::HalvedAdd) return PairSpan<L, FlatRule::HalvedAdd>;
      if (r == FlatRule::HalvedSub) return PairSpan<L, FlatRule::HalvedSub>;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Choice.

enum Tri : uint8_t { Any, Yes, No };

enum SetBit : uint8_t { kCircle = 1, kShapes = 2, kSingle = 4, kAllSets = 7 };

using namespace layoutbit;
constexpr uint8_t kColor = kFixed | kGen;

enum ParamBit : uint8_t { kPAny = 0, kPZero = 1, kPLow = 2, kPFull = 4 };

struct Entry {
  uint8_t sets;
  uint8_t layouts;
  int mode;  // -1: every mode
  Tri fast;
  uint8_t params;
  FlatRule rule;
};

constexpr Entry kEntries[] = {
    {kAllSets, k8, -1, Any, kPAny, FlatRule::Index},
    {kAllSets, kColor, BlendNone, Any, kPAny, FlatRule::Copy},

    {kAllSets, kColor, BlendAlpha, Any, kPFull, FlatRule::Copy},
    {kAllSets, kColor, BlendAlpha, No, kPZero, FlatRule::Nothing},
    {kAllSets, kColor, BlendAlpha, Yes, kPLow, FlatRule::Nothing},
    {kSingle, kColor, BlendAlpha, Any, kPAny, FlatRule::ExactAlpha},
    {kCircle | kShapes, kFixed, BlendAlpha, Yes, kPAny, FlatRule::SixteenAlpha},
    {kCircle | kShapes, kFixed, BlendAlpha, No, kPAny, FlatRule::TableAlpha},
    {kCircle, kGen, BlendAlpha, Any, kPAny, FlatRule::TableAlpha},
    {kShapes, kGen, BlendAlpha, Any, kPAny, FlatRule::ExactAlpha},

    {kAllSets, kColor, BlendAdd, No, kPZero, FlatRule::Nothing},
    {kAllSets, kColor, BlendAdd, Yes, kPLow, FlatRule::Nothing},
    {kSingle, kColor, BlendAdd, Any, kPAny, FlatRule::ExactAdd},
    {kCircle, kFixed, BlendAdd, Yes, kPAny, FlatRule::AddSixteenOwnLow},
    {kCircle, kColor, BlendAdd, Any, kPAny, FlatRule::AddTable},
    {kShapes, kGen, BlendAdd, Any, kPAny, FlatRule::ExactAdd},
    {kShapes, k888, BlendAdd, Yes, kPAny, FlatRule::AddSixteen},
    {kShapes, k565 | k555, BlendAdd, Yes, kPAny, FlatRule::HalvedAdd},
    {kShapes, kFixed, BlendAdd, No, kPAny, FlatRule::AddTable},

    {kAllSets, kColor, BlendSub, No, kPZero, FlatRule::Nothing},
    {kAllSets, kColor, BlendSub, Yes, kPLow, FlatRule::Nothing},
    {kSingle, kColor, BlendSub, Any, kPAny, FlatRule::ExactSub},
    {kCircle, kFixed, BlendSub, Yes, kPAny, FlatRule::SubSixteen},
    {kCircle, kColor, BlendSub, Any, kPAny, FlatRule::SubTable},
    {kShapes, kGen, BlendSub, Any, kPAny, FlatRule::ExactSub},
    {kShapes, k888, BlendSub, Yes, kPAny, FlatRule::SubSixteen},
    {kShapes, k565 | k555, BlendSub, Yes, kPAny, FlatRule::HalvedSub},
    {kShapes, kFixed, BlendSub, No, kPAny, FlatRule::SubTable},

    {kAllSets, kColor, BlendMul, Any, kPAny, FlatRule::Mul},
};

uint8_t SetBitOf(FlatRuleSet set) {
  switch (set) {
    case FlatRuleSet::Circle:
      return kCircle;
    case FlatRuleSet::Shapes:
      return kShapes;
    default:
      return kSingle;
  }
}

FlatRule FindRule(FlatRuleSet set, ScreenLayout layout, int mode, int p, bool fast) {
  uint8_t setBit = SetBitOf(set), layoutBit = LayoutBitOf(layout);
  uint8_t params = static_cast<uint8_t>((p == 0 ? kPZero : 0) | (p <= 14 ? kPLow : 0) | (p == 255 ? kPFull : 0));
  for (const Entry& e : kEntries) {
    if ((e.sets & setBit) == 0 || (e.layouts & layoutBit) == 0) continue;
    if (e.mode != -1 && e.mode != mode) continue;
    if (e.fast != Any && (e.fast == Yes) != fast) continue;
    if ((params & e.params) != e.params) continue;
    return e.rule;
  }
  return FlatRule::Nothing;
}

template <class L>
void PrepareSource(const L& lay, FlatBlend* b, const int32_t* table) {
  MulRow rowP = table + b->p * 256;
  switch (b->rule) {
    case FlatRule::TableAlpha:
    case FlatRule::AddTable:
    case FlatRule::SubTable:
      b->source = pixelrule::TableChannels(lay, b->color, rowP, rowP, rowP);
      break;
    case FlatRule::SixteenAlpha: {
      int k = static_cast<int>(((b->p + 1) & 0x1F0) >> 4);
      b->source = pixelrule::ShiftSum(b->color, MakeShiftSumMasks(lay, k));
      b->rest = MakeShiftSumMasks(lay, 16 - k);
      break;
    }
    case FlatRule::AddSixteen:
    case FlatRule::AddSixteenOwnLow:
    case FlatRule::SubSixteen:
    case FlatRule::HalvedAdd:
    case FlatRule::HalvedSub:
      b->source = pixelrule::ShiftSum(b->color, MakeShiftSumMasks(lay, static_cast<int>((b->p + 1) >> 4)));
      break;
    default:
      break;
  }
}

}  // namespace

FlatBlend ChooseFlatBlend(FlatRuleSet set, ScreenLayout layout, const PixelFormat& format, int blendMode,
                          int blendParam, int fastBlend, uint32_t color, const int32_t* multiplyTable) {
  FlatBlend b{};
  b.color = color;
  b.p = static_cast<uint32_t>(std::clamp(blendParam, 0, 255));
  b.rowQ = multiplyTable + (255 - b.p) * 256;
  b.rule = FindRule(set, layout, blendMode, static_cast<int>(b.p), fastBlend != 0);
  switch (layout) {
    case ScreenLayout::Index8:
      b.span = b.rule == FlatRule::Index ? IndexSpan : nullptr;
      break;
    case ScreenLayout::Rgb565:
      PrepareSource(Rgb565Layout{}, &b, multiplyTable);
      b.span = SpanFor<Rgb565Layout>(b.rule);
      break;
    case ScreenLayout::Rgb555:
      PrepareSource(Rgb555Layout{}, &b, multiplyTable);
      b.span = SpanFor<Rgb555Layout>(b.rule);
      break;
    case ScreenLayout::Generic16:
      b.generic = MakeGeneric16Layout(format);
      PrepareSource(b.generic, &b, multiplyTable);
      b.span = SpanFor<Generic16Layout>(b.rule);
      break;
    case ScreenLayout::Rgb888:
      PrepareSource(Rgb888Layout{}, &b, multiplyTable);
      b.span = SpanFor<Rgb888Layout>(b.rule);
      break;
    default:
      b.rule = FlatRule::Nothing;
      break;
  }
  if (b.span == nullptr) b.rule = FlatRule::Nothing;
  return b;
}
