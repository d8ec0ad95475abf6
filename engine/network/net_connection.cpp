// The connection table: starting and ending the layer, its window and its
// pump, listening, accepting and connecting, the socket event handler, and
// the operations on a connection's handle.  Framed receiving and sending
// live in net_framing.cpp.
#include <cstdarg>
#include <cstdio>

#include "engine/base/app_log.h"
#include "engine/base/clock.h"
#include "engine/network/net_state.h"
#include "engine/network/network.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

namespace net = platform::net;

constexpr const char* kNetWindowClass = "VorlixNet";
constexpr uint32_t kAcceptedEvents = net::event::Read | net::event::Write | net::event::Close;  // 0x23
constexpr uint32_t kOutgoingEvents = kAcceptedEvents | net::event::Connect;
constexpr uint32_t kCloseWaitMs = 1000;
constexpr int kOperationPollIntervalUs = 100;

NetworkState g_net;

int g_dispatchHolds = 0;

MessageResult NetWindowProc(WindowHandle window, uint32_t message, MessageParam wparam, MessageLong lparam) {
  if (message == kMsgNetSocketEvent) return OnSocketEvent(window, message, wparam, lparam);
  return platform::defaultWindowProc(window, message, wparam, lparam);
}

int NextSerial() {
  int serial = g_net.serialCounter;
  g_net.serialCounter = (serial + 1) % kHandleCheckLimit;
  return serial;
}

// A record made ready for a new connection: everything cleared, then the
// flags of a connected (or connecting) record set.
void OpenRecord(NetConnectionSlot& slot, int framed, int autoClose) {
  slot = NetConnectionSlot{};
  slot.inUse = 1;
  slot.framing = framed ? 1 : 0;
  slot.autoClose = autoClose ? 1 : 0;
}

int FirstFreeRecord() {
  for (int i = 0; i < kNetConnectionMax; ++i) {
    if (g_net.records[i].inUse != 1) return i;
  }
  return -1;
}

// Gives up a record whose socket could not be set up.
int AbandonRecord(NetConnectionSlot& slot) {
  if (slot.socket != 0 && slot.socket != net::kNoSocket) net::close(slot.socket);
  ByteRingFree(&slot.receiveRing);
  ByteRingFree(&slot.sendRing);
  slot.inUse = 0;
  return -1;
}

// Waits up to a second, a millisecond a pass, while a connection marked in
// `waiting` has something `pending` and can still move it with its receive
// and flush steps; the marks of those done are cleared.
template <typename Pending>
void WaitForPending(bool (&waiting)[kNetRecordCount], Pending pending) {
  uint32_t start = ReadMillisecondClock(0);
  while (ReadMillisecondClock(0) - start < kCloseWaitMs) {
    PumpNetMessages(0);
    bool any = false;
    for (int i = 0; i < kNetRecordCount; ++i) {
      NetConnectionSlot& slot = g_net.records[i];
      if (waiting[i] && (slot.inUse != 1 || !pending(slot))) waiting[i] = false;
      if (!waiting[i]) continue;
      // A connection that has ended gets one last step for what it left.
      bool ended = slot.connected == 0 || slot.error != 0;
      int handle = NetHandleOf(i);
      if (slot.incomingLeft != 0) ReceiveIntoBuffer(handle);
      if (slot.sendRing.count != 0) FlushSendBuffer(handle);
      waiting[i] = !ended && slot.inUse == 1 && pending(slot);
      any = any || waiting[i];
    }
    if (!any) return;
    platform::clock::sleepMs(1);
  }
}

bool HalfAChunkToCome(const NetConnectionSlot& s) { return s.incomingLeft != 0; }
bool BytesToSend(const NetConnectionSlot& s) { return s.sendRing.count != 0; }

// Closes a connection, first waiting for what it has pending when `wait`.
int CloseConnection(int handle, bool wait) {
  int index = NetEnterOperation(handle);
  if (index < 0) return -1;
  if (wait) {
    // A second for the rest of the incoming chunk, then one for the bytes
    // still to send.
    bool waiting[kNetRecordCount] = {};
    waiting[index] = true;
    WaitForPending(waiting, HalfAChunkToCome);
    waiting[index] = true;
    WaitForPending(waiting, BytesToSend);
  }
  NetConnectionSlot& slot = g_net.records[index];
  if (slot.inUse != 1) return 0;
  net::selectEvents(slot.socket, g_net.window, 0, 0);
  net::close(slot.socket);
  slot.socket = 0;
  ByteRingFree(&slot.receiveRing);
  ByteRingFree(&slot.sendRing);
  slot.inUse = 0;
  slot.connected = 0;
  slot.lossReported = 1;
  slot.acceptOrder = 0;
  return 0;
}

}  // namespace

