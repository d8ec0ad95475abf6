#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/base/clock.h"
#include "network_fixture.h"
#include "platform/posix/net_state.h"
#include "platform/testing/fault_testing.h"
#include "platform/testing/net_testing.h"

namespace {

using testsupport::Framed;
using testsupport::Le32;
using testsupport::LoopbackPeer;
using testsupport::RealMilliseconds;

constexpr const char* kLetters = "abcdefghijklmnopqrstuvwxyz";

class HostilePeerTest : public NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    StartListening();
  }
};

TEST_F(HostilePeerTest, ALengthNoRingCanHoldBreaksTheConnection) {
  struct Case {
    const char* name;
    std::string bytes;
    int heldFirst;
  };
  const Case cases[] = {
      {"negative", Le32(0xFFFFFFFBu) + "junk", 0},
      {"2^31", Le32(0x80000000u) + "junk", 0},
      {"2^31 - 1", Le32(0x7FFFFFFFu) + "junk", 0},
      {"2^31 - 1 with 5 bytes held", Framed("hello") + Le32(0x7FFFFFFFu) + "junk", 5},
      {"one past what a ring holds", Le32(0x7FFFFFFFu - 999) + "junk", 0},
      {"one past what a ring holds with 5 bytes held", Framed("hello") + Le32(0x7FFFFFFFu - 1004) + "junk", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int h = -1;
    LoopbackPeer peer = AcceptPeer(&h);
    ASSERT_TRUE(peer.Send(c.bytes));
    ASSERT_TRUE(PumpUntil([&] { return Slot(h).error == 1; }));
    EXPECT_EQ(Slot(h).receiveRing.count, c.heldFirst);
    EXPECT_LT(Slot(h).receiveRing.capacity, 1 << 20) << "nothing reserved for the claimed length";
    char b[5];
    EXPECT_EQ(ReadNetData(h, b, c.heldFirst), -1);
    EXPECT_EQ(IsNetConnected(h), -1);
    PumpWindowMessages();
    EXPECT_EQ(Slot(h).inUse, 0) << "closed by the next pass";
    EXPECT_TRUE(peer.WaitForEnd());
  }
}

TEST_F(HostilePeerTest, TheLargestLengthARingCanHoldIsTaken) {
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t length;
    int held;
  };
  const Case cases[] = {
      {"nothing held", Le32(0x7FFFFFFFu - 1000) + "junk", 0x7FFFFFFFu - 1000, 4},
      {"5 bytes held", Framed("hello") + Le32(0x7FFFFFFFu - 1005) + "junk", 0x7FFFFFFFu - 1005, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int h = -1;
    LoopbackPeer peer = AcceptPeer(&h);
    ASSERT_TRUE(peer.Send(c.bytes));
    EXPECT_TRUE(PumpUntil([&] { return GetNetReceivedSize(h) == c.held; }));
    EXPECT_EQ(Slot(h).incomingLeft, static_cast<int32_t>(c.length - 4));
    EXPECT_EQ(IsNetConnected(h), 1);
    EXPECT_LE(Slot(h).receiveRing.capacity, kNetReceiveLimitDefault + kByteRingSlack);
    peer.Close();
    ASSERT_TRUE(PumpUntil([&] { return IsNetConnected(h) == 0; }));
    EXPECT_EQ(CloseNetHandle(h), 0);
  }
}

TEST_F(HostilePeerTest, ALengthLeftHalfSentAndAFloodKeepEveryCallShort) {
  int stalled = -1;
  LoopbackPeer staller = AcceptPeer(&stalled);
  ASSERT_TRUE(staller.Send(Le32(100).substr(0, 2)));
  int flooded = -1;
  LoopbackPeer flooder = AcceptPeer(&flooded);

  // The flood comes from a thread of its own, so that it goes on while
  // the engine receives.
  std::atomic<bool> stop{false};
  std::string chunks;
  for (int i = 0; i < 256; ++i) chunks += Framed(std::string(61, static_cast<char>('a' + i % 26)));
  std::thread flood([&] {
    for (size_t at = 0; !stop;) {
      size_t sent = flooder.SendSome(chunks.substr(at));
      if (sent == 0) std::this_thread::yield();
      at = (at + sent) % chunks.size();
    }
  });
  int64_t longestMs = 0;
  int64_t received = 0;
  std::string held(1 << 20, '\0');
  bool lettersOnly = true;  // no length byte is taken for payload
  for (int64_t end = RealMilliseconds() + 200; RealMilliseconds() < end;) {
    int64_t start = RealMilliseconds();
    EXPECT_EQ(PumpWindowMessages(), 0);
    int n = std::min(GetNetReceivedSize(flooded), static_cast<int>(held.size()));
    bool read = n > 0 && ReadNetData(flooded, held.data(), n) == 0;
    // The calls are timed, not the test's look at what they read.
    longestMs = std::max(longestMs, RealMilliseconds() - start);
    if (read) {
      received += n;
      lettersOnly = lettersOnly && held.find_first_not_of(kLetters, 0) >= static_cast<size_t>(n);
    }
  }
  stop = true;
  flood.join();
  EXPECT_LT(longestMs, 100);
  EXPECT_GT(received, 0);
  EXPECT_TRUE(lettersOnly);
  EXPECT_EQ(Slot(stalled).incomingLeft, 0);
  EXPECT_EQ(GetNetReceivedSize(stalled), 0);
  EXPECT_EQ(IsNetConnected(stalled), 1);
}

TEST_F(HostilePeerTest, AReceiveStepEndsAfterABoundedNumberOfLengths) {
  // Empty chunks take no room in the ring, so that only the step's own bound
  // ends a step that a peer keeps fed with them; a small limit makes every
  // receive small.
  const int limit = 16;
  const int empties = 4096;
  ASSERT_EQ(SetNetReceiveLimit(limit), 0);
  int h = -1;
  LoopbackPeer peer = AcceptPeer(&h);
  ASSERT_TRUE(peer.Send(std::string(4 * empties, '\0') + Framed("end")));
  platform::fault::setTracing(true);
  char b[3] = {};
  EXPECT_EQ(ReadNetData(h, b, 1), -1) << "a read took every empty chunk and what follows them";
  platform::fault::setTracing(false);
  // A step for the read event that the opening pump dispatches and one for
  // the read, each ending after 1024 lengths: 4 in each receive of 16 bytes.
  int receives = 0;
  for (const std::string& call : platform::fault::trace()) receives += call == "net.recv" ? 1 : 0;
  platform::fault::clearTrace();
  EXPECT_GE(receives, 1024 / 4);
  EXPECT_LE(receives, 2 * 1024 / 4);
  EXPECT_TRUE(PumpUntil([&] { return ReadNetData(h, b, 3) == 0; }));
  EXPECT_EQ(std::string(b, 3), "end");
}

// A payload byte that tells its place in the stream.
char StreamByte(int64_t at) { return static_cast<char>(at * 7 + at / 251); }

TEST_F(HostilePeerTest, AFloodThatTheProgramDoesNotReadStaysInTheSocketPastTheReceiveLimit) {
  struct Case {
    const char* name;
    int limit;  // 0: the default
  };
  const Case cases[] = {{"the default", 0}, {"a limit of 256 KiB", 256 * 1024}};
  EXPECT_EQ(SetNetReceiveLimit(0), -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.limit != 0) {
      ASSERT_EQ(SetNetReceiveLimit(c.limit), 0);
    }
    int limit = c.limit != 0 ? c.limit : 4 * 1024 * 1024;
    int h = -1;
    LoopbackPeer peer = AcceptPeer(&h);
    // More than the socket buffers of both ends hold besides the limit.
    const int64_t total = limit + (int64_t{24} << 20);
    std::string stream;
    for (int64_t at = 0; at < total;) {
      int64_t size = std::min<int64_t>(total - at, 1 << 20);
      std::string payload(static_cast<size_t>(size), '\0');
      for (int64_t i = 0; i < size; ++i) payload[static_cast<size_t>(i)] = StreamByte(at + i);
      stream += Framed(payload);
      at += size;
    }
    std::atomic<bool> sent{false};
    std::thread sender([&] { sent = peer.Send(stream, 20000); });

    // The program pumps and does not read: the ring fills to the limit and
    // no further; one read takes no more than it gave room for.
    EXPECT_TRUE(PumpUntil([&] { return Slot(h).receiveRing.count == limit; }));
    PumpPasses(20);
    char one = 0;
    EXPECT_EQ(ReadNetData(h, &one, 1), 0);
    EXPECT_EQ(one, StreamByte(0));
    EXPECT_EQ(GetNetReceivedSize(h), limit);
    EXPECT_LE(Slot(h).receiveRing.capacity, limit + kByteRingSlack);
    EXPECT_FALSE(sent) << "the peer is held back";

    // Reading lets the rest come, every byte in order.
    std::string held(1 << 20, '\0');
    int64_t received = 1;
    bool inOrder = true;
    for (int64_t end = RealMilliseconds() + 20000; received < total && RealMilliseconds() < end;) {
      PumpWindowMessages();
      int n = std::min(GetNetReceivedSize(h), static_cast<int>(held.size()));
      if (n <= 0 || ReadNetData(h, held.data(), n) != 0) continue;
      for (int i = 0; i < n && inOrder; ++i) inOrder = held[static_cast<size_t>(i)] == StreamByte(received + i);
      received += n;
      EXPECT_LE(Slot(h).receiveRing.capacity, limit + kByteRingSlack);
    }
    sender.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(received, total);
    EXPECT_TRUE(inOrder);
  }
}

