// The framing of a connection: incoming chunks, each a 4-byte little-endian
// length and its payload, received straight into the receive ring without
// their lengths; and the bytes queued in the send ring sent as chunks
// straight from it.  Both steps pump the network window after every piece
// (without dispatching: they hold the dispatch), having stored their
// counters first, and look at the record again after.
#include <algorithm>
#include <cerrno>

#include "engine/network/net_state.h"
#include "engine/network/network.h"

namespace {

namespace net = platform::net;

constexpr int kLengthBytes = 4;
// Room made in the receive ring per receive while a chunk comes in, unless
// the ring already holds more: growth follows the bytes that arrive, not
// what a length claims.
constexpr int32_t kReceiveStep = 64 * 1024;
// Chunks or pieces one receive step takes at most: what still waits gets
// its read event on the next pump, so a peer that sends without pause cannot
// hold the frame.
constexpr int kReceivePiecesMax = 64;

// The record index when the receive or flush step may run on it, else -1.
int EnterFramedStep(int handle) {
  int index = NetEnterOperation(handle);
  if (index < 0) return -1;
  return NetState().records[index].error ? -1 : index;
}

bool StillUsable(const NetConnectionSlot& slot) { return slot.inUse == 1 && slot.error == 0; }

// A receive that notes when the socket has nothing more: the receive step is
// then skipped until the next read event says that bytes wait again.
int Receive(NetConnectionSlot& slot, void* buffer, int length, bool peek) {
  int got = net::recv(slot.socket, buffer, length, peek);
  if (got < 0 && net::lastError() == EWOULDBLOCK) slot.drained = 1;
  return got;
}

// Takes the next chunk's length once all four bytes wait.  1 when a length
// was taken, 0 when not yet, -1 for a length no sender makes.
int TakeIncomingLength(NetConnectionSlot& slot) {
  uint8_t bytes[kLengthBytes];
  if (Receive(slot, bytes, kLengthBytes, true) < kLengthBytes) return 0;
  if (Receive(slot, bytes, kLengthBytes, false) < kLengthBytes) return 0;
  uint32_t length = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                    static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  // A negative length, or one that the ring could never hold.
  if (length > static_cast<uint32_t>(INT32_MAX - kByteRingSlack - slot.receiveRing.count)) return -1;
  slot.incomingLeft = static_cast<int32_t>(length);
  return 1;
}

// Receives up to `want` bytes into the ring's free space at its write
// position, in two pieces around the wrap; the bytes got, or -1 when the
// first receive failed.
int ReceiveIntoRing(NetConnectionSlot& slot, int32_t want) {
  ByteRing& ring = slot.receiveRing;
  ByteRingRewindEmpty(&ring);
  ByteRingFold(&ring);
  int32_t untilEnd = ring.capacity - ring.writePos;
  if (want <= untilEnd) {
    int got = Receive(slot, ring.data + ring.writePos, want, false);
    if (got < 0) return -1;
    ring.writePos += got;
    return got;
  }
  int first = Receive(slot, ring.data + ring.writePos, untilEnd, false);
  if (first < 0) return -1;
  if (first < untilEnd) {
    ring.writePos += first;
    return first;
  }
  int second = Receive(slot, ring.data, want - untilEnd, false);
  if (second < 0) second = 0;
  ring.writePos = second;
  return first + second;
}

// Sends the outgoing chunk's remaining bytes from the ring's read position,
// in two pieces around the wrap; the bytes sent, or -1 when the first send
// failed.
int SendFromRing(NetConnectionSlot& slot) {
  ByteRing& ring = slot.sendRing;
  ByteRingFold(&ring);
  int32_t untilEnd = ring.capacity - ring.readPos;
  int32_t want = slot.outgoingLeft;
  if (want <= untilEnd) {
    int sent = net::send(slot.socket, ring.data + ring.readPos, want);
    if (sent < 0) return -1;
    ring.readPos += sent;
    return sent;
  }
  int first = net::send(slot.socket, ring.data + ring.readPos, untilEnd);
  if (first < 0) return -1;
  if (first < untilEnd) {
    ring.readPos += first;
    return first;
  }
  int second = net::send(slot.socket, ring.data, want - untilEnd);
  if (second < 0) second = 0;
  ring.readPos = second;
  return first + second;
}

// Sends what is left of the outgoing chunk's length, or the length of a new
// chunk of everything queued.  True once the whole length has gone.
bool SendOutgoingLength(NetConnectionSlot& slot) {
  bool fresh = slot.prefixLeft == 0;
  if (fresh) {
    if (slot.outgoingLeft != 0) return true;
    slot.outgoingLeft = slot.sendRing.count;
    slot.prefixLeft = kLengthBytes;
  }
  uint32_t length = static_cast<uint32_t>(slot.outgoingLeft);
  uint8_t bytes[kLengthBytes] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                 static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
  int sent = net::send(slot.socket, bytes + (kLengthBytes - slot.prefixLeft), slot.prefixLeft);
  if (sent < 0) {
    if (fresh) {
      slot.outgoingLeft = 0;
      slot.prefixLeft = 0;
    }
    return false;
  }
  slot.prefixLeft -= sent;
  return slot.prefixLeft == 0;
}

}  // namespace

int ReceiveIntoBuffer(int handle) {
  int index = EnterFramedStep(handle);
  if (index < 0) return -1;
  NetConnectionSlot& slot = NetState().records[index];
  if (!slot.framing || slot.drained) return 0;

  NetDispatchHold hold;
  for (int piece = 0; piece < kReceivePiecesMax; ++piece) {
    if (slot.incomingLeft == 0) {
      int taken = TakeIncomingLength(slot);
      if (taken == 0) return 0;
      if (taken < 0) {
        // The stream cannot be followed.
        slot.error = 1;
        return -1;
      }
    }
    int got = 0;
    int32_t want = 0;
    if (slot.incomingLeft > 0) {
      int32_t step = std::min(slot.incomingLeft, std::max(kReceiveStep, slot.receiveRing.count));
      if (ByteRingReserve(&slot.receiveRing, step) != 0) {
        slot.error = 1;
        return -1;
      }
      want = std::min(slot.incomingLeft, slot.receiveRing.capacity - slot.receiveRing.count);
      got = ReceiveIntoRing(slot, want);
      if (got < 0) return 0;
      slot.receiveRing.count += got;
      slot.incomingLeft -= got;
    }
    PumpNetMessages(0);
    if (!StillUsable(slot) || got == 0) return 0;
    // On with the next chunk, or with more of this one while the socket
    // gave all that was asked.
    if (slot.incomingLeft != 0 && got < want) return 0;
  }
  return 0;
}

int FlushSendBuffer(int handle) {
  int index = EnterFramedStep(handle);
  if (index < 0) return -1;
  NetConnectionSlot& slot = NetState().records[index];
  if (slot.sendRing.count == 0 || !slot.framing) return 0;

  NetDispatchHold hold;
  for (;;) {
    if (!SendOutgoingLength(slot)) return 0;
    int sent = SendFromRing(slot);
    if (sent < 0) return 0;
    slot.sendRing.count -= sent;
    slot.outgoingLeft -= sent;
    PumpNetMessages(0);
    if (!StillUsable(slot)) return 0;
    if (sent == 0 || slot.outgoingLeft != 0 || slot.sendRing.count == 0) return 0;
  }
}
