// Row operations on raw pixels for the layer's surface copies: a row copied
// with a source colour key (pixels equal to the key are left alone).
#pragma once

#include <cstdint>

namespace platform::pixelrows {

// Copies `count` pixels of `bytes` bytes (1 to 4) from `from` to `to`, except
// those whose value equals `key`.  The rows must not overlap.
void copyKeyed(uint8_t* to, const uint8_t* from, int count, int bytes, uint32_t key);
// The same without 32-byte vectors, as processors without them run it.
void copyKeyedNarrow(uint8_t* to, const uint8_t* from, int count, int bytes, uint32_t key);

}  // namespace platform::pixelrows