TEST_F(HostilePeerTest, AReadLargerThanTheReceiveLimitSucceedsOnceItsBytesHaveCome) {
  struct Case {
    const char* name;
    int limit;  // 0: the default
    int size;   // the one read, and the chunk that the peer sends
    bool peekFirst;
  };
  const Case cases[] = {
      {"64 KiB limit, a read of 100,000", 65536, 100000, false},
      {"64 KiB limit, a peek of 100,000 and then the read", 65536, 100000, true},
      {"64 KiB limit, a read of one byte more", 65536, 65537, false},
      {"the default limit, a read of one byte more", 0, kNetReceiveLimitDefault + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SetNetReceiveLimit(c.limit != 0 ? c.limit : kNetReceiveLimitDefault), 0);
    int h = -1;
    LoopbackPeer peer = AcceptPeer(&h);
    // The chunk, and as much again after it that no read asks for.
    std::string payload(static_cast<size_t>(c.size), '\0');
    for (int i = 0; i < c.size; ++i) payload[static_cast<size_t>(i)] = StreamByte(i);
    std::string after(static_cast<size_t>(c.size), 'a');
    std::atomic<bool> sent{false};
    std::thread sender([&] { sent = peer.Send(Framed(payload) + Framed(after), 5000); });

    std::string got(static_cast<size_t>(c.size), '\0');
    auto take = [&](bool peek) {
      return (peek ? PeekNetData(h, got.data(), c.size) : ReadNetData(h, got.data(), c.size)) == 0;
    };
    EXPECT_TRUE(PumpUntil([&] { return take(c.peekFirst); }));
    EXPECT_TRUE(got == payload);
    if (c.peekFirst) {
      got.assign(got.size(), '\0');
      EXPECT_TRUE(take(false));
      EXPECT_TRUE(got == payload);
    }
    // What comes after fills the ring up to the size asked and no further.
    PumpPasses(20);
    EXPECT_LE(Slot(h).receiveRing.capacity, c.size + kByteRingSlack);
    EXPECT_TRUE(PumpUntil([&] { return ReadNetData(h, got.data(), c.size) == 0; }));
    EXPECT_TRUE(got == after);
    sender.join();
    EXPECT_TRUE(sent);
  }
}

