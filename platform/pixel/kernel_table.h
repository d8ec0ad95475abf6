// What every table of pixel kernels is made of.  A family (image kernels,
// flat-colour kernels, ...) is an array of rows walked in order; the first
// row whose gate admits the call decides, and yields the loops of its rule,
// one function per screen layout.  The gate tests the layout, the blend
// mode, the family's yes/no flags and the classes of the blend parameter.
// Calls come in runs with the same blend state, so each family remembers its
// last choice (LastChoice) and walks the table only when the key changes.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The first row whose gate (member `gate`) admits the key and that `also`
// accepts; null when none does.
template <class Row, size_t N, int kFlags, class Also>
constexpr const Row* FirstRow(const Row (&rows)[N], const KernelKey<kFlags>& key, Also also) {
  for (const Row& r : rows) {
    if (key.PassesThrough(r.gate) && also(r)) return &r;
  }
  return nullptr;
}

template <class Row, size_t N, int kFlags>
constexpr const Row* FirstRow(const Row (&rows)[N], const KernelKey<kFlags>& key) {
  return FirstRow(rows, key, [](const Row&) { return true; });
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

// The one small cache of every family: the last choice and the key it was
// made for, the raw inputs of a call (a family keeps one cache per vector
// width).  A call asks for the kept choice and, when there is none for its
// key, makes one in place out of line, so that the kept choice's path is a
// comparison and nothing else.
template <class Key, class Choice>
class LastChoice {
 public:
  // The choice kept for `key`, or null.
  const Choice* Kept(const Key& key) const {
    if (valid_ && key_ == key) [[likely]]
      return &choice_;
    return nullptr;
  }

  // The choice to make anew for `key`, kept from now on.
  Choice* Remake(const Key& key) {
    key_ = key;
    valid_ = true;
    return &choice_;
  }

 private:
  bool valid_ = false;
  Key key_{};
  Choice choice_{};
};

}  // namespace kerneltable
