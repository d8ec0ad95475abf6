/*
 * Runs the connection table against real loopback sockets, from calls made before the network is
 * started to its shutdown. A handle joins a record's index with a serial, and the tests reuse
 * records, wrap the serial counter and fill the table to see that old or malformed handles are
 * refused. Connections make progress when messages are pumped, so the tests pump until a condition
 * holds and then check the record or the public calls. Through those calls, -1 means that the
 * handle is refused and 0 that its connection is not up.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "network_fixture.h"
#include "platform/testing/fault_testing.h"
#include "platform/testing/net_testing.h"
#include "platform/window.h"

namespace {

using testsupport::LoopbackPeer;

TEST_F(NetworkTest, NothingStartedAnswersAtOnceWithoutASocketCall) {
  platform::fault::setTracing(true);
  int handle = MakeEngineHandle(kHandleNetwork, 0, 0);
  char b[4];
  EXPECT_EQ(PumpNetMessages(1), 0);
  EXPECT_EQ(StepAllHttpTransfers(), 0);
  EXPECT_EQ(ListenNetWork(0, "127.0.0.1"), -1);
  EXPECT_EQ(ConnectNetWork("127.0.0.1", 1, 1, 1), -1);
  EXPECT_EQ(GetNewAcceptNetWork(), -1);
  EXPECT_EQ(AcceptNetWork(), -1);
  EXPECT_EQ(CloseNetHandle(handle), -1);
  EXPECT_EQ(ReceiveIntoBuffer(handle), -1);
  EXPECT_EQ(FlushSendBuffer(handle), -1);
  EXPECT_EQ(IsNetConnected(handle), -1);
  EXPECT_EQ(GetNetReceivedSize(handle), -1);
  EXPECT_EQ(ReadNetData(handle, b, 1), -1);
  EXPECT_EQ(PeekNetData(handle, b, 1), -1);
  EXPECT_EQ(SendNetData(handle, "x", 1), -1);
  EXPECT_EQ(ReadNetLine(handle, b), -1);
  EXPECT_EQ(StartHttpGet("127.0.0.1", 1, "/", nullptr, reinterpret_cast<void**>(&handle)), -1);
  EXPECT_EQ(OnSocketEvent(kNoWindow, kMsgNetSocketEvent, 1, platform::net::event::Read), 1);
  EXPECT_EQ(OnSocketEvent(kNoWindow, kMsgNetSocketEvent, 1, platform::net::event::Accept), -1);
  EXPECT_EQ(ShutdownNetwork(), 0);
  // A search with rfind from position 0 can match at the start alone, so this fails for a traced
  // call whose name begins with "net.".
  for (const std::string& call : platform::fault::trace()) EXPECT_NE(call.rfind("net.", 0), 0u) << call;
  platform::fault::setTracing(false);
}

TEST_F(NetworkTest, HandlesAreCheckedForTypeIndexUseAndSerial) {
  StartListening();
  int listening = NetHandleOf(kNetListenIndex);
  int stale = -1;
  LoopbackPeer first = AcceptPeer(&stale);
  ASSERT_EQ(CloseNetHandle(stale), 0);
  int current = -1;
  LoopbackPeer second = AcceptPeer(&current);
  // The low 16 bits are the record's index. With the index equal, the serial is what tells the
  // stale handle from the current one.
  ASSERT_EQ(current & 0xFFFF, stale & 0xFFFF) << "the record is taken again";

  char b[4];
  using Op = std::function<int(int)>;
  // Read, peek and send use a length of 0, which succeeds on a connection that holds no data, so a
  // result of -1 comes from the handle test.
  const std::vector<std::pair<const char*, Op>> ops = {
      {"receive", [](int h) { return ReceiveIntoBuffer(h); }}, {"flush", [](int h) { return FlushSendBuffer(h); }},
      {"connected", [](int h) { return IsNetConnected(h); }},  {"size", [](int h) { return GetNetReceivedSize(h); }},
      {"read", [&](int h) { return ReadNetData(h, b, 0); }},   {"peek", [&](int h) { return PeekNetData(h, b, 0); }},
      {"send", [](int h) { return SendNetData(h, "", 0); }},   {"unsent", [](int h) { return GetNetUnsentSize(h); }},
  };
  // Each handle is wrong in one way: an index one past the last record, an old serial, another
  // type with the right serial and index, and a set top bit.
  const std::vector<std::pair<const char*, int>> refused = {
      {"index 65", MakeEngineHandle(kHandleNetwork, 0, kNetRecordCount)},
      {"stale, record reused", stale},
      {"another type", MakeEngineHandle(kHandleGraph, Slot(current).serial, current & 0xFFFF)},
      {"bit 31", static_cast<int>(static_cast<uint32_t>(current) | 0x80000000u)},
  };
  for (const auto& [opName, op] : ops) {
    SCOPED_TRACE(opName);
    EXPECT_NE(op(current), -1);
    for (const auto& [name, handle] : refused) EXPECT_EQ(op(handle), -1) << name;
  }
  // The listening record passes the handle test; reading from it is refused.
  const std::vector<std::pair<const char*, int>> onListening = {{"receive", 0}, {"flush", 0}, {"connected", 0},
                                                                {"size", -1},   {"read", -1}, {"peek", -1},
                                                                {"send", -1},   {"unsent", 0}};
  // The two lists are matched by position, so a new operation needs its entry at the same place in
  // both.
  for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(ops[i].second(listening), onListening[i].second) << ops[i].first;
  for (const auto& [name, handle] : refused) EXPECT_EQ(CloseNetHandle(handle), -1) << name;
  EXPECT_EQ(CloseNetHandle(listening), 0);
  EXPECT_EQ(CloseNetHandle(listening), -1);
}

TEST_F(NetworkTest, SerialsWrapFrom2047To0) {
  StartListening();
  NetState().serialCounter = 2047;
  int a = -1;
  int b = -1;
  LoopbackPeer pa = AcceptPeer(&a);
  LoopbackPeer pb = AcceptPeer(&b);
  EXPECT_EQ(EngineHandleCheck(a), 2047);
  EXPECT_EQ(EngineHandleCheck(b), 0);
  EXPECT_EQ(IsNetConnected(a), 1);
  EXPECT_EQ(IsNetConnected(b), 1);
}

TEST_F(NetworkTest, AFullTableLogsAndClosesTheExtraConnectionAndKeepsAccepting) {
  EnableLog();
  StartListening();
  std::vector<LoopbackPeer> peers;
  std::vector<int> handles;
  ASSERT_NO_FATAL_FAILURE(FillTable(&peers, &handles));
  LoopbackPeer extra = LoopbackPeer::Connect(port_);
  // The extra peer can connect although no record is free, since the system completes the
  // connection before the program accepts it. The refusal reaches it as a close.
  EXPECT_TRUE(PumpUntil([&] { return extra.WaitForEnd(0); })) << "the extra peer sees its connection closed";
  EXPECT_NE(LogText().find("空きソケットデータがなかったので accept を拒否しました \n"), std::string::npos);

  ASSERT_EQ(CloseNetHandle(handles[10]), 0);
  int again = -1;
  LoopbackPeer late = AcceptPeer(&again);
  // The handles were filled in index order, so closing handles[10] frees record 10, the one free
  // record, and the next connection must get it.
  EXPECT_EQ(again & 0xFFFF, 10);
}

TEST_F(NetworkTest, OutgoingConnectionsCountAsConnectedOnceTheConnectEventCame) {
  StartListening();
  int out = ConnectNetWork("127.0.0.1", port_, 1, 1);
  ASSERT_NE(out, -1);
  EXPECT_EQ(Slot(out).connecting, 1);
  int in = -1;
  // The accepted handle is asked for after the outgoing side reports itself connected, and it is
  // kept by the assignment inside the condition.
  ASSERT_TRUE(PumpUntil([&] { return IsNetConnected(out) == 1 && (in = GetNewAcceptNetWork()) != -1; }));
  EXPECT_EQ(SendNetData(out, "ping", 4), 0);
  char b[4];
  ASSERT_TRUE(PumpUntil([&] { return ReadNetData(in, b, 4) == 0; }));
  EXPECT_EQ(std::string(b, 4), "ping");

  // Nobody listens on the closed listener's port: the failed connect is a
  // loss, and an auto-closing connection goes with the next pass.
  int port = port_;
  ASSERT_EQ(CloseNetHandle(NetHandleOf(kNetListenIndex)), 0);
  int refused = ConnectNetWork("127.0.0.1", port, 1, 1);
  ASSERT_NE(refused, -1);
  ASSERT_TRUE(PumpUntil([&] { return Slot(refused).connecting == 0; }));
  // The lost connection keeps its record for now and answers 0. The next pump closes it, and from
  // then on the handle is refused with -1.
  EXPECT_EQ(IsNetConnected(refused), 0);
  PumpWindowMessages();
  EXPECT_EQ(IsNetConnected(refused), -1);
  EXPECT_EQ(ConnectNetWork("no.such.name", port, 1, 1), -1);
  // The ports run from 0 to 65535.
  EXPECT_EQ(ConnectNetWork("127.0.0.1", 65536, 1, 1), -1);
  EXPECT_EQ(ConnectNetWork("127.0.0.1", -1, 1, 1), -1);
  int top = ConnectNetWork("127.0.0.1", 65535, 1, 1);
  EXPECT_NE(top, -1);
  EXPECT_EQ(CloseNetHandle(top), 0);
}

TEST_F(NetworkTest, AConnectionBeingMadeIsNotLost) {
  ASSERT_EQ(StartNetwork(), 0);
  // A listener whose queue is full drops further connection requests, so
  // the next connection stays being made.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left at 0, so bind picks a free one and getsockname below reads it back.
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(::listen(fd, 0), 0);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  // Connections until one stays unanswered.
  int pending = -1;
  // The program never accepts on this listener, so its queue fills up. A connection that is still
  // not up after 100 ms is taken as the pending one.
  for (int i = 0; i < 5 && pending == -1; ++i) {
    int h = ConnectNetWork("127.0.0.1", port, 1, 1);
    ASSERT_NE(h, -1);
    int64_t end = testsupport::RealMilliseconds() + 100;
    while (IsNetConnected(h) == 0 && testsupport::RealMilliseconds() < end) RealPause();
    if (IsNetConnected(h) == 0) pending = h;
  }
  ASSERT_NE(pending, -1);
  for (int pass = 0; pass < 20; ++pass) {
    PumpWindowMessages();
    RealPause();
  }
  // 0 says not connected while the handle is still valid; -1 would mean that the pumping had
  // closed it.
  EXPECT_EQ(IsNetConnected(pending), 0);
  EXPECT_EQ(Slot(pending).lossReported, 0);
  PumpWindowMessages();
  EXPECT_EQ(Slot(pending).inUse, 1) << "auto-close leaves it alone";
  ::close(fd);
}

TEST_F(NetworkTest, ShutdownWaitsOnceForEveryConnectionsHalfChunk) {
  StartListening();
  std::vector<LoopbackPeer> peers;
  std::vector<int> handles;
  ASSERT_NO_FATAL_FAILURE(FillTable(&peers, &handles));
  for (LoopbackPeer& peer : peers) ASSERT_TRUE(peer.Send(testsupport::Le32(100) + "half"));
  ASSERT_TRUE(PumpUntil([&] {
    for (int h : handles) {
      if (Slot(h).incomingLeft != 96) return false;
    }
    return true;
  }));
  // Each connection has 4 of its 100 bytes and waits for 96 more. The limit of 1.3 seconds for the
  // whole table shows that they share one wait of a second; waits taken one after another would
  // add up to a second for each connection.
  uint32_t start = ReadMillisecondClock(0);
  EXPECT_EQ(ShutdownNetwork(), 0);
  uint32_t elapsed = ReadMillisecondClock(0) - start;
  EXPECT_GE(elapsed, 1000u);
  EXPECT_LT(elapsed, 1300u);
  EXPECT_EQ(platform::net::openSocketCount(), 0);
}

TEST_F(NetworkTest, ShutdownClosesEveryConnectionAndTheWindow) {
  StartListening();
  int h = -1;
  LoopbackPeer peer = AcceptPeer(&h);
  // Kept in a local because the shutdown ends the state that holds it.
  WindowHandle window = NetState().window;
  EXPECT_EQ(ShutdownNetwork(), 0);
  EXPECT_FALSE(platform::isWindow(window));
  EXPECT_EQ(NetState().started, 0);
  EXPECT_EQ(platform::net::openSocketCount(), 0);
  EXPECT_TRUE(peer.WaitForEnd());
  EXPECT_EQ(IsNetConnected(h), -1);
}

}  // namespace
