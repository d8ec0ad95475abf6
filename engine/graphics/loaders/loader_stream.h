// What every picture loader shares: checked reads through a stream function
// set (a read succeeds only when it delivers every byte asked), the size of
// the stream, little-endian fields (little_endian.h), and the limits a
// picture must keep.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/base/little_endian.h"
#include "engine/base/stream.h"

// Pictures are 1 to 16384 pixels wide and high, and hold at most 2^26
// pixels (8192 x 8192): a header cannot make a small file cost more time
// and memory than a real picture of that size.
constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;

inline bool IsPictureSideAllowed(int64_t side) { return side >= 1 && side <= kMaxPictureSide; }
// True, with a log line, for a picture of more than kMaxPicturePixels.
// Asked before any pixel memory is taken.
bool ExceedsPixelLimit(int64_t width, int64_t height);
inline bool IsPictureSizeAllowed(int64_t width, int64_t height) {
  return IsPictureSideAllowed(width) && IsPictureSideAllowed(height) && !ExceedsPixelLimit(width, height);
}

bool ReadExact(const StreamFunctionSet* set, void* buffer, size_t bytes);
// Moves to an offset from the start; false outside the stream's int range.
bool SeekTo(const StreamFunctionSet* set, int64_t offset);
int64_t StreamTell(const StreamFunctionSet* set);
// The stream's size in bytes (the position is kept), or -1.
int64_t StreamSize(const StreamFunctionSet* set);
// The bytes from the position to the end, or -1.
int64_t StreamBytesLeft(const StreamFunctionSet* set);

// A pixel block from std::malloc, or null when `bytes` is not above 0 or
// memory runs out.
void* AllocatePixels(int64_t bytes);
