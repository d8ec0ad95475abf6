// What every table of pixel kernels is made of.  A family (image kernels,
// flat-colour kernels, ...) is an array of rows walked in order; the first
// row whose gate admits the call decides, and yields the loops of its rule,
// one function per screen layout.  The gate tests the layout, the blend
// mode, the family's yes/no flags and the classes of the blend parameter.
// Calls come in runs with the same blend state, or take turns between a few,
// so each family keeps the choices it made for its last few keys
// (LastChoice) and walks the table only for a key it does not keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "platform/cpu_vectors.h"
#include "platform/pixel/pixel_layout.h"

namespace kerneltable {

// A flag a row asks to be set (Yes), clear (No) or does not test (Any).
enum Tri : uint8_t { Any, Yes, No };

constexpr bool Admits(Tri want, bool have) { return want == Any || (want == Yes) == have; }

// Classes of the blend parameter p (0..255); several can hold at once.
enum ParamClass : uint8_t {
  kPAny = 0,
  kPZero = 1,       // p = 0
  kPLow = 2,        // p <= 14: nothing at sixteen levels
  kPFull = 4,       // p = 255
  kPHalfLevel = 8,  // sixteen-level weight 8
  kPHalf = 16,      // p = 128
};

constexpr uint8_t ParamClassesOf(int p) {
  uint8_t c = 0;
  if (p == 0) c |= kPZero;
  if (p <= 14) c |= kPLow;
  if (p == 255) c |= kPFull;
  if (((p + 1) & 0x1F0) == 128) c |= kPHalfLevel;
  if (p == 128) c |= kPHalf;
  return c;
}

constexpr int kAnyMode = -1;

// The leading columns of a row: the layouts it serves (layoutbit), its blend
// mode (kAnyMode: every mode), the family's kFlags yes/no flags and the
// classes of p that must all hold.
template <int kFlags>
struct KernelGate {
  uint8_t layouts;
  int mode;
  Tri flags[kFlags];
  uint8_t params;
};

// What a call brings to the gates.
template <int kFlags>
struct KernelKey {
  uint8_t layout;  // the layout's bit
  int mode;
  bool flags[kFlags];
  uint8_t params;

  constexpr bool operator==(const KernelKey&) const = default;

  constexpr bool PassesThrough(const KernelGate<kFlags>& g) const {
    if ((g.layouts & layout) == 0 || (g.mode != kAnyMode && g.mode != mode)) return false;
    for (int i = 0; i < kFlags; ++i) {
      if (!Admits(g.flags[i], flags[i])) return false;
    }
    return (params & g.params) == g.params;
  }
};

// The first row of `rows` (an array of rows) whose gate (member `gate`)
// admits the key and that `also` accepts; null when none does.
template <class Rows, int kFlags, class Also>
constexpr auto FirstRow(const Rows& rows, const KernelKey<kFlags>& key, Also also) -> decltype(&*std::begin(rows)) {
  for (const auto& r : rows) {
    if (key.PassesThrough(r.gate) && also(r)) return &r;
  }
  return nullptr;
}

template <class Rows, int kFlags>
constexpr auto FirstRow(const Rows& rows, const KernelKey<kFlags>& key) -> decltype(&*std::begin(rows)) {
  return FirstRow(rows, key, [](const auto&) { return true; });
}

// What a row decides for the calls its gate admits.
enum class Outcome : uint8_t {
  Draw,       // with the row's loops
  Nothing,    // draws nothing
  PlainCopy,  // the caller copies the texels plainly instead
  AsNone,     // as the BlendNone rows with the same flags
};

// A rule's loops on one layout, the same shape in every family: what the
// rule prepares for a call, its one-pixel-at-a-time form and its fastest form
// for each vector width (16, 32, 64 bytes).  Entry is the family's set of
// entry points (unkeyed and keyed loops, a span and a block of rows, ...).
template <class Prepare, class Entry>
struct RuleLoops {
  static constexpr int kWidths = 3;
  Prepare prepare;
  Entry single;
  Entry byWidth[kWidths];
  bool keyed;     // the rule honours the key at all
  bool plainKey;  // a stretched draw keys it on bit 0 of its flag

