/*
 * Checks the socket layer's event messages over real loopback connections. The fixture makes a
 * message-only window and a listener; a test connects a peer, registers the accepted socket with a
 * mask of events, and polls. A poll posts its events to the window as messages, which the helpers
 * turn back into socket, code and error for exact comparison. Once posted, an event comes again,
 * if at all, only after a call that re-arms it, so the order of polls, sends and receives within a
 * test matters.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/net_state.h"
#include "platform/testing/fault_testing.h"
#include "platform/testing/net_testing.h"
#include "platform/testing/window_testing.h"
#include "platform/window.h"
#include "support/loopback_peer.h"

namespace {

namespace net = platform::net;
namespace ev = platform::net::event;
using testsupport::LoopbackPeer;
using testsupport::RealMilliseconds;

constexpr uint32_t kSocketMessage = 0x505;
constexpr uint32_t kAll = ev::Read | ev::Write | ev::Accept | ev::Connect | ev::Close;

struct Event {
  net::SocketId socket;
  uint32_t code;
  int error;
  // Compares all three fields, so comparing vectors of events checks order, codes and errors
  // together.
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{socket " << e.socket << ", event " << e.code << ", error " << e.error << "}";
}

// The tests take messages straight from the queue, so this procedure only has to exist for the
// window class to be registered.
platform::MessageResult Ignore(platform::WindowHandle, uint32_t, platform::MessageParam, platform::MessageLong) {
  return 0;
}

class NetLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::resetWindows();
    platform::fault::clearAll();
    ASSERT_TRUE(platform::registerWindowClass("NetTest", Ignore));
    platform::WindowCreateParams p;
    p.className = "NetTest";
    p.messageOnly = true;
    window_ = platform::createWindow(p);
    // Port 0 lets the system pick a free port, which is then read back for the peers to connect
    // to.
    listener_ = net::listen("127.0.0.1", 0);
    ASSERT_NE(listener_, net::kNoSocket);
    port_ = net::localPort(listener_);
  }
  // The sockets are closed before the windows that their events are posted to are reset.
  void TearDown() override {
    platform::fault::clearAll();
    net::cleanup();
    platform::resetWindows();
  }

  // One poll, then every message it posted, in order.
  std::vector<Event> Collect() {
    net::collectEvents();
    std::vector<Event> events;
    platform::Message m;
    while (platform::peekMessage(m, platform::PeekFilter::Window, window_, true)) {
      // The event code is in the low 16 bits and the error in the high 16: 0x006F0010 gives code
      // 16 and error 111. The unsigned type keeps the shift free of sign bits.
      uint32_t lp = static_cast<uint32_t>(m.lparam);
      events.push_back({static_cast<net::SocketId>(m.wparam), lp & 0xFFFF, static_cast<int>(lp >> 16)});
    }
    return events;
  }
  // Polls until an event of the socket with this code comes (2 s at most);
  // every event seen on the way is kept in `seen`.
  bool CollectUntil(net::SocketId socket, uint32_t code, std::vector<Event>* seen = nullptr) {
    int64_t end = RealMilliseconds() + 2000;
    while (RealMilliseconds() < end) {
      for (const Event& e : Collect()) {
        if (seen != nullptr) seen->push_back(e);
        // Returns at the first match. Events behind it in the same poll have already left the
        // queue and do not reach `seen`, so a test that compares the whole list waits for the last
        // event it expects.
        if (e.socket == socket && e.code == code) return true;
      }
      usleep(500);
    }
    return false;
  }
  // A peer connected to the listener and its accepted socket, registered.
  net::SocketId AcceptPeer(LoopbackPeer* peer, uint32_t mask = kAll) {
    *peer = LoopbackPeer::Connect(port_);
    net::SocketId accepted = net::kNoSocket;
    // Accept does not block and gives kNoSocket until the connection is there, so it is retried.
    // It takes whichever connection is next in line, so peers are best connected one at a time.
    for (int64_t end = RealMilliseconds() + 2000; accepted == net::kNoSocket && RealMilliseconds() < end;) {
      accepted = net::accept(listener_, nullptr, nullptr);
    }
    if (accepted != net::kNoSocket) net::selectEvents(accepted, window_, kSocketMessage, mask);
    return accepted;
  }
  // The system's own view of the socket, so that the test knows what has
  // arrived without a poll of the layer: true once `what` shows (2 s at
  // most).
  static bool Arrived(net::SocketId s, short what) {
    // POLLERR is reported without being asked for, so POLLRDHUP is the only flag requested.
    // Looking with poll does not use up a pending socket error; the call under test still meets
    // it.
    pollfd p{net::netState().sockets.at(s).fd, POLLRDHUP, 0};
    int64_t end = RealMilliseconds() + 2000;
    while (RealMilliseconds() < end) {
      if (::poll(&p, 1, 0) > 0 && (p.revents & what) != 0) return true;
      usleep(200);
    }
    return false;
  }

  platform::WindowHandle window_ = platform::kNoWindow;
  net::SocketId listener_ = net::kNoSocket;
  int port_ = 0;
};

TEST_F(NetLayerTest, ReadIsPostedOnceAndReArmedByAnyReceive) {
  LoopbackPeer peer;
  net::SocketId s = AcceptPeer(&peer, ev::Read);
  ASSERT_TRUE(peer.Send("abc"));
  ASSERT_TRUE(CollectUntil(s, ev::Read));
  EXPECT_TRUE(Collect().empty()) << "no second read before a receive";
  char b[3];
  // The peek leaves all three bytes waiting but counts as a receive, so the next poll posts Read
  // again.
  EXPECT_EQ(net::recv(s, b, 1, true), 1);
  EXPECT_EQ(Collect(), (std::vector<Event>{{s, ev::Read, 0}})) << "a peek re-arms";
  EXPECT_EQ(net::recv(s, b, 3, false), 3);
  EXPECT_TRUE(Collect().empty()) << "nothing waits";
  // With the peer still connected, an empty socket gives -1 and EAGAIN; 0 would mean the stream
  // has ended.
  EXPECT_EQ(net::recv(s, b, 3, false), -1);
  EXPECT_EQ(net::lastError(), EAGAIN);
}

TEST_F(NetLayerTest, WriteFollowsAcceptAndAgainOnlyAfterAWouldBlockSend) {
  LoopbackPeer peer;
  net::SocketId s = AcceptPeer(&peer, ev::Write);
  EXPECT_EQ(Collect(), (std::vector<Event>{{s, ev::Write, 0}}));
  EXPECT_EQ(net::send(s, "x", 1), 1);
  EXPECT_TRUE(Collect().empty()) << "a send that went whole re-arms nothing";

  std::string block(1 << 20, 'z');
  int64_t end = RealMilliseconds() + 2000;
  // Partial sends are positive and keep the loop going. It has to end on the send that would
  // block, because that one re-arms the write event.
  while (net::send(s, block.data(), static_cast<int>(block.size())) > 0 && RealMilliseconds() < end) {
  }
  EXPECT_EQ(net::lastError(), EAGAIN);
  EXPECT_TRUE(Collect().empty()) << "still full";
  // The peer reads until nothing more comes, which makes room for the write event to be due.
  while (!peer.Receive(1 << 20, 50).empty()) {
  }
  EXPECT_TRUE(CollectUntil(s, ev::Write));
}

TEST_F(NetLayerTest, AcceptIsReArmedByAccept) {
  ASSERT_EQ(net::selectEvents(listener_, window_, kSocketMessage, ev::Accept), 0);
  LoopbackPeer a = LoopbackPeer::Connect(port_);
  LoopbackPeer b = LoopbackPeer::Connect(port_);
  // Two connections wait, yet one event is posted; only the accept below re-arms it for the
  // second.
  ASSERT_TRUE(CollectUntil(listener_, ev::Accept));
  EXPECT_TRUE(Collect().empty());
  uint8_t address[4] = {};
  uint16_t port = 0;
  net::SocketId first = net::accept(listener_, address, &port);
  ASSERT_NE(first, net::kNoSocket);
  EXPECT_EQ(address[0], 127);
  EXPECT_EQ(address[3], 1);
  EXPECT_NE(port, 0);
  EXPECT_TRUE(CollectUntil(listener_, ev::Accept)) << "the second connection still waits";
}

TEST_F(NetLayerTest, ConnectIsReportedOnceWithItsOutcome) {
  net::SocketId ok = net::connect("127.0.0.1", port_);
  ASSERT_NE(ok, net::kNoSocket);
  ASSERT_EQ(net::selectEvents(ok, window_, kSocketMessage, kAll), 0);
  std::vector<Event> seen;
  // Waiting for Write, the later of the two, puts the connect event before it into `seen` as well.
  ASSERT_TRUE(CollectUntil(ok, ev::Write, &seen));
  EXPECT_EQ(seen, (std::vector<Event>{{ok, ev::Connect, 0}, {ok, ev::Write, 0}}));

  // A port nobody listens on: the listener's, once closed.
  net::close(listener_);
  for (bool sendFirst : {false, true}) {
    SCOPED_TRACE(sendFirst ? "a send met the refusal first" : "the poll met the refusal");
    net::SocketId refused = net::connect("127.0.0.1", port_);
    ASSERT_NE(refused, net::kNoSocket);
    ASSERT_EQ(net::selectEvents(refused, window_, kSocketMessage, kAll), 0);
    if (sendFirst) {
      // Without this wait the send could run while the connection is still being tried and miss
      // the refusal.
      ASSERT_TRUE(Arrived(refused, POLLERR));
      EXPECT_EQ(net::send(refused, "x", 1), -1);
      // The send has used up the system's error, so the connect event below can carry ECONNREFUSED
      // only if the layer kept it.
      EXPECT_EQ(net::lastError(), ECONNREFUSED);
    }
    seen.clear();
    ASSERT_TRUE(CollectUntil(refused, ev::Connect, &seen));
    EXPECT_EQ(seen.back(), (Event{refused, ev::Connect, ECONNREFUSED}));
    // Gives a stray event a moment to become due before the poll that must find none.
    usleep(2000);
    EXPECT_TRUE(Collect().empty()) << "no write and no close after a failed connect";
    char b;
    EXPECT_EQ(net::recv(refused, &b, 1, false), 0) << "a failed connection reads as ended";
  }
}

TEST_F(NetLayerTest, CloseComesOnceAfterTheWaitingBytesHadTheirRead) {
  LoopbackPeer peer;
  net::SocketId s = AcceptPeer(&peer, ev::Read | ev::Close);
  ASSERT_TRUE(peer.Send("tail"));
  peer.Close();
  std::vector<Event> seen;
  ASSERT_TRUE(CollectUntil(s, ev::Close, &seen));
  // Close does not wait for the bytes to be received: both events come before the first recv, and
  // the four bytes can still be read after them.
  EXPECT_EQ(seen, (std::vector<Event>{{s, ev::Read, 0}, {s, ev::Close, 0}}));
  char b[8];
  EXPECT_EQ(net::recv(s, b, 8, false), 4);
  EXPECT_EQ(net::recv(s, b, 8, false), 0);
  EXPECT_TRUE(Collect().empty());
}

TEST_F(NetLayerTest, AResetIsReportedWithItsCodeWhicheverCallMetItFirst) {
  enum class First { kPoll, kReceive, kSend };
  // Each round needs its own connection, as a reset ends the one it strikes.
  for (First first : {First::kPoll, First::kReceive, First::kSend}) {
    SCOPED_TRACE(first == First::kPoll ? "poll first" : first == First::kReceive ? "receive first" : "send first");
    LoopbackPeer peer;
    net::SocketId s = AcceptPeer(&peer, ev::Close);
    peer.Reset();
    // The system hands the reset to the first call that meets it, and
    // only to that one.
    ASSERT_TRUE(Arrived(s, POLLERR));
    char b;
    if (first == First::kReceive) {
      EXPECT_EQ(net::recv(s, &b, 1, false), -1);
      EXPECT_EQ(net::lastError(), ECONNRESET);
    } else if (first == First::kSend) {
      EXPECT_EQ(net::send(s, "body", 4), -1);
      EXPECT_EQ(net::lastError(), ECONNRESET);
      // The first send took ECONNRESET from the system, so a second one sees only EPIPE. The close
      // event must still report the first code.
      EXPECT_EQ(net::send(s, "more", 4), -1);
      EXPECT_EQ(net::lastError(), EPIPE) << "the system has forgotten the reset";
    }
    std::vector<Event> seen;
    ASSERT_TRUE(CollectUntil(s, ev::Close, &seen));
    EXPECT_EQ(seen.back(), (Event{s, ev::Close, ECONNRESET}));
    // A send to the reset peer fails and raises no signal.
    EXPECT_EQ(net::send(s, "after", 5), -1);
    EXPECT_TRUE(net::lastError() == EPIPE || net::lastError() == ECONNRESET) << net::lastError();
    EXPECT_EQ(net::recv(s, &b, 1, false), 0) << "ended, nothing waits";
    net::close(s);
  }
}

TEST_F(NetLayerTest, AResetAfterThePeersCloseIsReportedAsTheCloseWhicheverCallMetIt) {
  enum class Met { kPollBetween, kPollAfterBoth, kSendAfterBoth };
  for (Met met : {Met::kPollBetween, Met::kPollAfterBoth, Met::kSendAfterBoth}) {
    SCOPED_TRACE(met == Met::kPollBetween     ? "a poll between"
                 : met == Met::kPollAfterBoth ? "both before the poll"
                                              : "both before a send");
    LoopbackPeer peer;
    net::SocketId s = AcceptPeer(&peer, ev::Read | ev::Close);
    ASSERT_TRUE(peer.Send("tail"));
    peer.EndSending();
    // The peer's orderly end has to arrive before the reset is sent, or the two could not be told
    // apart in order.
    ASSERT_TRUE(Arrived(s, POLLRDHUP));
    std::vector<Event> seen;
    if (met == Met::kPollBetween) {
      ASSERT_TRUE(CollectUntil(s, ev::Close, &seen));
    }
    peer.Reset();
    ASSERT_TRUE(Arrived(s, POLLERR));
    if (met == Met::kSendAfterBoth) {
      EXPECT_EQ(net::send(s, "x", 1), -1);
      EXPECT_EQ(net::lastError(), EPIPE);
    }
    // In the round with a poll between, the close event has already been taken; waiting for it
    // again would only run into the time limit.
    if (met != Met::kPollBetween) {
      ASSERT_TRUE(CollectUntil(s, ev::Close, &seen));
    }
    // The error is 0 in all three rounds: the peer had ended its stream before the reset, so the
    // close counts as an orderly one.
    EXPECT_EQ(seen, (std::vector<Event>{{s, ev::Read, 0}, {s, ev::Close, 0}}));
    char b[8];
    EXPECT_EQ(net::recv(s, b, 8, false), 4) << "every byte before the close is kept";
    EXPECT_EQ(net::recv(s, b, 8, false), 0);
    net::close(s);
  }
}

TEST_F(NetLayerTest, MaskZeroAndClosingDropQueuedMessagesAndIdsAreNeverReused) {
  LoopbackPeer peerA;
  net::SocketId a = AcceptPeer(&peerA, ev::Read);
  LoopbackPeer peerB;
  net::SocketId b = AcceptPeer(&peerB, ev::Read);
  ASSERT_TRUE(peerA.Send("1"));
  ASSERT_TRUE(peerB.Send("2"));
  // Polls without taking messages out, so that both stay queued for the calls below to drop.
  int64_t end = RealMilliseconds() + 2000;
  while (platform::pendingMessageCount(window_) < 2 && RealMilliseconds() < end) net::collectEvents();
  ASSERT_EQ(platform::pendingMessageCount(window_), 2u);

  // Mask zero drops the queued message of `a` alone, taking the count from 2 to 1; closing `b`
  // then takes it to 0.
  EXPECT_EQ(net::selectEvents(a, window_, kSocketMessage, 0), 0);
  EXPECT_EQ(platform::pendingMessageCount(window_), 1u);
  EXPECT_EQ(net::close(b), 0);
  EXPECT_EQ(platform::pendingMessageCount(window_), 0u);
  EXPECT_EQ(net::close(b), -1);
  EXPECT_EQ(net::lastError(), ENOTSOCK);

  LoopbackPeer peerC;
  net::SocketId c = AcceptPeer(&peerC, ev::Read);
  // Since ids only grow here, a message still naming a closed socket cannot be mistaken for one
  // about a newer socket.
  EXPECT_GT(c, b) << "the descriptor may come back, the id does not";
}

TEST_F(NetLayerTest, ConnectsToNumericAddressesOnly) {
  // Host names are not looked up, not even localhost; they fail at once with EINVAL.
  EXPECT_EQ(net::connect("localhost", port_), net::kNoSocket);
  EXPECT_EQ(net::lastError(), EINVAL);
  EXPECT_EQ(net::listen("any", 0), net::kNoSocket);

  int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_loopback;
  // The zeroed address asks for port 0, so the system picks one and getsockname reads it back. A
  // machine without IPv6 skips the rest.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) {
    if (fd >= 0) ::close(fd);
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  net::SocketId s = net::connect("::1", ntohs(addr.sin6_port));
  ASSERT_NE(s, net::kNoSocket);
  net::selectEvents(s, window_, kSocketMessage, ev::Connect);
  std::vector<Event> seen;
  EXPECT_TRUE(CollectUntil(s, ev::Connect, &seen));
  EXPECT_EQ(seen.back().error, 0);
  ::close(fd);
}

TEST_F(NetLayerTest, FaultHooksFailTheirCalls) {
  LoopbackPeer peer;
  net::SocketId s = AcceptPeer(&peer, ev::Read | ev::Write);
  // Takes the write event that follows the accept, so that the one awaited below can come only
  // from the short send.
  Collect();

  platform::fault::inject("net.send", platform::fault::Mode::Once);
  // The hook halves the send: 4 bytes become 2, while half of a single byte is 0, which is
  // reported as a would-block failure.
  EXPECT_EQ(net::send(s, "abcd", 4), 2) << "a short send: half of the bytes";
  EXPECT_EQ(peer.Receive(2), "ab");
  EXPECT_TRUE(CollectUntil(s, ev::Write)) << "a short send re-arms write";
  platform::fault::inject("net.send", platform::fault::Mode::Once);
  EXPECT_EQ(net::send(s, "e", 1), -1) << "a single byte would block";
  EXPECT_EQ(net::lastError(), EWOULDBLOCK);

  ASSERT_TRUE(peer.Send("xy"));
  ASSERT_TRUE(CollectUntil(s, ev::Read));
  platform::fault::inject("net.recv", platform::fault::Mode::Once);
  char b[2];
  // The bytes are there, but the hook fails the call before it takes them; it still counts as a
  // receive and re-arms Read.
  EXPECT_EQ(net::recv(s, b, 2, false), -1);
  EXPECT_EQ(net::lastError(), EWOULDBLOCK);
  EXPECT_EQ(Collect(), (std::vector<Event>{{s, ev::Read, 0}})) << "the failed receive re-armed read; bytes still wait";

  struct Case {
    const char* hook;
    std::function<bool()> fails;
  };
  const Case cases[] = {
      {"net.listen", [] { return net::listen("127.0.0.1", 0) == net::kNoSocket; }},
      {"net.connect", [&] { return net::connect("127.0.0.1", port_) == net::kNoSocket; }},
      {"net.accept", [&] { return net::accept(listener_, nullptr, nullptr) == net::kNoSocket; }},
      {"net.select", [&] { return net::selectEvents(s, window_, kSocketMessage, ev::Read) == -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    // Armed just before its own call and used up by it, so no case disturbs the next.
    platform::fault::inject(c.hook, platform::fault::Mode::Once);
    EXPECT_TRUE(c.fails());
    EXPECT_NE(net::lastError(), 0);
  }
  // The two are the listener and `s`.
  EXPECT_EQ(net::openSocketCount(), 2) << "no failed call left a socket behind";
}

}  // namespace