TEST_F(HostilePeerTest, AReadNoRingCanHoldOrWithoutABufferIsRefusedAndLosesNothing) {
  EnableLog();
  int h = -1;
  LoopbackPeer peer = AcceptPeer(&h);
  ASSERT_TRUE(peer.Send(Framed("kept")));
  ASSERT_TRUE(PumpUntil([&] { return GetNetReceivedSize(h) == 4; }));
  char b[4] = {};
  for (int size : {INT32_MAX, INT32_MAX - kByteRingSlack + 1}) {
    EXPECT_EQ(ReadNetData(h, b, size), -1) << size;
    EXPECT_EQ(PeekNetData(h, b, size), -1) << size;
  }
  // One line a connection, however often a program asks: a second
  // connection's refusal has a line of its own.
  auto refusals = [&] {
    const std::string log = LogText();
    int count = 0;
    for (size_t at = log.find("バイトの読み込みは受信できる大きさを超えるので拒否しました\n"); at != std::string::npos;
         at = log.find("バイトの読み込みは受信できる大きさを超えるので拒否しました\n", at + 1)) {
      ++count;
    }
    return count;
  };
  EXPECT_EQ(refusals(), 1) << LogText();
  int other = -1;
  LoopbackPeer otherPeer = AcceptPeer(&other);
  EXPECT_EQ(ReadNetData(other, b, INT32_MAX), -1);
  EXPECT_EQ(ReadNetData(other, b, INT32_MAX), -1);
  EXPECT_EQ(refusals(), 2) << LogText();
  EXPECT_EQ(Slot(h).receiveAllowance, 0);
  // The largest size a connection holds is taken, unlogged.
  EXPECT_EQ(ReadNetData(h, b, kNetReceiveHeldMax), -1);
  EXPECT_EQ(Slot(h).receiveAllowance, kNetReceiveHeldMax);
  EXPECT_EQ(LogText().find(std::to_string(kNetReceiveHeldMax) + " バイト"), std::string::npos) << LogText();
  EXPECT_EQ(ReadNetData(h, nullptr, 4), -1);
  EXPECT_EQ(PeekNetData(h, nullptr, 4), -1);
  EXPECT_EQ(SendNetData(h, nullptr, 4), -1);
  EXPECT_EQ(IsNetConnected(h), 1);
  EXPECT_EQ(ReadNetData(h, b, 4), 0);
  EXPECT_EQ(std::string(b, 4), "kept");
}

