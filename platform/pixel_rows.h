// Row operations on raw pixels for the layer's surface fills and copies: a
// row filled with one pixel value, and a row copied with a source colour key
// (pixels equal to the key are left alone).
#pragma once

#include <cstdint>

#include "platform/cpu_vectors.h"

namespace platform::pixelrows {

// Writes `value` (its low `bytes` bytes, 1 to 4, little-endian) to `count`
// pixels from `to` on, with whole-word stores.
void fillRow(uint8_t* to, int count, int bytes, uint32_t value);

// Copies `count` pixels of `bytes` bytes (1 to 4) from `from` to `to`, except
// those whose value equals `key`.  The rows must not overlap.  Uses the
// widest vectors of cpu::widestVectors.
void copyKeyed(uint8_t* to, const uint8_t* from, int count, int bytes, uint32_t key);

// The vector widths the copy can use, for tests of each.
using cpu::processorHas;
using cpu::VectorWidth;
// The same copy with the given width (which the processor must have).
void copyKeyedWith(VectorWidth width, uint8_t* to, const uint8_t* from, int count, int bytes, uint32_t key);

}  // namespace platform::pixelrows
