#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/base/clock.h"
#include "network_fixture.h"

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
    if (n > 0 && ReadNetData(flooded, held.data(), n) == 0) {
      received += n;
      lettersOnly = lettersOnly && held.find_first_not_of(kLetters, 0) >= static_cast<size_t>(n);
    }
    longestMs = std::max(longestMs, RealMilliseconds() - start);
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

}  // namespace
