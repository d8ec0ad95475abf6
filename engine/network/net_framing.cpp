// The framing of a connection: incoming chunks, each a 4-byte little-endian
// length and its payload, received straight into the receive ring, whose
// lengths are then taken out of the bytes received; and the bytes queued in
// the send ring sent as chunks straight from it, a chunk's length in the same
// call as its payload.  Both steps pump the network window after every piece
// (without dispatching: they hold the dispatch), having stored their
// counters first, and look at the record again after.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/base/little_endian.h"
#include "engine/network/net_state.h"
#include "engine/network/network.h"

namespace {

namespace net = platform::net;

constexpr int kLengthBytes = 4;
// Free room a growth of the receive ring makes at least, unless the receive
// limit leaves less.
constexpr int32_t kReceiveRoomMin = 64 * 1024;
// Bytes one receive asks for at most, unless the rest of a chunk and its
// next length are more: a piece of small chunks is parsed as a whole.
constexpr int32_t kReceivePieceMax = 128 * 1024;
// Lengths after which a receive step ends: what still waits gets its read
// event on the next pump, so that a peer flooding small or empty chunks
// keeps every step short, in a debug build too.
constexpr int kStepLengthsMax = 1024;

// The record index when the receive or flush step may run on it, else -1.
int EnterFramedStep(int handle) {
  int index = NetEnterOperation(handle);
  if (index < 0) return -1;
  return NetState().records[index].error ? -1 : index;
}

bool StillUsable(const NetConnectionSlot& slot) { return slot.inUse == 1 && slot.error == 0; }

// A negative length, or one that a ring already holding `held` bytes could
// never take: no sender makes it.
bool IsLengthRefused(uint32_t length, int32_t held) {
  return length > static_cast<uint32_t>(INT32_MAX - kByteRingSlack - held);
}

// Takes the `got` bytes just received at the receive ring's write position:
// payload joins the ring, moved down over the length bytes received before
// it, and length bytes fill the connection's next length, which is taken
// once all four have come and counted in *lengths.  0, or -1 for a length no
// sender makes (the payload before it is kept).
int TakeReceived(NetConnectionSlot& slot, int32_t got, int* lengths) {
  ByteRing& ring = slot.receiveRing;
  uint8_t* bytes = ring.data + ring.writePos;
  int32_t in = 0;
  int32_t out = 0;
  int result = 0;
  while (in < got) {
    if (slot.incomingLeft > 0) {
      int32_t take = std::min(slot.incomingLeft, got - in);
      if (out != in) std::memmove(bytes + out, bytes + in, static_cast<size_t>(take));
      in += take;
      out += take;
      slot.incomingLeft -= take;
      continue;
    }
    uint32_t length = 0;
    if (slot.incomingLengthHave == 0 && got - in >= kLengthBytes) {
      length = ReadLe32(bytes + in);
      in += kLengthBytes;
    } else {
      slot.incomingLength[slot.incomingLengthHave++] = bytes[in++];
      if (slot.incomingLengthHave < kLengthBytes) continue;
      slot.incomingLengthHave = 0;
      length = ReadLe32(slot.incomingLength);
    }
    ++*lengths;
    if (IsLengthRefused(length, ring.count + out)) {
      result = -1;
      break;
    }
    slot.incomingLeft = static_cast<int32_t>(length);
  }
  ring.writePos += out;
  ring.count += out;
  return result;
}

// The free bytes that follow the ring's write position in one piece.
int32_t FreeSpan(ByteRing& ring) {
  ByteRingRewindEmpty(&ring);
  ByteRingFold(&ring);
  if (ring.count == ring.capacity) return 0;
  return ring.writePos >= ring.readPos ? ring.capacity - ring.writePos : ring.readPos - ring.writePos;
}

// A receive that notes when the socket has nothing more: the receive step is
// then skipped until the next read event says that bytes wait again.
int Receive(NetConnectionSlot& slot, void* buffer, int32_t length) {
  int got = net::recv(slot.socket, buffer, length, false);
  if (got < 0 && net::lastError() == EWOULDBLOCK) slot.drained = 1;
  return got;
}

}  // namespace

