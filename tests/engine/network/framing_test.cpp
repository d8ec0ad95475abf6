/*
 * Checks how chunks travel over a connection: a 4-byte length, then that many bytes of payload.
 * The fixture makes one accepted connection for each test, and the peer's end sends raw bytes cut
 * at chosen places. On the receiving side the record counts the length bytes it has and the
 * payload bytes still to come, while the payload goes to a ring that the caller reads from. The
 * tests also cover partial sends, a peer that closes or resets within a chunk, how long a close
 * waits, and how much one receive may ask for.
 */
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/clock.h"
#include "network_fixture.h"
#include "platform/posix/net_state.h"
#include "platform/testing/fault_testing.h"
#include "platform/testing/net_testing.h"

namespace {

using testsupport::Framed;
using testsupport::Le32;
using testsupport::LoopbackPeer;

std::string ReadHeld(int handle, int n) {
  std::string out(static_cast<size_t>(n), '\0');
  EXPECT_EQ(ReadNetData(handle, out.data(), n), 0);
  return out;
}

class FramingTest : public NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    StartListening();
    peer_ = AcceptPeer(&h_);
    ASSERT_NE(h_, -1);
  }
  // The peer's end goes first, since a shutdown may wait a second for the rest of a chunk while
  // the peer lasts.
  void TearDown() override {
    peer_.Close();
    NetworkTest::TearDown();
  }
  // Waits for exactly n bytes. A count that has gone past n does not satisfy it, so surplus
  // payload is caught as well.
  bool HoldsBytes(int n) {
    return PumpUntil([&] { return GetNetReceivedSize(h_) == n; });
  }

  LoopbackPeer peer_;
  int h_ = -1;
};

TEST_F(FramingTest, ALengthInPiecesIsTakenWholeAndTakesNoPayloadByte) {
  std::string length = Le32(3);
  // One byte and then two more make three of the four length bytes, so the payload's size is still
  // unknown and nothing may be counted or handed out.
  for (std::string piece : {length.substr(0, 1), length.substr(1, 2)}) {
    ASSERT_TRUE(peer_.Send(piece));
    PumpPasses(5);
    EXPECT_EQ(Slot(h_).incomingLeft, 0);
    EXPECT_EQ(GetNetReceivedSize(h_), 0);
  }
  ASSERT_TRUE(peer_.Send(length.substr(3) + "abc" + Framed("de")));
  ASSERT_TRUE(HoldsBytes(5));
  EXPECT_EQ(ReadHeld(h_, 5), "abcde");
}

TEST_F(FramingTest, LengthsSplitAtEveryOffsetArriveWithEveryByteInOrder) {
  // Each length is cut after 1, 2 or 3 of its bytes, and the piece before
  // the cut ends the previous chunk's payload, as packets may cut them.
  std::string expected;
  std::string pending;
  for (int i = 0; i < 9; ++i) {
    int cut = 1 + i % 3;
    std::string payload(static_cast<size_t>(1 + i * 97), static_cast<char>('a' + i));
    std::string length = Le32(static_cast<uint32_t>(payload.size()));
    // Carries the held-back second half of the last payload and the first bytes of the new length
    // in one send. For i = 1 that is the single byte "a" and two bytes of the length 98.
    ASSERT_TRUE(peer_.Send(pending + length.substr(0, static_cast<size_t>(cut))));
    PumpPasses(3);
    EXPECT_EQ(Slot(h_).incomingLengthHave, cut) << "the length bytes are taken from the socket";
    EXPECT_EQ(Slot(h_).incomingLeft, 0);
    ASSERT_TRUE(peer_.Send(length.substr(static_cast<size_t>(cut)) + payload.substr(0, payload.size() / 2)));
    PumpPasses(3);
    pending = payload.substr(payload.size() / 2);
    expected += payload;
  }
  ASSERT_TRUE(peer_.Send(pending));
  ASSERT_TRUE(HoldsBytes(static_cast<int>(expected.size())));
  EXPECT_TRUE(ReadHeld(h_, static_cast<int>(expected.size())) == expected);
}

