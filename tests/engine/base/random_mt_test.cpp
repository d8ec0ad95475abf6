/*
 * Compares the engine's random generator, draw by draw, with a separately written reference. Both
 * are given the same seed and advanced in step, so one skipped or repeated draw makes the later
 * comparisons fail. The engine keeps its generator in the shared RandomMT() state, which the
 * fixture resets before each test. The plain and MMX block generators are also run from one saved
 * state and compared with each other.
 */
#include "engine/base/random_mt.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/testing/fault_testing.h"

namespace {

// MT19937 with the 69069 seeding, written the textbook way: one regeneration
// loop with indexes taken modulo the state size.
class ReferenceMT {
 public:
  // Each word joins the high 16 bits of two successive seed values, the first as its upper half
  // and the second as its lower half.
  explicit ReferenceMT(uint32_t seed) {
    for (uint32_t& word : mt_) {
      word = seed & 0xFFFF0000u;
      seed = 69069u * seed + 1u;
      word |= (seed & 0xFFFF0000u) >> 16;
      seed = 69069u * seed + 1u;
    }
  }

  uint32_t Next() {
    if (index_ == kSize) {
      // Works in place and in rising order, so later words depend on ones already replaced: k =
      // 227 reads word (227 + 397) % 624 = 0, which is new by then.
      for (int k = 0; k < kSize; ++k) {
        uint32_t y = (mt_[k] & 0x80000000u) | (mt_[(k + 1) % kSize] & 0x7FFFFFFFu);
        mt_[k] = mt_[(k + 397) % kSize] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
      }
      index_ = 0;
    }
    uint32_t y = mt_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
  }

 private:
  static constexpr int kSize = 624;
  uint32_t mt_[kSize];
  // Starting at the end makes the first Next() regenerate, so the seed words themselves are never
  // handed out.
  int index_ = kSize;
};

constexpr uint32_t kSeeds[] = {4357u, 0u, 1u, 0xFFFFFFFFu, 0x12345678u};

class RandomMTTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RandomMT() = RandomMTState{};
    // With the read position at the end of the block, no stored output is left and the first draw
    // has to produce a block.
    RandomMT().readPosition = kRandomMTStateSize;  // as at load
  }
  void TearDown() override {
    platform::fault::clearAll();
    RandomMT().mmxFlag = 0;
  }
};

TEST_F(RandomMTTest, FirstDrawsBeforeAnySeedingUseSeed4357) {
  const uint32_t expected[] = {2867219139u, 1585203162u, 3113124129u, 2953900839u, 2463794868u};
  for (uint32_t value : expected) EXPECT_EQ(NextRandomMT(), value);
  EXPECT_EQ(RandomMT().seeded, 1);
  ReferenceMT reference(4357u);
  for (int i = 0; i < 2 * kRandomMTStateSize; ++i) {
    const uint32_t want = reference.Next();
    // The first five draws were taken above, so the reference passes over them to stay in step.
    if (i >= 5) {
      ASSERT_EQ(NextRandomMT(), want) << i;
    }
  }
}

TEST_F(RandomMTTest, SeededBlocksFollowTheReferenceAcrossRegeneration) {
  for (uint32_t seed : kSeeds) {
    SCOPED_TRACE(seed);
    ReferenceMT reference(seed);
    std::vector<uint32_t> firstBlock(kRandomMTStateSize);
    for (uint32_t& v : firstBlock) v = reference.Next();

    // Seeding returns the last output of the first block but consumes none: the draws below still
    // start at that block's first value.
    EXPECT_EQ(SeedRandomMT(seed), firstBlock.back());
    EXPECT_EQ(RandomMT().mmxFlag, 0);  // the MMX form stays off unless asked for
    for (uint32_t v : firstBlock) ASSERT_EQ(NextRandomMT(), v);
    for (int i = 0; i < 2 * kRandomMTStateSize; ++i) ASSERT_EQ(NextRandomMT(), reference.Next()) << i;
  }
}

TEST_F(RandomMTTest, MmxFormGeneratesTheSameBlocksAsThePlainForm) {
  for (uint32_t seed : kSeeds) {
    SCOPED_TRACE(seed);
    // Blocks after the first come from the paired form once the flag is set.
    ReferenceMT reference(seed);
    SeedRandomMT(seed);
    RandomMT().mmxFlag = 1;
    for (int i = 0; i < 3 * kRandomMTStateSize; ++i) ASSERT_EQ(NextRandomMT(), reference.Next()) << i;

    // Whole state, spare word included, from the same starting state.
    const RandomMTState start = RandomMT();
    // Both forms advance the same saved state by one block; restoring it in between is what makes
    // their results comparable.
    GenerateRandomMT();
    const RandomMTState plain = RandomMT();
    RandomMT() = start;
    GenerateRandomMTMmx();
    EXPECT_EQ(std::memcmp(RandomMT().state, plain.state, sizeof plain.state), 0);
    EXPECT_EQ(std::memcmp(RandomMT().outputs, plain.outputs, sizeof plain.outputs), 0);
    EXPECT_EQ(RandomMT().readPosition, 0);
    RandomMT().mmxFlag = 0;
  }
}

TEST_F(RandomMTTest, RandomUpToScalesEachDrawIntoTheRange) {
  const int maxima[] = {0, 1, 8, 80, INT_MAX};
  for (int maximum : maxima) {
    SCOPED_TRACE(maximum);
    ReferenceMT reference(99u);
    SeedRandomMT(99u);
    // Coverage is checked only for small ranges; 2000 draws cannot reach every value up to
    // INT_MAX.
    std::vector<int> seen(maximum <= 80 ? maximum + 1 : 0);
    for (int i = 0; i < 2000; ++i) {
      const uint64_t parts = static_cast<uint64_t>(maximum) + 1u;
      // The product's high 32 bits are the result: with maximum 80, a draw of 0x80000000 times 81
      // gives 40. The 64-bit type is needed for the product, and for INT_MAX + 1.
      const int expected = static_cast<int>((reference.Next() * parts) >> 32);
      const int value = RandomUpTo(maximum);
      ASSERT_EQ(value, expected);
      ASSERT_GE(value, 0);
      ASSERT_LE(value, maximum);
      if (!seen.empty()) seen[value] = 1;
    }
    for (size_t v = 0; v < seen.size(); ++v) EXPECT_EQ(seen[v], 1) << "never drew " << v;
  }
}

TEST_F(RandomMTTest, MmxSupportFollowsTheProcessor) {
#if defined(__x86_64__)
  EXPECT_EQ(CheckMmxSupport(), 1);
#endif
  // When the processor query fails, MMX must be reported as absent.
  platform::fault::inject("system.cpuid", platform::fault::Mode::Always);
  EXPECT_EQ(CheckMmxSupport(), 0);
}

}  // namespace
