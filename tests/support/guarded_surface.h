// A surface's pixels moved into a block with guard rows of a known pattern
// above and below them, so that a draw writing past the surface's top or
// bottom edge (or past the right edge of its first or last row) changes a
// guard byte; under the sanitizer a write past the guards faults as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/surface.h"

namespace testsupport {

class GuardedSurface {
 public:
  static constexpr int kGuardRows = 2;
  static constexpr uint8_t kPattern = 0xA5;

  // False from Made() when the surface would not move (it is locked).
  explicit GuardedSurface(platform::Surface* s)
      : guard_(static_cast<size_t>(s->pitch()) * kGuardRows),
        pixels_(static_cast<size_t>(s->pitch()) * static_cast<size_t>(s->height())) {
    // The pixels start on a cache line, as a surface's own do.
    const size_t size = guard_ + pixels_ + guard_ + kAlignment;
    block_.reset(new uint8_t[size], std::default_delete<uint8_t[]>());
    const auto base = reinterpret_cast<uintptr_t>(block_.get());
    const size_t first = (kAlignment - (base + guard_) % kAlignment) % kAlignment + guard_;
    for (size_t i = 0; i < size; ++i) block_.get()[i] = kPattern;
    above_ = block_.get() + first - guard_;
    made_ = s->moveInto(std::shared_ptr<uint8_t>(block_, block_.get() + first), pixels_);
  }
  GuardedSurface(const GuardedSurface&) = delete;
  GuardedSurface& operator=(const GuardedSurface&) = delete;

  bool Made() const { return made_; }

  // Whether every guard byte still holds the pattern.
  bool Intact() const {
    const uint8_t* below = above_ + guard_ + pixels_;
    for (size_t i = 0; i < guard_; ++i) {
      if (above_[i] != kPattern || below[i] != kPattern) return false;
    }
    return true;
  }

 private:
  static constexpr size_t kAlignment = 64;
  size_t guard_;
  size_t pixels_;
  std::shared_ptr<uint8_t> block_;  // kept alive by the surface too
  uint8_t* above_ = nullptr;
  bool made_ = false;
};

}  // namespace testsupport