NetworkState& NetState() { return g_net; }

NetDispatchHold::NetDispatchHold() { ++g_dispatchHolds; }

NetDispatchHold::~NetDispatchHold() { --g_dispatchHolds; }

int NetRecordIndex(int handle) {
  int index = EngineHandleSlotFor(handle, kHandleNetwork, kNetRecordCount);
  if (index < 0) return -1;
  const NetConnectionSlot& slot = g_net.records[index];
  if (slot.inUse == 0 || slot.serial != EngineHandleCheck(handle)) return -1;
  return index;
}

int NetEnterOperation(int handle) {
  if (!g_net.started) return -1;
  PumpNetMessages(0);
  return NetRecordIndex(handle);
}

int StartNetwork() {
  if (g_net.started) return 0;
  platform::registerWindowClass(kNetWindowClass, NetWindowProc);
  platform::WindowCreateParams params;
  params.className = kNetWindowClass;
  params.messageOnly = true;
  WindowHandle window = platform::createWindow(params);
  if (window == kNoWindow) return -1;
  // The limits may be set before the layer starts.
  NetworkState fresh{};
  fresh.receiveLimit = g_net.receiveLimit;
  fresh.sendLimit = g_net.sendLimit;
  g_net = fresh;
  g_net.window = window;
  g_net.searchLimit = kNetSearchLimit;
  g_net.started = 1;
  return 0;
}

int ListenNetWork(int port, const char* ipv4Address) {
  if (!g_net.started) return -1;
  NetConnectionSlot& slot = g_net.records[kNetListenIndex];
  if (slot.inUse) return -1;
  OpenRecord(slot, 0, 0);
  slot.socket = net::listen(ipv4Address, port);
  if (slot.socket == net::kNoSocket) {
    NetLogError("listenに失敗しました");
    return AbandonRecord(slot);
  }
  if (net::selectEvents(slot.socket, g_net.window, kMsgNetSocketEvent, net::event::Accept) != 0) {
    NetLogError("ソケットイベントの登録に失敗しました in ListenNetWork");
    return AbandonRecord(slot);
  }
  slot.serial = NextSerial();
  return NetHandleOf(kNetListenIndex);
}

int ConnectNetWork(const char* address, int port, int framed, int autoClose) {
  if (!g_net.started) return -1;
  int index = FirstFreeRecord();
  if (index < 0) return -1;
  NetConnectionSlot& slot = g_net.records[index];
  OpenRecord(slot, framed, autoClose);
  slot.connecting = 1;
  slot.socket = net::connect(address, port);
  if (slot.socket == net::kNoSocket) {
    NetLogError("connectに失敗しました");
    return AbandonRecord(slot);
  }
  if (net::selectEvents(slot.socket, g_net.window, kMsgNetSocketEvent, kOutgoingEvents) != 0) {
    NetLogError("ソケットイベントの登録に失敗しました in ConnectNetWork");
    return AbandonRecord(slot);
  }
  slot.serial = NextSerial();
  return NetHandleOf(index);
}

int GetNewAcceptNetWork() {
  if (!g_net.started) return -1;
  PumpNetMessages(0);
  int oldest = -1;
  for (int i = 0; i < kNetConnectionMax; ++i) {
    const NetConnectionSlot& slot = g_net.records[i];
    if (slot.inUse != 1 || slot.acceptOrder == 0) continue;
    if (oldest < 0 || slot.acceptOrder < g_net.records[oldest].acceptOrder) oldest = i;
  }
  if (oldest < 0) return -1;
  g_net.records[oldest].acceptOrder = 0;
  return NetHandleOf(oldest);
}

int PumpNetMessages(int closeLost) {
  if (g_net.window == kNoWindow || !g_net.started) return 0;
  if (closeLost == 1) {
    for (int i = 0; i < kNetConnectionMax; ++i) {
      const NetConnectionSlot& slot = g_net.records[i];
      if (slot.inUse != 1) continue;
      if (slot.error || (!slot.connected && slot.lossReported && slot.autoClose)) CloseNetHandle(NetHandleOf(i));
    }
  }
  if (g_dispatchHolds > 0 || !platform::isWindow(g_net.window)) return 0;
  // The frame's pump looks at every socket; the pump that opens each
  // operation does so only when some time has passed since, which keeps a
  // run of reads and sends from polling for every call.
  if (closeLost == 1) {
    net::collectEvents();
  } else {
    net::collectEventsEvery(kOperationPollIntervalUs);
  }
  // Only what waits now: messages posted while these run wait for the next pump.
  size_t waiting = platform::pendingMessageCount(g_net.window);
  for (size_t i = 0; i < waiting; ++i) {
    platform::Message m;
    if (!platform::peekMessage(m, platform::PeekFilter::Window, g_net.window, true)) break;
    platform::dispatchMessage(m);
  }
  return 0;
}

