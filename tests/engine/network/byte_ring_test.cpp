/*
 * Checks a growing circular byte buffer by the bytes it gives back and by the exact positions,
 * count and capacity it holds after each step. The edge cases run from a table, each on a fresh
 * ring, and several start from the same wrapped state, in which the held bytes run past the
 * block's end. The remaining tests bound the cost of many appends and pin down who owns the
 * storage after an init or a free.
 */
#include "engine/network/byte_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Frees the ring when the scope ends, also when a failed ASSERT leaves the test early. A zeroed
// ring counts as a valid empty one.
struct RingGuard {
  ByteRing ring{};
  ~RingGuard() { ByteRingFree(&ring); }
};

std::string Read(ByteRing* ring, int n, int peek = 0) {
  std::string out(static_cast<size_t>(n), '\0');
  EXPECT_EQ(ByteRingRead(ring, out.data(), n, peek), 0);
  return out;
}

struct Layout {
  int32_t readPos, writePos, count, capacity;
};

void ExpectLayout(const ByteRing& r, Layout want) {
  EXPECT_EQ(r.readPos, want.readPos);
  EXPECT_EQ(r.writePos, want.writePos);
  EXPECT_EQ(r.count, want.count);
  EXPECT_EQ(r.capacity, want.capacity);
}

// A ring of 1005 bytes whose 10 held bytes "0123456789" wrap: 5 at the end,
// 5 from byte 0.
void MakeWrapped(ByteRing* r) {
  // The first write makes the block 5 + 1000 = 1005 bytes. With 995 more, 1000 are held and the
  // write position is 1000; reading them all brings the read position there too. Of the ten
  // digits, five then fill bytes 1000 to 1004 and five go to bytes 0 to 4.
  ASSERT_EQ(ByteRingWrite(r, "xxxxx", 5), 0);
  std::string fill(995, 'f');
  ASSERT_EQ(ByteRingWrite(r, fill.data(), 995), 0);
  Read(r, 1000);
  ASSERT_EQ(ByteRingWrite(r, "0123456789", 10), 0);
  ExpectLayout(*r, {1000, 5, 10, 1005});
}

