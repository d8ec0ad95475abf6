// A 256-entry palette object for 8-bit surfaces, reference-counted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

class Palette {
 public:
  // Fault: "palette.create".  Null when refused; else a count of 1.
  static Palette* create(const PaletteEntry* entries256);

  int addRef();
  int release();  // destroyed at 0; returns the count left

  // Sets or reads `count` entries from `start`; false for a range outside 0..255.
  bool setEntries(int start, int count, const PaletteEntry* entries);
  bool getEntries(int start, int count, PaletteEntry* out) const;
  const PaletteEntry& entry(int index) const { return entries_[static_cast<std::size_t>(index & 0xFF)]; }

 private:
  Palette() = default;
  ~Palette() = default;
  int refs_ = 1;
  std::array<PaletteEntry, 256> entries_{};
};

}  // namespace platform
