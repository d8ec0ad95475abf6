// The connection table's one record, its handles and the steps that the
// connection operations share with the framing.
#pragma once

#include <cstdint>

#include "engine/base/engine_handle.h"
#include "engine/base/engine_types.h"
#include "engine/network/byte_ring.h"
#include "platform/net.h"

constexpr int kNetConnectionMax = 64;               // records 0 to 63
constexpr int kNetListenIndex = kNetConnectionMax;  // the listening record
constexpr int kNetRecordCount = kNetConnectionMax + 1;
constexpr uint32_t kMsgNetSocketEvent = 0x505;
constexpr int kNetSearchLimit = 64;

struct NetConnectionSlot {
  int inUse;
  int error;  // a ring could not grow, or the peer broke the framing
  int connected;
  int lossReported;
  int resetByPeer;  // the peer's end came as a reset (or an error), not a close: what it sent may be cut
  int framing;
  int autoClose;
  int serial;
  platform::net::SocketId socket;  // 0 after close
  int32_t incomingLeft;
  // The bytes of the next incoming length received so far (0 to 3 of them).
  uint8_t incomingLength[4];
  int incomingLengthHave;
  ByteRing receiveRing;
  ByteRing sendRing;
  int32_t outgoingLeft;
  int prefixLeft;
  uint8_t peerAddress[4];
  int peerPort;         // as the socket address holds it
  int connecting;       // an outgoing connection not yet reported made or failed
  int64_t acceptOrder;  // accepted and not yet handed out by GetNewAcceptNetWork; 0 none
  int drained;          // framed: the socket answered that nothing waits, and no read event came since
  int sendRefused;      // a send was refused for a full send ring and none was taken since (logged once)
  int readRefused;      // a read was refused as larger than any ring holds (logged once a connection)
  // Framed: the largest read or peek the program asked for past the receive
  // limit, which the connection may then hold unread; 0 none.
  int32_t receiveAllowance;
};

constexpr int32_t kNetReceiveLimitDefault = 4 * 1024 * 1024;
constexpr int32_t kNetSendLimitDefault = 64 * 1024 * 1024;
// The most received bytes a connection can hold unread: its ring holds them
// with the growth's slack.
constexpr int32_t kNetReceiveHeldMax = INT32_MAX - kByteRingSlack;

struct NetworkState {
  NetConnectionSlot records[kNetRecordCount];
  int serialCounter;
  int started;
  int searchLimit;
  WindowHandle window;
  int noFraming;
  int noAutoClose;
  int64_t acceptCounter;
  // Received bytes a framed connection holds unread before it stops taking
  // more from its socket, and bytes its send ring may hold.
  int32_t receiveLimit = kNetReceiveLimitDefault;
  int32_t sendLimit = kNetSendLimitDefault;
};

NetworkState& NetState();

// The received bytes a framed connection may hold unread: the receive limit,
// or the connection's allowance when that is more.
inline int32_t NetReceiveLimitOf(const NetConnectionSlot& slot) {
  int32_t limit = NetState().receiveLimit > slot.receiveAllowance ? NetState().receiveLimit : slot.receiveAllowance;
  return limit < kNetReceiveHeldMax ? limit : kNetReceiveHeldMax;
}

inline int NetHandleOf(int index) { return MakeEngineHandle(kHandleNetwork, NetState().records[index].serial, index); }

// The record index of a valid handle (bit 31, type, index up to 64, in use,
// serial), or -1.
int NetRecordIndex(int handle);

// The started test, one pump and the handle test that every connection
// operation opens with; the record index or -1.
int NetEnterOperation(int handle);

// While one is held, pumping the network window dispatches nothing: the
// socket event handlers and the framing steps, which pump as they go, do not
// re-enter the layer through the window queue.
class NetDispatchHold {
 public:
  NetDispatchHold();
  ~NetDispatchHold();
  NetDispatchHold(const NetDispatchHold&) = delete;
  NetDispatchHold& operator=(const NetDispatchHold&) = delete;
};

int ReceiveIntoBuffer(int handle);
int FlushSendBuffer(int handle);