TEST_F(HostilePeerTest, ASendOfExactlyTheSendLimitIsQueuedAndOneByteMoreIsRefused) {
  for (auto set : {SetNetReceiveLimit, SetNetSendLimit}) {
    EXPECT_EQ(set(INT32_MIN), -1);
    EXPECT_EQ(set(0), -1);
    EXPECT_EQ(set(1), 0);
  }
  const int limit = 1000;
  ASSERT_EQ(SetNetSendLimit(limit), 0);
  int h = -1;
  LoopbackPeer peer = AcceptPeer(&h);
  const std::string bytes(limit + 1, 's');
  EXPECT_EQ(SendNetData(h, bytes.data(), limit + 1), -1);
  EXPECT_EQ(GetNetUnsentSize(h), 0);
  EXPECT_EQ(SendNetData(h, bytes.data(), limit), 0);
  EXPECT_EQ(peer.Receive(4 + limit), Framed(bytes.substr(0, limit)));
}

TEST_F(HostilePeerTest, SendsToAPeerThatDoesNotReadAreRefusedPastTheSendLimit) {
  EnableLog();
  EXPECT_EQ(NetState().sendLimit, 64 * 1024 * 1024);
  EXPECT_EQ(SetNetSendLimit(0), -1);
  const int limit = 1 << 20;
  ASSERT_EQ(SetNetSendLimit(limit), 0);
  int h = -1;
  LoopbackPeer peer = AcceptPeer(&h);
  const std::string piece(64 * 1024, 'p');
  int64_t accepted = 0;
  while (SendNetData(h, piece.data(), static_cast<int>(piece.size())) == 0) {
    accepted += static_cast<int64_t>(piece.size());
    ASSERT_LT(accepted, int64_t{1} << 30);
  }
  int unsent = GetNetUnsentSize(h);
  EXPECT_EQ(unsent, Slot(h).sendRing.count);
  EXPECT_LE(unsent, limit);
  EXPECT_GT(unsent + static_cast<int>(piece.size()), limit) << "refused only past the limit";
  // The kernel may take more of the queue at any moment (its buffers grow), so
  // the second refusal of the run asks for more than the limit itself.
  const std::string tooLarge(static_cast<size_t>(limit) + 1, 'q');
  EXPECT_EQ(SendNetData(h, tooLarge.data(), static_cast<int>(tooLarge.size())), -1);
  EXPECT_EQ(IsNetConnected(h), 1) << "a refusal does not break the connection";
  std::string log = LogText();
  size_t line = log.find("送信を拒否しました\n");
  EXPECT_NE(line, std::string::npos) << log;
  EXPECT_EQ(log.find("送信を拒否しました", line + 1), std::string::npos) << "one line for a run of refusals";

  // Once the peer reads, the queue drains and sends are taken again.
  int64_t got = 0;
  EXPECT_TRUE(PumpUntil([&] {
    got += static_cast<int64_t>(peer.ReceiveWaiting().size());
    return GetNetUnsentSize(h) == 0;
  }));
  EXPECT_EQ(SendNetData(h, piece.data(), static_cast<int>(piece.size())), 0);
  EXPECT_TRUE(PumpUntil([&] {
    got += static_cast<int64_t>(peer.ReceiveWaiting().size());
    return got > accepted + static_cast<int64_t>(piece.size());
  }));
}

