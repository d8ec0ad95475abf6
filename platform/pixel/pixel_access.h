// Reading and writing one pixel of 1, 2, 3 or 4 bytes at any address
// (through memcpy, so unaligned and aliased pixels are fine).  Pixels are
// little-endian: byte 0 holds the lowest bits.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace pixelaccess {

static_assert(std::endian::native == std::endian::little);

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

// A pixel of `Bytes` bytes (1 to 4).
template <int Bytes>
inline uint32_t LoadBytes(const uint8_t* p) {
  static_assert(Bytes >= 1 && Bytes <= 4);
  if constexpr (Bytes == 1) return p[0];
  if constexpr (Bytes == 2) return Load<uint16_t>(p);
  if constexpr (Bytes == 3) return Load<uint16_t>(p) | uint32_t{p[2]} << 16;
  if constexpr (Bytes == 4) return Load<uint32_t>(p);
}

template <int Bytes>
inline void StoreBytes(uint8_t* p, uint32_t v) {
  static_assert(Bytes >= 1 && Bytes <= 4);
  if constexpr (Bytes == 1) p[0] = static_cast<uint8_t>(v);
  if constexpr (Bytes == 2) Store<uint16_t>(p, v);
  if constexpr (Bytes == 3) {
    Store<uint16_t>(p, v);
    p[2] = static_cast<uint8_t>(v >> 16);
  }
  if constexpr (Bytes == 4) Store<uint32_t>(p, v);
}

// The same with the size known only at run time; other sizes read 0 and
// write nothing.
inline uint32_t LoadBytes(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 1:
      return LoadBytes<1>(p);
    case 2:
      return LoadBytes<2>(p);
    case 3:
      return LoadBytes<3>(p);
    case 4:
      return LoadBytes<4>(p);
    default:
      return 0;
  }
}

inline void StoreBytes(uint8_t* p, int bytes, uint32_t v) {
  switch (bytes) {
    case 1:
      return StoreBytes<1>(p, v);
    case 2:
      return StoreBytes<2>(p, v);
    case 3:
      return StoreBytes<3>(p, v);
    case 4:
      return StoreBytes<4>(p, v);
    default:
      return;
  }
}

}  // namespace pixelaccess