int ReceiveIntoBuffer(int handle) {
  int index = EnterFramedStep(handle);
  if (index < 0) return -1;
  NetConnectionSlot& slot = NetState().records[index];
  if (!slot.framing || slot.drained) return 0;

  NetDispatchHold hold;
  ByteRing& ring = slot.receiveRing;
  const int32_t limit = NetReceiveLimitOf(slot);
  // A step takes what the socket holds, up to what the connection may hold
  // unread, unless it has taken kStepLengthsMax lengths: the work of a step
  // grows with its chunks as well as its bytes, and empty chunks take no
  // room at all.
  for (int lengths = 0; lengths < kStepLengthsMax;) {
    // Past the limit the bytes stay in the socket and TCP holds the peer back.
    int32_t unreadRoom = limit - ring.count;
    if (unreadRoom <= 0) return 0;
    // The ring grows when it cannot take the rest of the chunk and the next
    // length, and then by at least kReceiveRoomMin.
    int64_t wanted = int64_t{slot.incomingLeft} + kLengthBytes;
    if (ring.capacity - ring.count < std::min<int64_t>(unreadRoom, wanted)) {
      auto room = static_cast<int32_t>(std::min<int64_t>(unreadRoom, std::max<int64_t>(wanted, kReceiveRoomMin)));
      if (ByteRingReserveWithin(&ring, room, limit) != 0) {
        slot.error = 1;
        return -1;
      }
    }
    auto piece = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(wanted, kReceivePieceMax), INT32_MAX));
    int32_t ask = std::min({FreeSpan(ring), unreadRoom, piece});
    int got = Receive(slot, ring.data + ring.writePos, ask);
    if (got <= 0) {
      if (got == 0) slot.drained = 1;  // the peer has ended: nothing more comes
      return 0;
    }
    if (TakeReceived(slot, got, &lengths) != 0) {
      // The stream cannot be followed.
      slot.error = 1;
      return -1;
    }
    PumpNetMessages(0);
    if (!StillUsable(slot)) return 0;
    // A short receive emptied the socket; its next read event says when
    // more waits.
    if (got < ask) {
      slot.drained = 1;
      return 0;
    }
  }
  return 0;
}

int FlushSendBuffer(int handle) {
  int index = EnterFramedStep(handle);
  if (index < 0) return -1;
  NetConnectionSlot& slot = NetState().records[index];
  if (slot.sendRing.count == 0 || !slot.framing) return 0;

  NetDispatchHold hold;
  ByteRing& ring = slot.sendRing;
  for (;;) {
    // A new chunk takes everything queued; its length goes first.
    bool fresh = slot.outgoingLeft == 0;
    if (fresh) {
      slot.outgoingLeft = ring.count;
      slot.prefixLeft = kLengthBytes;
    }
    auto length = static_cast<uint32_t>(slot.outgoingLeft);
    const uint8_t prefix[kLengthBytes] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                          static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    ByteRingFold(&ring);
    int32_t untilEnd = ring.capacity - ring.readPos;
    int32_t first = std::min(slot.outgoingLeft, untilEnd);
    net::SendPiece pieces[3];
    int count = 0;
    if (slot.prefixLeft > 0) pieces[count++] = {prefix + (kLengthBytes - slot.prefixLeft), slot.prefixLeft};
    pieces[count++] = {ring.data + ring.readPos, first};
    if (slot.outgoingLeft > first) pieces[count++] = {ring.data, slot.outgoingLeft - first};
    int sent = net::sendPieces(slot.socket, pieces, count);
    if (sent < 0) {
      if (fresh) {
        slot.outgoingLeft = 0;
        slot.prefixLeft = 0;
      }
      return 0;
    }
    int fromPrefix = std::min(sent, slot.prefixLeft);
    slot.prefixLeft -= fromPrefix;
    int32_t payload = sent - fromPrefix;
    ring.readPos = payload > untilEnd ? payload - untilEnd : ring.readPos + payload;
    ring.count -= payload;
    slot.outgoingLeft -= payload;
    PumpNetMessages(0);
    if (!StillUsable(slot)) return 0;
    if (sent == 0 || slot.outgoingLeft != 0 || ring.count == 0) return 0;
  }
}