TEST_F(FramingTest, AChunkThatWrapsRoundTheRingsEndIsFollowedByAnother) {
  std::string first(60000, 'f');
  ASSERT_TRUE(peer_.Send(Framed(first)));
  ASSERT_TRUE(HoldsBytes(60000));
  const ByteRing& ring = Slot(h_).receiveRing;
  int capacity = ring.capacity;
  EXPECT_EQ(ReadHeld(h_, 59000), first.substr(0, 59000));
  // Longer than the room left before the block's end, shorter than all the room.
  std::string wrapping(static_cast<size_t>(capacity - 60000 + 5000), '\0');
  // The pattern repeats every 53 bytes, so a piece stored a few bytes off would not compare equal.
  for (size_t i = 0; i < wrapping.size(); ++i) wrapping[i] = static_cast<char>('A' + i % 53);
  ASSERT_TRUE(peer_.Send(Framed(wrapping) + Framed("next")));
  int held = 1000 + static_cast<int>(wrapping.size()) + 4;
  ASSERT_TRUE(HoldsBytes(held));
  ASSERT_EQ(ring.capacity, capacity) << "the bytes must wrap, not grow the block";
  EXPECT_LT(ring.writePos, ring.readPos);
  // More than the room left, in small chunks: they fill the room up to the
  // oldest held byte and then grow the block.
  std::string more;
  std::string run;
  // The free room is now 60000 - 5000 - 1000 - 4 = 53996 bytes. Forty chunks of 2000 are 80000, so
  // the 27th no longer fits and the block must grow while its bytes wrap.
  for (int i = 0; i < 40; ++i) {
    std::string chunk(2000, static_cast<char>('0' + i % 10));
    more += Framed(chunk);
    run += chunk;
  }
  ASSERT_TRUE(peer_.Send(more));
  ASSERT_TRUE(HoldsBytes(held + static_cast<int>(run.size())));
  EXPECT_TRUE(ReadHeld(h_, held + static_cast<int>(run.size())) == first.substr(59000) + wrapping + "next" + run);
}

TEST_F(FramingTest, AnEmptyChunkAddsNothingAndTheNextChunkFollows) {
  ASSERT_TRUE(peer_.Send(Le32(0) + Framed("xy")));
  ASSERT_TRUE(HoldsBytes(2));
  EXPECT_EQ(ReadHeld(h_, 2), "xy");
}

TEST_F(FramingTest, AChunkIsReadablePieceByPieceAsItArrives) {
  ASSERT_TRUE(peer_.Send(Le32(10) + "abcd"));
  ASSERT_TRUE(HoldsBytes(4));
  char b[5];
  EXPECT_EQ(PeekNetData(h_, b, 4), 0);
  EXPECT_EQ(GetNetReceivedSize(h_), 4);
  EXPECT_EQ(ReadNetData(h_, b, 5), -1) << "more than is held takes nothing";
  EXPECT_EQ(ReadHeld(h_, 4), "abcd");
  // Counts the payload still to come from the peer, 10 - 4, whatever the caller has read out of
  // the ring.
  EXPECT_EQ(Slot(h_).incomingLeft, 6);
  ASSERT_TRUE(peer_.Send("efghij"));
  ASSERT_TRUE(HoldsBytes(6));
  EXPECT_EQ(Slot(h_).incomingLeft, 0);
  EXPECT_EQ(ReadHeld(h_, 6), "efghij");
}

TEST_F(FramingTest, BytesQueuedWhileAChunkGoesOutFormTheNextChunk) {
  // More than the loopback carries while the peer does not read.
  std::string big(8 << 20, 'b');
  ASSERT_EQ(SendNetData(h_, big.data(), static_cast<int>(big.size())), 0);
  ASSERT_GT(Slot(h_).outgoingLeft, 0) << "the chunk must still be going out";
  ASSERT_EQ(SendNetData(h_, "tail", 4), 0);
  // The first chunk's length is already fixed when "tail" is queued, so the four bytes cannot join
  // it and need a length of their own.
  std::string expected = Framed(big) + Framed("tail");
  std::string got;
  EXPECT_TRUE(PumpUntil([&] {
    got += peer_.ReceiveWaiting();
    return got.size() >= expected.size();
  }));
  EXPECT_TRUE(got == expected);
}

