// The growable circular byte buffer of framed connections.  The all-zero
// record is an empty ring; storage comes from the standard heap and never
// shrinks.  A reservation that does not fit grows the block to what is
// needed plus 1000 bytes of slack, or to twice its size when that is more,
// so that a ring filled by many appends copies each byte a bounded number
// of times.
#pragma once

#include <cstdint>

struct ByteRing {
  uint8_t* data;     // capacity bytes, or null
  int32_t readPos;   // oldest held byte
  int32_t writePos;  // where the next byte goes
  int32_t count;     // bytes held
  int32_t capacity;
};

constexpr int32_t kByteRingSlack = 1000;

// Makes the record an empty ring without releasing the storage it held: for
// a record whose fields are not yet meaningful.  0.
int ByteRingInit(ByteRing* ring);
void ByteRingFree(ByteRing* ring);
// The bytes held; the positions are not folded.
int ByteRingCount(const ByteRing* ring);
// A position standing at the capacity means 0: both are folded back.
void ByteRingFold(ByteRing* ring);
// Puts both positions of an empty ring back to byte 0, so that the next
// bytes lie in one piece rather than around the wrap.
void ByteRingRewindEmpty(ByteRing* ring);
// Room for `length` more bytes.  -1 for a negative length or a block that
// would pass 2^31 - 1 bytes (the ring unchanged), and -1 when the heap is
// exhausted (the held bytes are then lost and the ring is empty).
int ByteRingReserve(ByteRing* ring, int32_t length);
// As ByteRingReserve, but doubling the block no further than `ceiling`
// bytes: the block grows past it only by what is needed plus the slack.
int ByteRingReserveWithin(ByteRing* ring, int32_t length, int32_t ceiling);
int ByteRingWrite(ByteRing* ring, const void* source, int32_t length);
// Copies the `length` oldest bytes, taking them unless `peek`; -1 (nothing
// touched) when fewer are held.
int ByteRingRead(ByteRing* ring, void* destination, int32_t length, int peek);
