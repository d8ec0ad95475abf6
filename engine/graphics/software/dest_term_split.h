// The table rule's destination term of a pixel in fewer steps, from tables
// made of the destination's row: on 5:6:5 and 5:5:5 pixels two lookups
// instead of three, one for the bits above blue (red and green, 2048 values)
// and one for blue (32 values); on 8:8:8 pixels the three lookups with each
// channel's entries already in their place.  Each part packs its channels'
// row entries as the rule packs them, into fields of their own, so the parts
// OR to the rule's whole term whatever the row holds.  The tables are known
// by the row's entries, not its address.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/pixel/pixel_layout.h"
#include "platform/pixel/pixel_rules.h"

// The layouts the tables are made for.
template <class L>
constexpr bool kHasDestTermSplit =
    std::is_same_v<L, Rgb565Layout> || std::is_same_v<L, Rgb555Layout> || std::is_same_v<L, Rgb888Layout>;

template <class L>
class DestTermSplit {
  static constexpr bool kWide = std::is_same_v<L, Rgb888Layout>;
  static_assert(kHasDestTermSplit<L>);
  static_assert(L::blue.shift == 0 && (kWide || (L::blue.width == 5 && L::green.shift == 5)));
  using Entry = std::conditional_t<kWide, uint32_t, uint16_t>;

 public:
  using Pixel = typename L::Pixel;
  // The entries of a row that the layout's channel values reach.
  static constexpr size_t kRowEntries = kWide ? 256 : 64;

  // Whether the tables are made, of a row with `row`'s entries.
  bool Serves(MulRow row) const { return made_ && std::memcmp(row_.data(), row, sizeof row_) == 0; }

  // Makes the tables of `row`.  Out of line: a loop that inlines everything
  // it calls keeps it out of its own body.
  [[gnu::noinline]] void Make(MulRow row) {
    std::memcpy(row_.data(), row, sizeof row_);
    if constexpr (kWide) {
      for (uint32_t v = 0; v < kRowEntries; ++v) {
        upper_[v] = Part(RowEntry(v), 0, 0);
        green_[v] = Part(0, RowEntry(v), 0);
        blue_[v] = Part(0, 0, RowEntry(v));
      }
    } else {
      constexpr uint32_t kGreens = 1u << L::green.width;
      std::array<Entry, kGreens> green{};
      for (uint32_t g = 0; g < kGreens; ++g) green[g] = Part(0, RowEntry(g), 0);
      for (uint32_t h = 0; h < upper_.size() / kGreens; ++h) {
        const Entry red = Part(RowEntry(pixelrule::Index(L::red, h << (5 + L::green.width))), 0, 0);
        for (uint32_t g = 0; g < kGreens; ++g) upper_[h * kGreens + g] = static_cast<Entry>(red | green[g]);
      }
      for (uint32_t b = 0; b < blue_.size(); ++b) blue_[b] = Part(0, 0, RowEntry(b));
    }
    made_ = true;
  }

  // The rule's destination term of pixel d (its low 16 bits on 16-bit
  // pixels), once made.
  uint32_t Term(Pixel d) const {
    if constexpr (kWide) {
      return upper_[(d >> 16) & 0xFF] | green_[(d >> 8) & 0xFF] | blue_[d & 0xFF];
    } else {
      return upper_[d >> 5] | blue_[d & 0x1F];
    }
  }

 private:
  uint32_t RowEntry(uint32_t index) const { return static_cast<uint32_t>(row_[index]); }
  static Entry Part(uint32_t r, uint32_t g, uint32_t b) { return static_cast<Entry>(pixelrule::Pack(L{}, r, g, b)); }

  std::array<int32_t, kRowEntries> row_{};
  bool made_ = false;
  // By the bits above blue: red's and green's part on 16-bit pixels, red's
  // alone on 8:8:8 ones.
  std::array<Entry, kWide ? 256 : 2048> upper_{};
  std::array<Entry, kWide ? 256 : 0> green_{};
  std::array<Entry, kWide ? 256 : 32> blue_{};
};