TEST_F(FramingTest, AShortLengthSendIsCompletedBeforeThePayload) {
  // The length and its payload go in one send, of which half goes out.
  platform::fault::inject("net.send", platform::fault::Mode::Once);
  ASSERT_EQ(SendNetData(h_, "abc", 3), 0);
  EXPECT_EQ(Slot(h_).prefixLeft, 1);
  // Four length bytes and three of payload make 7, and half of that is 3. Asking for all 7 shows
  // that nothing beyond those 3 went out; the pumping below sends the last length byte before
  // "abc".
  EXPECT_EQ(peer_.Receive(7, 50), Le32(3).substr(0, 3));
  ASSERT_TRUE(PumpUntil([&] { return Slot(h_).sendRing.count == 0; }));
  EXPECT_EQ(peer_.Receive(4), Le32(3).substr(3) + "abc");
}

TEST_F(FramingTest, APeerThatClosedStaysReadableUntilItsLossIsReported) {
  for (int noAutoClose : {0, 1}) {
    SCOPED_TRACE(noAutoClose ? "without auto-close" : "with auto-close");
    NetState().noAutoClose = noAutoClose;
    int h = -1;
    LoopbackPeer peer = AcceptPeer(&h);
    ASSERT_TRUE(peer.Send(Framed("bye")));
    peer.Close();
    ASSERT_TRUE(PumpUntil([&] { return Slot(h).connected == 0; }));
    PumpPasses(3);
    EXPECT_EQ(GetNetReceivedSize(h), 3);
    EXPECT_EQ(IsNetConnected(h), 0);
    EXPECT_EQ(SendNetData(h, "x", 1), -1);
    EXPECT_EQ(ReadHeld(h, 3), "bye");
    // This pass closes the connection when auto-close is on. Without it the handle stays valid at
    // 0 until it is closed by hand.
    PumpWindowMessages();
    EXPECT_EQ(IsNetConnected(h), noAutoClose ? 0 : -1);
    if (noAutoClose) {
      EXPECT_EQ(CloseNetHandle(h), 0);
    }
    EXPECT_EQ(IsNetConnected(h), -1);
  }
}

TEST_F(FramingTest, APeerThatEndsAtAnyByteOfAChunkLeavesWhatCameBeforeReadable) {
  const std::string next = Framed("tail");
  struct Case {
    const char* name;
    bool reset;
    bool takenFirst;  // the layer took the bytes before the end came, or finds both waiting
  };
  const Case cases[] = {
      {"closed after the bytes were taken", false, true},
      {"closed with the bytes waiting", false, false},
      {"reset after the bytes were taken", true, true},
      {"reset with the bytes waiting", true, false},
  };
  for (const Case& c : cases) {
    for (size_t cut = 0; cut <= next.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", the next chunk cut after " + std::to_string(cut) + " bytes");
      int h = -1;
      LoopbackPeer peer = AcceptPeer(&h);
      const std::string sent = Framed("head") + next.substr(0, cut);
      // The first 4 bytes of the cut chunk are its length and are not handed out. A cut of 6
      // leaves "headta" readable, a cut of 3 just "head".
      const std::string held = "head" + (cut > 4 ? next.substr(4, cut - 4) : "");
      ASSERT_TRUE(peer.Send(sent));
      const int fd = platform::net::netState().sockets.at(Slot(h).socket).fd;
      // Bytes that the system has received for the connection's own socket and that have not been
      // taken yet.
      auto waiting = [fd] {
        int n = -1;
        return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
      };
      if (c.takenFirst) {
        // The held size alone does not show whether a partial length was taken: with a cut of 3 it
        // is 4 either way. The socket must be empty too.
        ASSERT_TRUE(
            PumpUntil([&] { return GetNetReceivedSize(h) == static_cast<int>(held.size()) && waiting() == 0; }));
      } else {
        // Nothing pumps until the bytes and the end both wait in the socket.
        for (int64_t end = testsupport::RealMilliseconds() + 2000;
             waiting() != static_cast<int>(sent.size()) && testsupport::RealMilliseconds() < end;) {
          RealPause();
        }
        ASSERT_EQ(waiting(), static_cast<int>(sent.size()));
      }
      if (c.reset) {
        peer.Reset();
      } else {
        peer.Close();
      }
      ASSERT_TRUE(PumpUntil([&] { return Slot(h).connected == 0; }));
      EXPECT_EQ(GetNetReceivedSize(h), static_cast<int>(held.size()));
      // One byte longer than what is held, so the first read asks for too much and must fail
      // without taking anything; the second then gets the held bytes whole.
      std::string got(held.size() + 1, '\0');
      EXPECT_EQ(ReadNetData(h, got.data(), static_cast<int>(got.size())), -1) << "nothing of the cut length";
      ASSERT_EQ(ReadNetData(h, got.data(), static_cast<int>(held.size())), 0);
      EXPECT_EQ(got.substr(0, held.size()), held);
      EXPECT_EQ(IsNetConnected(h), 0) << "a loss, not a broken stream";
      PumpWindowMessages();
      EXPECT_EQ(IsNetConnected(h), -1) << "closed by the pass after the loss was told";
    }
  }
}