TEST(ByteRingTest, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void(ByteRing*)> run;
  };
  const Case cases[] = {
      {"a first write of 5 bytes takes a block of 5 + 1000",
       [](ByteRing* r) {
         ASSERT_EQ(ByteRingWrite(r, "hello", 5), 0);
         ExpectLayout(*r, {0, 5, 5, 1005});
         EXPECT_EQ(Read(r, 5), "hello");
       }},
      {"reserving 0 on an empty ring allocates nothing",
       [](ByteRing* r) {
         EXPECT_EQ(ByteRingReserve(r, 0), 0);
         EXPECT_EQ(r->data, nullptr);
         EXPECT_EQ(r->capacity, 0);
       }},
      {"a reservation that fits moves no byte, even when the bytes wrap",
       [](ByteRing* r) {
         MakeWrapped(r);
         const uint8_t* before = r->data;
         // 10 held and 995 asked for make exactly 1005, the whole block.
         EXPECT_EQ(ByteRingReserve(r, 995), 0);
         EXPECT_EQ(r->data, before);
         ExpectLayout(*r, {1000, 5, 10, 1005});
       }},
      {"a growth while the bytes wrap lays them out from byte 0 in order",
       [](ByteRing* r) {
         MakeWrapped(r);
         // One byte more than fits. The need plus the slack is 10 + 996 + 1000 = 2006, so doubling
         // to 2010 gives the larger block and wins.
         EXPECT_EQ(ByteRingReserve(r, 996), 0);
         ExpectLayout(*r, {0, 10, 10, 2 * 1005});
         EXPECT_EQ(Read(r, 10), "0123456789");
       }},
      {"a growth past twice the block takes what is needed plus the slack",
       [](ByteRing* r) {
         MakeWrapped(r);
         EXPECT_EQ(ByteRingReserve(r, 5000), 0);
         ExpectLayout(*r, {0, 10, 10, 10 + 5000 + 1000});
         EXPECT_EQ(Read(r, 10), "0123456789");
       }},
      {"a ceiling stops the doubling but not what is needed",
       [](ByteRing* r) {
         MakeWrapped(r);
         // Doubling to 2010 is over the ceiling of 1500, but the need plus the slack, 2006, is
         // taken although it is over the ceiling as well. In the next call the need plus the slack
         // is 3010 and doubling would give 4012, so the ceiling of 3500 decides.
         EXPECT_EQ(ByteRingReserveWithin(r, 996, 1500), 0);
         ExpectLayout(*r, {0, 10, 10, 10 + 996 + 1000});
         EXPECT_EQ(ByteRingReserveWithin(r, 2000, 3500), 0);
         ExpectLayout(*r, {0, 10, 10, 3500});
         EXPECT_EQ(Read(r, 10), "0123456789");
       }},
      {"a write ending at the last byte leaves the write position at the capacity; the next starts at 0",
       [](ByteRing* r) {
         ASSERT_EQ(ByteRingWrite(r, "ab", 2), 0);
         Read(r, 2);
         std::string fill(1000, 'f');
         ASSERT_EQ(ByteRingWrite(r, fill.data(), 1000), 0);
         ExpectLayout(*r, {2, 1002, 1000, 1002});
         ASSERT_EQ(ByteRingWrite(r, "de", 2), 0);
         // Equal positions stand for a full ring here and for an empty one elsewhere; the count
         // tells them apart.
         ExpectLayout(*r, {2, 2, 1002, 1002});
         EXPECT_EQ(Read(r, 1002), fill + "de");
       }},
      {"a peek gives what the next read takes and leaves the count",
       [](ByteRing* r) {
         MakeWrapped(r);
         EXPECT_EQ(Read(r, 7, 1), "0123456");
         EXPECT_EQ(r->count, 10);
         EXPECT_EQ(Read(r, 7), "0123456");
         EXPECT_EQ(r->count, 3);
       }},
      {"reading one byte more than held fails and changes nothing, not even the folding",
       [](ByteRing* r) {
         ASSERT_EQ(ByteRingWrite(r, "ab", 2), 0);
         std::string fill(1000, 'f');
         ASSERT_EQ(ByteRingWrite(r, fill.data(), 1000), 0);
         Read(r, 1002);
         // The read position stays at the capacity until a later call folds it to 0. A refused
         // read must not do that folding.
         ExpectLayout(*r, {1002, 0, 0, 1002});
         char b;
         EXPECT_EQ(ByteRingRead(r, &b, 1, 0), -1);
         ExpectLayout(*r, {1002, 0, 0, 1002});
       }},
      {"a negative length is refused everywhere and loses nothing",
       [](ByteRing* r) {
         ASSERT_EQ(ByteRingWrite(r, "keep", 4), 0);
         char b[4];
         EXPECT_EQ(ByteRingReserve(r, -1), -1);
         EXPECT_EQ(ByteRingWrite(r, "x", -1), -1);
         EXPECT_EQ(ByteRingRead(r, b, -1, 0), -1);
         ExpectLayout(*r, {0, 4, 4, 1004});
         EXPECT_EQ(Read(r, 4), "keep");
       }},
      {"a size past 2^31 - 1 is refused in 64 bits and loses nothing",
       [](ByteRing* r) {
         ASSERT_EQ(ByteRingWrite(r, "hello", 5), 0);
         EXPECT_EQ(ByteRingReserve(r, INT32_MAX), -1);
         // 5 held, this size and the slack of 1000 add up to INT32_MAX + 1, the smallest sum that
         // is refused; in 32 bits it would overflow to a negative number.
         EXPECT_EQ(ByteRingReserve(r, INT32_MAX - 5 - 999), -1);
         EXPECT_EQ(ByteRingWrite(r, "x", INT32_MAX), -1);
         ExpectLayout(*r, {0, 5, 5, 1005});
         EXPECT_EQ(Read(r, 5), "hello");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RingGuard g;
    c.run(&g.ring);
  }
}

TEST(ByteRingTest, ManyAppendsCopyEachByteABoundedNumberOfTimes) {
  constexpr int kPiece = 64 * 1024;
  constexpr int kPieces = 512;  // 32 MiB
  RingGuard g;
  std::string piece(kPiece, '\0');
  int64_t moved = 0;
  int growths = 0;
  for (int i = 0; i < kPieces; ++i) {
    piece.assign(kPiece, static_cast<char>('a' + i % 26));
    const uint8_t* before = g.ring.data;
    int held = g.ring.count;
    ASSERT_EQ(ByteRingWrite(&g.ring, piece.data(), kPiece), 0);
    if (g.ring.data != before) {
      moved += held;  // a growth copies every held byte to the new block
      ++growths;
    }
    // A read now and then puts the held bytes round the wrap.
    if (i % 3 == 2) {
      // Piece i / 3 is the oldest one held: i = 2 reads piece 0, i = 5 reads piece 1. Two pieces
      // in three stay, so the ring keeps growing while it wraps.
      EXPECT_EQ(Read(&g.ring, kPiece), std::string(kPiece, static_cast<char>('a' + (i / 3) % 26)));
    }
  }
  // Doubling keeps the copied bytes within twice those written. Growth by a fixed step would copy
  // the held bytes again and again and break this bound.
  EXPECT_LE(moved, int64_t{2} * kPiece * kPieces);
  EXPECT_LE(growths, 20);
  EXPECT_LE(g.ring.capacity, 2 * (g.ring.count + kPiece + kByteRingSlack));
}

TEST(ByteRingTest, CountDoesNotFoldAndInitClearsWithoutReleasing) {
  RingGuard g;
  ASSERT_EQ(ByteRingWrite(&g.ring, "ab", 2), 0);
  std::string fill(1000, 'f');
  ASSERT_EQ(ByteRingWrite(&g.ring, fill.data(), 1000), 0);
  EXPECT_EQ(ByteRingCount(&g.ring), 1002);
  Read(&g.ring, 1002);
  EXPECT_EQ(ByteRingCount(&g.ring), 0);
  ExpectLayout(g.ring, {1002, 0, 0, 1002});  // the read position still at the capacity

  // Init forgets the storage, which the caller still owns, and leaves an
  // empty ring that allocates afresh.
  uint8_t* kept = g.ring.data;
  // Three bytes fit the block of 1002, so nothing is reallocated and the pointer taken above stays
  // the one to free.
  ASSERT_EQ(ByteRingWrite(&g.ring, "xyz", 3), 0);
  EXPECT_EQ(ByteRingInit(&g.ring), 0);
  EXPECT_EQ(g.ring.data, nullptr);
  ExpectLayout(g.ring, {0, 0, 0, 0});
  std::free(kept);
  ASSERT_EQ(ByteRingWrite(&g.ring, "de", 2), 0);
  ExpectLayout(g.ring, {0, 2, 2, 1002});
  EXPECT_EQ(Read(&g.ring, 2), "de");
}

TEST(ByteRingTest, FreeEmptiesAndALaterWriteAllocatesAfresh) {
  RingGuard g;
  ASSERT_EQ(ByteRingWrite(&g.ring, "abc", 3), 0);
  ByteRingFree(&g.ring);
  ExpectLayout(g.ring, {0, 0, 0, 0});
  EXPECT_EQ(g.ring.data, nullptr);
  ASSERT_EQ(ByteRingWrite(&g.ring, "de", 2), 0);
  ExpectLayout(g.ring, {0, 2, 2, 1002});
  EXPECT_EQ(Read(&g.ring, 2), "de");
}

}  // namespace
