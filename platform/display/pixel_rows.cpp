// Row fills: stores only, the pixel in every lane of the widest vectors in
// use (3-byte pixels through a 24-byte pattern of words).  Plain row copies:
// short rows in vector blocks, the last block ending at the row's end, long
// ones by the library.  Keyed row copies: in vector blocks of the widest
// width in use (with store masks on 64-byte vectors), 3-byte pixels one by
// one.  Copies for a display: whole vectors streamed past the caches.  The
// vector loops are those of each width (pixel_rows_units.h).
#include "platform/display/pixel_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/display/pixel_rows_units.h"
#include "platform/pixel/pixel_access.h"
#include "platform/pixel/wide_for.h"

namespace platform::pixelrows {

namespace {

void copyKeyed24(uint8_t* to, const uint8_t* from, int count, uint32_t key) {
  for (int i = 0; i < count; ++i, from += 3, to += 3) {
    if (pixelaccess::LoadBytes<3>(from) != (key & 0xFFFFFFu)) std::memcpy(to, from, 3);
  }
}

// One short row of `n` bytes (below 16): blocks of a fixed size, the last
// one ending at the row's end (it may write bytes of the block before it
// again).
inline void copyShortRow(uint8_t* to, const uint8_t* from, size_t n) {
  if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// One row of `n` bytes of 3-byte pixels: a pattern of 24 bytes (eight
// pixels) a word at a time, the rest from its start.
void fillRow24(uint8_t* to, size_t n, uint32_t value) {
  uint8_t pattern[24];
  for (int i = 0; i < 24; ++i) pattern[i] = static_cast<uint8_t>(value >> (8 * (i % 3)));
  size_t at = 0;
  for (; at + 24 <= n; at += 24) std::memcpy(to + at, pattern, 24);
  std::memcpy(to + at, pattern, n - at);
}

// Rows up to this long are copied inline; longer ones by the library.
constexpr size_t kShortRowBytes = 256;

}  // namespace

void copyKeyedRowsWith(VectorWidth width, uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch,
                       int count, int rows, int bytes, uint32_t key) {
  if (count <= 0 || rows <= 0) return;
  switch (bytes) {
    case 1:
      return PIXEL_WIDE_FOR(width, CopyKeyedRows<1>)(to, toPitch, from, fromPitch, count, rows, key);
    case 2:
      return PIXEL_WIDE_FOR(width, CopyKeyedRows<2>)(to, toPitch, from, fromPitch, count, rows, key);
    case 3:
      for (int y = 0; y < rows; ++y) copyKeyed24(to + y * toPitch, from + y * fromPitch, count, key);
      return;
    default:
      return PIXEL_WIDE_FOR(width, CopyKeyedRows<4>)(to, toPitch, from, fromPitch, count, rows, key);
  }
}

void copyKeyedWith(VectorWidth width, uint8_t* to, const uint8_t* from, int count, int bytes, uint32_t key) {
  copyKeyedRowsWith(width, to, 0, from, 0, count, 1, bytes, key);
}

namespace {

// copyRowsWith for every case but separate short rows of 16 bytes or more.
[[gnu::noinline]] void CopyOtherRows(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch,
                                     size_t rowBytes, int rows) {
  if (rows <= 0 || rowBytes == 0) return;
  if (static_cast<size_t>(toPitch) == rowBytes && static_cast<size_t>(fromPitch) == rowBytes) {
    std::memcpy(to, from, rowBytes * static_cast<size_t>(rows));
    return;
  }
  if (rowBytes > kShortRowBytes) {
    for (int y = 0; y < rows; ++y) std::memcpy(to + y * toPitch, from + y * fromPitch, rowBytes);
    return;
  }
  for (int y = 0; y < rows; ++y) copyShortRow(to + y * toPitch, from + y * fromPitch, rowBytes);
}

}  // namespace

void copyRowsWith(VectorWidth width, uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch,
                  size_t rowBytes, int rows) {
  // A small sprite's rows are tested first and go straight on to their
  // loop, which takes them in registers.
  const bool oneRun = static_cast<size_t>(toPitch) == rowBytes && static_cast<size_t>(fromPitch) == rowBytes;
  if (rows > 0 && rowBytes >= 16 && rowBytes <= kShortRowBytes && !oneRun) {
    return PIXEL_WIDE_FOR(width, CopyShortRows)(to, toPitch, from, fromPitch, rowBytes, rows);
  }
  CopyOtherRows(to, toPitch, from, fromPitch, rowBytes, rows);
}

void streamRowsWith(VectorWidth width, uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch,
                    size_t rowBytes, int rows) {
  if (rows <= 0 || rowBytes == 0) return;
  PIXEL_WIDE_FOR(width, StreamRows)({to, toPitch, from, fromPitch, 0, rows}, rowBytes);
}

void fillRowsWith(VectorWidth width, uint8_t* to, ptrdiff_t pitch, int count, int rows, int bytes, uint32_t value) {
  if (count <= 0 || rows <= 0) return;
  size_t n = static_cast<size_t>(count) * static_cast<size_t>(bytes);
  // Rows that follow each other without a gap are one run.
  if (rows > 1 && pitch > 0 && static_cast<size_t>(pitch) == n) {
    n *= static_cast<size_t>(rows);
    rows = 1;
  }
  switch (bytes) {
    case 1:
      return PIXEL_WIDE_FOR(width, FillRows<1>)(to, pitch, n, rows, value);
    case 2:
      return PIXEL_WIDE_FOR(width, FillRows<2>)(to, pitch, n, rows, value);
    case 3:
      for (int y = 0; y < rows; ++y) fillRow24(to + y * pitch, n, value);
      return;
    default:
      return PIXEL_WIDE_FOR(width, FillRows<4>)(to, pitch, n, rows, value);
  }
}

void fillRow(uint8_t* to, int count, int bytes, uint32_t value) {
  fillRowsWith(cpu::widestVectors(), to, 0, count, 1, bytes, value);
}

void copyKeyed(uint8_t* to, const uint8_t* from, int count, int bytes, uint32_t key) {
  copyKeyedWith(cpu::widestVectors(), to, from, count, bytes, key);
}

}  // namespace platform::pixelrows
