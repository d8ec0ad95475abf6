// Checked reads and sizes of loader streams.
#include "engine/graphics/loaders/loader_stream.h"

#include <climits>
#include <cstdlib>

#include "engine/base/app_log.h"

// Gives the loaders bounded primitives over a stream's callbacks, so that a failed callback or a
// bad size comes back as false, -1 or null. StreamBytesLeft builds on StreamSize, which seeks to
// the end and back. The limit is tested by division, so no product can overflow: at height 4096
// the widest picture is 67108864 / 4096 = 16384.
bool ExceedsPixelLimit(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0 || width <= kMaxPicturePixels / height) return false;
  WriteAppLogFormat("画像のサイズ %lld x %lld は大きすぎます(上限 %lld 画素)\n", static_cast<long long>(width),
                    static_cast<long long>(height), static_cast<long long>(kMaxPicturePixels));
  return true;
}

bool ReadExact(const StreamFunctionSet* set, void* buffer, size_t bytes) {
  if (bytes == 0) return true;
  if (set->read == nullptr) return false;
  // Whole bytes as elements, so the count read is the count of bytes.
  return set->read(buffer, 1, bytes, set->stream) == bytes;
}

bool SeekTo(const StreamFunctionSet* set, int64_t offset) {
  // The seek callback takes an int, so a larger offset is refused before the cast could change it.
  if (set->seek == nullptr || offset < 0 || offset > INT_MAX) return false;
  return set->seek(set->stream, static_cast<int>(offset), 0) == 0;
}

int64_t StreamTell(const StreamFunctionSet* set) {
  if (set->tell == nullptr) return -1;
  return set->tell(set->stream);
}

int64_t StreamSize(const StreamFunctionSet* set) {
  const int64_t position = StreamTell(set);
  if (position < 0 || set->seek == nullptr) return -1;
  if (set->seek(set->stream, 0, 2) != 0) return -1;
  const int64_t size = StreamTell(set);
  // A size is worthless to callers if their read position is lost, so failing to return counts as
  // failure.
  if (!SeekTo(set, position)) return -1;
  return size;
}

int64_t StreamBytesLeft(const StreamFunctionSet* set) {
  const int64_t position = StreamTell(set);
  const int64_t size = StreamSize(set);
  if (position < 0 || size < position) return -1;
  return size - position;
}

void* AllocatePixels(int64_t bytes) {
  if (bytes <= 0 || static_cast<uint64_t>(bytes) > SIZE_MAX) return nullptr;
  return std::malloc(static_cast<size_t>(bytes));
}