int ShutdownNetwork() {
  if (!g_net.started) return 0;
  NetLog("ネットワーク関連の終了処理を行います \n");
  // One second for what every connection has pending, then every close
  // without a wait of its own.
  bool waiting[kNetRecordCount];
  for (int i = 0; i < kNetRecordCount; ++i) waiting[i] = true;
  WaitForPending(waiting, [](const NetConnectionSlot& s) { return HalfAChunkToCome(s) || BytesToSend(s); });
  for (int i = 0; i < kNetRecordCount; ++i) CloseConnection(NetHandleOf(i), false);
  WindowHandle window = g_net.window;
  if (window != kNoWindow) {
    platform::postMessage(window, platform::msg::Close, 0, 0);
    PumpNetMessages(0);
    if (platform::isWindow(window)) platform::destroyWindow(window);
  }
  g_net = NetworkState{};
  net::cleanup();
  NetLog("ネットワーク関連の終了処理は完了しました\n");
  return 0;
}

int OnSocketEvent(WindowHandle, uint32_t, MessageParam socket, MessageLong event) {
  int limit = g_net.searchLimit;
  int index = limit;
  for (int i = 0; i < limit; ++i) {
    const NetConnectionSlot& slot = g_net.records[i];
    if (slot.inUse && static_cast<MessageParam>(slot.socket) == socket) {
      index = i;
      break;
    }
  }
  NetConnectionSlot& slot = g_net.records[index];
  int handle = NetHandleOf(index);
  uint32_t code = static_cast<uint32_t>(event) & 0xFFFFu;
  uint32_t error = (static_cast<uint32_t>(event) >> 16) & 0xFFFFu;

  NetDispatchHold hold;
  int result = 1;
  switch (code) {
    case net::event::Read:
      if (slot.inUse) slot.drained = 0;
      ReceiveIntoBuffer(handle);
      break;
    case net::event::Write:
      FlushSendBuffer(handle);
      break;
    case net::event::Accept:
      result = AcceptNetWork();
      break;
    case net::event::Connect:
      if (slot.inUse) {
        slot.connecting = 0;
        if (error == 0) slot.connected = 1;
      }
      break;
    case net::event::Close:
      if (slot.inUse) {
        slot.connected = 0;
        slot.lossReported = 0;
        slot.resetByPeer = error != 0 ? 1 : 0;
      }
      break;
    default:
      break;
  }
  return result;
}

int AcceptNetWork() {
  if (!g_net.started) return -1;
  PumpNetMessages(0);
  NetConnectionSlot& listener = g_net.records[kNetListenIndex];
  if (!listener.inUse) return -1;

  int index = FirstFreeRecord();
  if (index < 0) {
    // Taken and closed at once, so that the peer learns of the refusal and
    // the next waiting connection gets its accept event.
    net::SocketId refused = net::accept(listener.socket, nullptr, nullptr);
    if (refused != net::kNoSocket) net::close(refused);
    WriteAppLog("空きソケットデータがなかったので accept を拒否しました \n");
    return -1;
  }
  NetConnectionSlot& slot = g_net.records[index];
  OpenRecord(slot, g_net.noFraming == 0, g_net.noAutoClose == 0);
  slot.connected = 1;
  uint16_t port = 0;
  slot.socket = net::accept(listener.socket, slot.peerAddress, &port);
  if (slot.socket == net::kNoSocket) {
    NetLogError("acceptに失敗しました");
    return AbandonRecord(slot);
  }
  slot.peerPort = port;
  if (net::selectEvents(slot.socket, g_net.window, kMsgNetSocketEvent, kAcceptedEvents) != 0) {
    NetLogError("WSAAsyncSelectのエラー in AcceptNetWork");
    return AbandonRecord(slot);
  }
  slot.serial = NextSerial();
  slot.acceptOrder = ++g_net.acceptCounter;
  return 1;
}

int CloseNetHandle(int handle) { return CloseConnection(handle, true); }

