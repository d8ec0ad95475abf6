// Reading and writing one pixel of 1, 2 or 4 bytes at any address (through
// memcpy, so unaligned and aliased pixels are fine).
#pragma once

#include <cstdint>
#include <cstring>

namespace pixelaccess {

template <class P>
inline uint32_t Load(const uint8_t* p) {
  P v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class P>
inline void Store(uint8_t* p, uint32_t v) {
  P out = static_cast<P>(v);
  std::memcpy(p, &out, sizeof out);
}

}  // namespace pixelaccess