TEST_F(FramingTest, CloseWaitsASecondForHalfAChunkOrForUnsentBytesWhileThePeerLasts) {
  struct Case {
    const char* name;
    std::string fromPeer;
    bool peerCloses;
    int queued;  // bytes the connection sends to a peer that does not read
    uint32_t minMs;
    uint32_t maxMs;
  };
  const Case cases[] = {
      {"nothing pending", "", false, 0, 0, 5},
      {"half a chunk, the peer silent", Le32(10) + "abc", false, 0, 1000, 1200},
      {"half a chunk, the peer gone", Le32(10) + "abc", true, 0, 0, 5},
      {"unsent bytes, the peer not reading", "", false, 8 << 20, 1000, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int h = -1;
    LoopbackPeer peer = AcceptPeer(&h);
    ASSERT_TRUE(peer.Send(c.fromPeer));
    if (c.peerCloses) peer.Close();
    if (c.queued > 0) {
      std::string bytes(static_cast<size_t>(c.queued), 'q');
      ASSERT_EQ(SendNetData(h, bytes.data(), c.queued), 0);
    }
    int held = c.fromPeer.empty() ? 0 : 3;
    // The close is timed from a settled state: the half chunk has been taken and, where the peer
    // closes, the loss has been noticed. Otherwise the close might wait for a peer not yet known
    // to be gone.
    ASSERT_TRUE(PumpUntil([&] { return Slot(h).receiveRing.count == held && (!c.peerCloses || !Slot(h).connected); }));
    if (c.queued > 0) {
      ASSERT_GT(Slot(h).sendRing.count, 0) << "the peer must have been sent more than it holds";
    }
    uint32_t start = ReadMillisecondClock(0);
    EXPECT_EQ(CloseNetHandle(h), 0);
    uint32_t elapsed = ReadMillisecondClock(0) - start;
    EXPECT_GE(elapsed, c.minMs);
    EXPECT_LT(elapsed, c.maxMs);
  }
}

TEST_F(FramingTest, AReceiveAsksForAtMost128KiBBeyondTheRestOfTheChunk) {
  // A chunk of a mebibyte, read whole, leaves the ring room for far more
  // than one receive of small chunks may ask for.
  const int bigSize = 1 << 20;
  std::string big(static_cast<size_t>(bigSize), 'b');
  // The peer sends from its own thread because a mebibyte may not fit the socket's buffers, and
  // this thread has to pump to make room.
  std::thread bigSender([&] { EXPECT_TRUE(peer_.Send(Framed(big), 5000)); });
  std::string got(big.size(), '\0');
  // The read is refused until the whole chunk is held, so the ring must grow to at least its size.
  EXPECT_TRUE(PumpUntil([&] { return ReadNetData(h_, got.data(), bigSize) == 0; }));
  bigSender.join();
  ASSERT_TRUE(got == big);
  ASSERT_GE(Slot(h_).receiveRing.capacity, bigSize);

  // Small chunks then: every receive asks for 128 KiB at most, and so
  // parses a bounded piece of them.
  std::string smalls;
  for (int i = 0; i < 4096; ++i) smalls += Framed(std::string(100, static_cast<char>('a' + i % 26)));
  // Recording starts after the big chunk, since a receive within a chunk may ask for the rest of
  // it, here up to a mebibyte.
  platform::net::recordReceiveLengths(true);
  std::thread smallSender([&] { EXPECT_TRUE(peer_.Send(smalls, 5000)); });
  EXPECT_TRUE(HoldsBytes(4096 * 100));
  smallSender.join();
  std::vector<int> lengths = platform::net::receiveLengths();
  platform::net::recordReceiveLengths(false);
  ASSERT_FALSE(lengths.empty());
  // Equality shows that the limit of 131072 bytes is reached as well as kept, though the ring has
  // room for far more.
  EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 128 * 1024);
}

}  // namespace