int IsNetConnected(int handle) {
  int index = NetEnterOperation(handle);
  if (index < 0) return -1;
  NetConnectionSlot& slot = g_net.records[index];
  if (slot.error) return -1;
  // A connection still being made has not been lost.
  if (!slot.connected && !slot.lossReported && !slot.connecting) slot.lossReported = 1;
  return slot.connected == 1 ? 1 : 0;
}

int IsNetConnectionReset(int handle) {
  int index = NetRecordIndex(handle);
  if (index < 0) return -1;
  return g_net.records[index].resetByPeer;
}

int GetNetReceivedSize(int handle) {
  int index = NetEnterOperation(handle);
  if (index < 0) return -1;
  const NetConnectionSlot& slot = g_net.records[index];
  if (slot.error) return -1;
  if (slot.framing) return ByteRingCount(&slot.receiveRing);
  char one = 0;
  int got = PeekNetData(handle, &one, 1);
  if (got < 0) return got;
  return got > 0 ? 1 : 0;
}

namespace {

int ReadOrPeek(int handle, void* buffer, int size, bool peek) {
  int index = NetEnterOperation(handle);
  if (index < 0 || index >= kNetConnectionMax) return -1;
  NetConnectionSlot& slot = g_net.records[index];
  if (slot.error || size < 0 || (buffer == nullptr && size > 0)) return -1;
  if (slot.framing && size > NetReceiveLimitOf(slot)) {
    if (size > kNetReceiveHeldMax) {
      // Once a connection: a program may poll with the same read every frame.
      if (!slot.readRefused) WriteAppLogFormat("%d バイトの読み込みは受信できる大きさを超えるので拒否しました", size);
      slot.readRefused = 1;
      return -1;
    }
    // Only the program's own reads raise what the connection may hold, so
    // that a read of any size it can hold succeeds once its bytes have come.
    slot.receiveAllowance = size;
  }
  // The opening pump has dispatched what waited; the steps below run alone.
  NetDispatchHold hold;
  // A read that wants more than is held asks the socket, whether or not a
  // read event has come since it last had nothing.
  if (slot.framing && slot.receiveRing.count < size) slot.drained = 0;
  if (ReceiveIntoBuffer(handle) == -1) return -1;
  if (slot.inUse != 1) return -1;
  if (!slot.framing) return net::recv(slot.socket, buffer, size, peek);
  if (ByteRingRead(&slot.receiveRing, buffer, size, peek ? 1 : 0) != 0) return -1;
  ReceiveIntoBuffer(handle);
  return 0;
}

}  // namespace

int ReadNetData(int handle, void* buffer, int size) { return ReadOrPeek(handle, buffer, size, false); }

int PeekNetData(int handle, void* buffer, int size) { return ReadOrPeek(handle, buffer, size, true); }

int SendNetData(int handle, const void* data, int length) {
  int index = NetEnterOperation(handle);
  if (index < 0) return -1;
  NetConnectionSlot& slot = g_net.records[index];
  if (slot.error || !slot.connected || length < 0 || (data == nullptr && length > 0)) return -1;
  NetDispatchHold hold;
  FlushSendBuffer(handle);
  if (slot.inUse != 1) return -1;
  if (!slot.framing) return net::send(slot.socket, data, length);
  int32_t limit = g_net.sendLimit;
  if (int64_t{slot.sendRing.count} + length > limit) {
    // Once per run of refusals: a program may retry every frame.
    if (!slot.sendRefused) WriteAppLogFormat("送信待ちのデータが上限の %d バイトを超えるので送信を拒否しました", limit);
    slot.sendRefused = 1;
    return -1;
  }
  slot.sendRefused = 0;
  ByteRingRewindEmpty(&slot.sendRing);
  if (ByteRingReserveWithin(&slot.sendRing, length, limit) != 0 || ByteRingWrite(&slot.sendRing, data, length) != 0) {
    slot.error = 1;
    return -1;
  }
  FlushSendBuffer(handle);
  return 0;
}

int GetNetUnsentSize(int handle) {
  int index = NetEnterOperation(handle);
  if (index < 0) return -1;
  const NetConnectionSlot& slot = g_net.records[index];
  if (slot.error) return -1;
  return ByteRingCount(&slot.sendRing);
}

int SetNetReceiveLimit(int bytes) {
  if (bytes < 1) return -1;
  g_net.receiveLimit = bytes;
  return 0;
}

int SetNetSendLimit(int bytes) {
  if (bytes < 1) return -1;
  g_net.sendLimit = bytes;
  return 0;
}

int NetLogError(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WriteAppLogFormat("ネットワークログ。%s[%d]", text, net::lastError());
  return -1;
}

int NetLog(const char* text) { return WriteAppLog(text); }