TEST_F(HostilePeerTest, AResetMidChunkEndsTheConnectionAndASendAfterItIsRefused) {
  int h = -1;
  LoopbackPeer peer = AcceptPeer(&h);
  ASSERT_TRUE(peer.Send(Le32(100) + "0123456789"));
  ASSERT_TRUE(PumpUntil([&] { return GetNetReceivedSize(h) == 10; }));
  peer.Reset();
  ASSERT_TRUE(PumpUntil([&] { return Slot(h).connected == 0; }));
  EXPECT_EQ(SendNetData(h, "after", 5), -1);
  char b[10];
  EXPECT_EQ(ReadNetData(h, b, 10), 0);
  EXPECT_EQ(IsNetConnected(h), 0);
  // The close that auto-close makes does not wait for the rest of the chunk.
  uint32_t start = ReadMillisecondClock(0);
  PumpWindowMessages();
  EXPECT_LT(ReadMillisecondClock(0) - start, 50u);
  EXPECT_EQ(IsNetConnected(h), -1);
}

TEST_F(HostilePeerTest, AResetThatASendMeetsFirstIsToldAsAResetAndWhatCameStaysReadable) {
  for (int plain : {0, 1}) {
    SCOPED_TRACE(plain ? "plain" : "framed");
    NetState().noFraming = plain;
    int h = -1;
    LoopbackPeer peer = AcceptPeer(&h);
    ASSERT_NE(h, -1);
    ASSERT_TRUE(peer.Send(plain ? "last" : Framed("last")));
    ASSERT_TRUE(PumpUntil([&] { return GetNetReceivedSize(h) == (plain ? 1 : 4); }));
    peer.Reset();
    // The reset reaches the socket after the layer's last poll, so that the
    // program's send meets it first.
    pollfd p{platform::net::netState().sockets.at(Slot(h).socket).fd, 0, 0};
    auto resetWaits = [&] { return ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0; };
    for (int64_t end = RealMilliseconds() + 2000; !resetWaits() && RealMilliseconds() < end;) RealPause();
    ASSERT_TRUE(resetWaits());
    platform::net::holdOperationPolls();
    // A framed send is queued; its flush meets the reset.
    EXPECT_EQ(SendNetData(h, "x", 1), plain ? -1 : 0);
    ASSERT_FALSE(resetWaits()) << "the send took the reset";
    ASSERT_TRUE(PumpUntil([&] { return IsNetConnected(h) == 0; }));
    EXPECT_EQ(IsNetConnectionReset(h), 1);
    char b[8] = {};
    EXPECT_EQ(ReadNetData(h, b, plain ? 8 : 4), plain ? 4 : 0);
    EXPECT_EQ(std::string(b, 4), "last");
    EXPECT_EQ(SendNetData(h, "y", 1), -1);
  }
}

}  // namespace