  constexpr const Entry& For(platform::cpu::VectorWidth width) const { return byWidth[static_cast<int>(width)]; }
};

// A rule's loop for each layout that is drawn; empty (Loop{}) where the rule
// has no form for the layout.
template <class Loop>
struct LoopsByLayout {
  static constexpr int kSlots = kDrawnLayouts;
  Loop byLayout[kSlots];
  uint8_t layouts;  // layoutbit: the layouts given a loop

  constexpr Loop For(PixelLayout layout) const {
    int i = static_cast<int>(layout);
    return i >= 0 && i < kSlots ? byLayout[i] : Loop{};
  }
  constexpr void Put(PixelLayout layout, Loop loop) {
    byLayout[static_cast<int>(layout)] = loop;
    layouts = static_cast<uint8_t>(layouts | LayoutBitOf(layout));
  }
  // Whether every layout of `wanted` (layoutbit) has a loop.
  constexpr bool Covers(uint8_t wanted) const { return (layouts & wanted) == wanted; }
};

static_assert(static_cast<int>(platform::cpu::VectorWidth::Bytes16) == 0 &&
              static_cast<int>(platform::cpu::VectorWidth::Bytes32) == 1 &&
              static_cast<int>(platform::cpu::VectorWidth::Bytes64) == 2);

// A row of a family's table, the same shape in every family: the gate, the
// kinds of caller it serves (the family's own bits; every bit set where the
// family has one kind), what it decides, and for Draw its rule's name and
// loops by layout.
template <int kFlags, class Loops>
struct KernelRow {
  KernelGate<kFlags> gate;
  uint8_t callers;
  Outcome outcome;
  const LoopsByLayout<const Loops*>* loops;
  const char* rule;
};

constexpr uint8_t kEveryCaller = 0xFF;

// The one cache of every family: the choices made for the last few keys,
// matched on the exact key (the raw inputs of a call, the vector width among
// them), most recent first; a key kept nowhere takes the place of the least
// recent.  Calls that take turns between a few settings find their choices
// kept.  The most recent choice stays in the first slot, so that the path of
// a run of calls with one setting is a comparison and nothing else; the
// others are found, and new ones made, out of line.  (One thread draws.)
template <class Key, class Choice, int N = 8>
class LastChoice {
 public:
  static constexpr int kEntries = N;
  static_assert(N >= 1 && N <= 255);

  constexpr LastChoice() {
    for (int i = 0; i + 1 < N; ++i) order_[i] = static_cast<uint8_t>(i + 1);
  }

  // The choice kept for `key`, now the most recent, or null.
  Choice* Kept(const Key& key) {
    if (slots_[0].used && slots_[0].key == key) [[likely]]
      return &slots_[0].choice;
    return Search(key);
  }

  // The choice to make anew for `key`, kept from now on as the most recent
  // in place of the least recent one.
  Choice* Remake(const Key& key) {
    ++remakes_;
    if constexpr (N > 1) {
      // The least recent slot takes the most recent choice, which becomes
      // the second most recent.
      const int last = N - 2;
      slots_[order_[last]] = slots_[0];
      ToFront(last);
    }
    slots_[0].used = true;
    slots_[0].key = key;
    return &slots_[0].choice;
  }

  // How many choices it has made since the program started.
  uint64_t Remakes() const { return remakes_; }

  // Keeps nothing from now on.
  void Forget() {
    for (Slot& slot : slots_) slot.used = false;
  }

 private:
  struct Slot {
    bool used = false;
    Key key{};
    Choice choice{};
  };

  // The choice kept for `key` in a slot but the first, swapped into the
  // first.
  [[gnu::noinline]] Choice* Search(const Key& key) {
    for (int i = 0; i + 1 < N; ++i) {
      Slot& slot = slots_[order_[i]];
      if (slot.used && slot.key == key) {
        std::swap(slot, slots_[0]);
        ToFront(i);
        return &slots_[0].choice;
      }
    }
    return nullptr;
  }

  // The slot at place i of the order moved to its front.
  void ToFront(int i) {
    const uint8_t at = order_[i];
    for (; i > 0; --i) order_[i] = order_[i - 1];
    order_[0] = at;
  }

  Slot slots_[N];                              // the most recent choice first
  uint8_t order_[N - 1 > 0 ? N - 1 : 1] = {};  // slots 1 to N - 1 by recency, most recent first
  uint64_t remakes_ = 0;
};

}  // namespace kerneltable
