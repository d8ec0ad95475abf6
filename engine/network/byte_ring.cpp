// Byte ring storage, growth and the two-piece copies around the wrap.
#include "engine/network/byte_ring.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Stores bytes in a circular heap block whose held part may run past the end and continue at byte
// 0. ByteRingWrite reserves room first, which may move the block, then copies in one or two
// pieces; ByteRingRead does the same in reverse without reserving. The count, not the positions,
// tells a full ring from an empty one, since both can have equal positions.
int ByteRingInit(ByteRing* ring) {
  *ring = ByteRing{};
  return 0;
}

void ByteRingFree(ByteRing* ring) {
  std::free(ring->data);
  ByteRingInit(ring);
}

int ByteRingCount(const ByteRing* ring) { return ring->count; }

// Reads and writes may leave a position exactly at the capacity, so this runs before any distance
// to the end is computed.
void ByteRingFold(ByteRing* ring) {
  if (ring->readPos == ring->capacity) ring->readPos = 0;
  if (ring->writePos == ring->capacity) ring->writePos = 0;
}

void ByteRingRewindEmpty(ByteRing* ring) {
  if (ring->count == 0) ring->readPos = ring->writePos = 0;
}

int ByteRingReserve(ByteRing* ring, int32_t length) { return ByteRingReserveWithin(ring, length, INT32_MAX); }

int ByteRingReserveWithin(ByteRing* ring, int32_t length, int32_t ceiling) {
  if (length < 0) return -1;
  ByteRingFold(ring);
  // Summed in 64 bits so that a large count plus length cannot overflow before the limit test.
  int64_t needed = static_cast<int64_t>(ring->count) + length;
  if (ring->capacity >= needed) return 0;
  int64_t least = needed + kByteRingSlack;
  if (least > INT32_MAX) return -1;
  int64_t doubled = std::min<int64_t>(int64_t{ring->capacity} * 2, ceiling);
  // With 4000 bytes of capacity and 4001 needed, least is 5001 and doubled 8000, so the block
  // becomes 8000; a ceiling of 6000 makes it 6000, and one of 4500 leaves 5001.
  int64_t size = std::max(least, doubled);

  auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  if (block == nullptr) {
    ByteRingFree(ring);
    return -1;
  }
  int32_t count = ring->count;
  if (count > 0) {
    int32_t first = ring->capacity - ring->readPos;
    // The held bytes are laid out from byte 0 in reading order, which is why readPos becomes 0 and
    // writePos the count.
    if (ring->readPos + static_cast<int64_t>(count) > ring->capacity) {
      std::memcpy(block, ring->data + ring->readPos, static_cast<size_t>(first));
      std::memcpy(block + first, ring->data, static_cast<size_t>(count - first));
    } else {
      std::memcpy(block, ring->data + ring->readPos, static_cast<size_t>(count));
    }
  }
  std::free(ring->data);
  ring->data = block;
  ring->capacity = static_cast<int32_t>(size);
  ring->readPos = 0;
  ring->writePos = count;
  return 0;
}

int ByteRingWrite(ByteRing* ring, const void* source, int32_t length) {
  // Besides making room, this folds writePos, so untilEnd below is not 0 merely because the last
  // write ended at the capacity.
  if (ByteRingReserve(ring, length) != 0) return -1;
  if (length == 0) return 0;
  const auto* src = static_cast<const uint8_t*>(source);
  int32_t untilEnd = ring->capacity - ring->writePos;
  // With capacity 10, writePos 8 and length 5, 2 bytes go to the end, 3 to the start, and writePos
  // becomes 3.
  if (length > untilEnd) {
    std::memcpy(ring->data + ring->writePos, src, static_cast<size_t>(untilEnd));
    std::memcpy(ring->data, src + untilEnd, static_cast<size_t>(length - untilEnd));
    ring->writePos = length - untilEnd;
  } else {
    std::memcpy(ring->data + ring->writePos, src, static_cast<size_t>(length));
    ring->writePos += length;
  }
  ring->count += length;
  return 0;
}

int ByteRingRead(ByteRing* ring, void* destination, int32_t length, int peek) {
  if (length < 0 || ring->count < length) return -1;
  ByteRingFold(ring);
  if (length == 0) return 0;
  auto* dst = static_cast<uint8_t*>(destination);
  int32_t untilEnd = ring->capacity - ring->readPos;
  int32_t newReadPos;
  if (length > untilEnd) {
    std::memcpy(dst, ring->data + ring->readPos, static_cast<size_t>(untilEnd));
    std::memcpy(dst + untilEnd, ring->data, static_cast<size_t>(length - untilEnd));
    newReadPos = length - untilEnd;
  } else {
    std::memcpy(dst, ring->data + ring->readPos, static_cast<size_t>(length));
    newReadPos = ring->readPos + length;
  }
  // A peek leaves the count and the unread bytes in place, though the fold above may already have
  // turned a position at the capacity into 0.
  if (peek == 0) {
    ring->readPos = newReadPos;
    ring->count -= length;
  }
  return 0;
}
