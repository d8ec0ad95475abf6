// Row operations on raw pixels for the layer's surface fills and copies: a
// row filled with one pixel value, rows copied as they stand, and rows
// copied with a source colour key (pixels equal to the key are left alone).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu_vectors.h"

namespace platform::pixelrows {

// Writes `value` (its low `bytes` bytes, 1 to 4, little-endian) to `count`
// pixels from `to` on; it only stores, never reads the row.
void fillRow(uint8_t* to, int count, int bytes, uint32_t value);

// Copies `count` pixels of `bytes` bytes (1 to 4) from `from` to `to`, except
// those whose value equals `key`.  The rows must not overlap.  Uses the
// widest vectors of cpu::widestVectors.
void copyKeyed(uint8_t* to, const uint8_t* from, int count, int bytes, uint32_t key);

// The vector widths the fills and copies can use: the calls without a width
// take the widest the processor has; tests run each width through these.
using cpu::processorHas;
using cpu::VectorWidth;
// The fills and copies below with the given width (which the processor must have).
void copyKeyedWith(VectorWidth width, uint8_t* to, const uint8_t* from, int count, int bytes, uint32_t key);
void copyRowsWith(VectorWidth width, uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch,
                  size_t rowBytes, int rows);
void copyKeyedRowsWith(VectorWidth width, uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch,
                       int count, int rows, int bytes, uint32_t key);
void fillRowsWith(VectorWidth width, uint8_t* to, ptrdiff_t pitch, int count, int rows, int bytes, uint32_t value);
void streamRowsWith(VectorWidth width, uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch,
                    size_t rowBytes, int rows);

// fillRow on `rows` rows of `count` pixels, `pitch` bytes apart.
inline void fillRows(uint8_t* to, ptrdiff_t pitch, int count, int rows, int bytes, uint32_t value) {
  fillRowsWith(cpu::widestVectors(), to, pitch, count, rows, bytes, value);
}

// Copies `rows` rows of `rowBytes` bytes, `fromPitch` bytes apart in the
// source and `toPitch` apart in the destination; source and destination
// must not overlap.  Short rows (small sprites) are copied with inline
// stores instead of a library call per row.  (Inline: a small sprite's copy
// is short enough that one more call shows.)
inline void copyRows(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch, size_t rowBytes,
                     int rows) {
  copyRowsWith(cpu::widestVectors(), to, toPitch, from, fromPitch, rowBytes, rows);
}

// Whether a copy of `rows` rows of `rowBytes` bytes into memory that a
// display reads stores past the caches: 64 KiB and more.
constexpr size_t kStreamedBytes = size_t{64} << 10;
inline bool streamedForDisplay(size_t rowBytes, int rows) {
  return rows > 0 && rowBytes * static_cast<size_t>(rows) >= kStreamedBytes;
}

// copyRows into memory that the program does not read next (a display
// reads it): a large copy stores past the caches, which spares reading the
// destination into them first and keeps the program's own pixels there.
inline void copyRowsForDisplay(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch,
                               size_t rowBytes, int rows) {
  if (streamedForDisplay(rowBytes, rows)) {
    streamRowsWith(cpu::widestVectors(), to, toPitch, from, fromPitch, rowBytes, rows);
  } else {
    copyRows(to, toPitch, from, fromPitch, rowBytes, rows);
  }
}

// copyKeyed on `rows` rows of `count` pixels (pitches as for copyRows), the
// pixel size and the vector width chosen once for all rows.
inline void copyKeyedRows(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch, int count, int rows,
                          int bytes, uint32_t key) {
  copyKeyedRowsWith(cpu::widestVectors(), to, toPitch, from, fromPitch, count, rows, bytes, key);
}

}  // namespace platform::pixelrows
