// The portable 64-byte vectors that this program's 64-byte loops run over:
// where the processor has AVX-512, every operation against the instructions'
// on random vectors, counts, keys and memory; on any processor, masked loads,
// stores and gathers at the end of the memory they may touch; and the loops
// of 64-byte vectors run wherever those of 32 bytes run.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "platform/cpu_vectors.h"
#include "platform/pixel/vector_portable64.h"
#include "support/guarded_page.h"
#include "width64/vector_ops.h"

namespace {

// The processor's own answer: this program's cpu::processorHas answers for
// its loops, whose 64-byte ones run without AVX-512.
bool ProcessorHasAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}

// Bytes at random, or from a few values only, so that whole pixels often
// equal the key or each other and sums saturate.
class Bytes {
 public:
  explicit Bytes(uint32_t seed) : rng_(seed) {}
  void Pick() { kind_ = static_cast<int>(rng_() % 3); }
  uint8_t Next() {
    static constexpr uint8_t kEdges[] = {0x00, 0xFF, 0x80, 0x7F, 0x01};
    switch (kind_) {
      case 0:
        return static_cast<uint8_t>(rng_());
      case 1:
        return rng_() % 2 == 0 ? 0x00 : 0xFF;
      default:
        return kEdges[rng_() % std::size(kEdges)];
    }
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

 private:
  std::mt19937 rng_;
  int kind_ = 0;
};

TEST(Vectors64, EveryOperationGivesWhatAvx512Gives) {
  if (!ProcessorHasAvx512()) GTEST_SKIP() << "the processor has no AVX-512 to compare with";
  ASSERT_EQ(vectorops::w64::kCaseCount, vectorops::portable::kCaseCount);
  // Counts of shifts and lanes at every edge: of each lane size's lanes or bits.
  const int counts[] = {0, 1, 2, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65};
  Bytes bytes(64);
  alignas(64) uint8_t source[256];
  for (int round = 0; round < 4000; ++round) {
    bytes.Pick();
    vectorops::Inputs in{};
    for (uint8_t* v : {in.a, in.b, in.c}) {
      for (int i = 0; i < 64; ++i) v[i] = bytes.Next();
    }
    // b often a with a few lanes changed.
    if (bytes.Below(2) == 0) {
      std::memcpy(in.b, in.a, 64);
      for (int n = bytes.Below(4); n > 0; --n) in.b[bytes.Below(64)] = bytes.Next();
    }
    for (uint8_t& s : source) s = bytes.Next();
    in.count = bytes.Below(2) == 0 ? counts[bytes.Below(std::size(counts))] : static_cast<int>(bytes.Below(66));
    in.value = uint32_t{bytes.Next()} | uint32_t{bytes.Next()} << 8 | uint32_t{bytes.Next()} << 16 |
               uint32_t{bytes.Next()} << 24;
    in.source = source;
    in.at = static_cast<int>(bytes.Below(64));
    vectorops::Outputs before{};
    for (uint8_t& v : before.vector) v = bytes.Next();
    for (uint8_t& d : before.dest) d = bytes.Next();
    for (int i = 0; i < vectorops::w64::kCaseCount; ++i) {
      const vectorops::Case& native = vectorops::w64::kCases[i];
      const vectorops::Case& portable = vectorops::portable::kCases[i];
      ASSERT_STREQ(native.name, portable.name);
      vectorops::Outputs want = before, got = before;
      native.run(in, want);
      portable.run(in, got);
      ASSERT_EQ(std::memcmp(got.vector, want.vector, sizeof want.vector), 0)
          << native.name << ": the vector, round " << round << " count " << in.count << " at " << in.at;
      ASSERT_EQ(std::memcmp(got.dest, want.dest, sizeof want.dest), 0)
          << native.name << ": the memory written, round " << round << " count " << in.count << " at " << in.at;
    }
  }
}

using testsupport::GuardedPage;

template <int Bytes>
void CheckMaskedLanesAtTheEnd(const GuardedPage& page) {
  using namespace pixelvec64p;
  constexpr int kLanes = kBytes / Bytes;
  for (int lanes = 0; lanes <= kLanes; ++lanes) {
    SCOPED_TRACE(std::to_string(Bytes) + "-byte lanes: " + std::to_string(lanes));
    uint8_t* at = page.End() - lanes * Bytes;
    alignas(64) uint8_t want[kBytes] = {}, got[kBytes];
    std::memcpy(want, at, static_cast<size_t>(lanes * Bytes));
    StoreU(got, LoadFirst<Bytes>(at, lanes));
    EXPECT_EQ(std::memcmp(got, want, kBytes), 0);
    CopyLast<Bytes, true>(at, at, lanes, ~0u, 0);
    const Vec ones = Set8(0xFF);
    StoreUnlessKey<Bytes>(at, ones, Zero(), FirstLanes<Bytes>(lanes));
    StoreFirst<Bytes>(at, ones, lanes);
    for (int i = 0; i < lanes * Bytes; ++i) ASSERT_EQ(at[i], 0xFF);
    if constexpr (Bytes > 1) LoadAlphaFirst<Bytes>(page.End() - lanes, lanes);
  }
}

// The masked operations touch only their lanes, as the instructions do: at
// the end of memory, every lane count reads and writes nothing past it; the
// gather follows the offsets of the lanes it is asked for alone; the 3-byte
// load reads its 52 bytes, the blocks their V bytes.
TEST(Vectors64, PortableMaskedOperationsTouchOnlyTheirLanes) {
  using namespace pixelvec64p;
  GuardedPage page;
  ASSERT_TRUE(page.Made());
  CheckMaskedLanesAtTheEnd<1>(page);
  CheckMaskedLanesAtTheEnd<2>(page);
  CheckMaskedLanesAtTheEnd<4>(page);

  // The even lanes asked for, at the last four bytes; the others at offsets
  // past the end.
  uint8_t* last = page.End() - 4;
  const Vec even = CmpEq32(And(LaneIndex32(), Set32(1)), Zero());
  alignas(64) uint32_t lanes[16];
  StoreU(reinterpret_cast<uint8_t*>(lanes), Gather32(last, AndNot(even, Add32(Set32(4), LaneIndex32())), even));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(lanes[i], i % 2 == 0 ? pixelaccess::Load<uint32_t>(last) : 0u) << i;
  Load24In32(page.End() - 52);
  CopyKeyedBlock<16, 4>(page.End() - 16, page.End() - 16, 0);
  CopyKeyedBlock<32, 2>(page.End() - 32, page.End() - 32, 0);
  CopyBlock<16>(page.End() - 16, page.End() - 32);
}

// This program's 64-byte loops run wherever its 32-byte loops, to which
// they hand rows narrower than a vector, run: the property tests run them
// on processors without AVX-512.
TEST(Vectors64, TheLoopsOf64ByteVectorsRunWhereThoseOf32Run) {
  using platform::cpu::VectorWidth;
  if (!platform::cpu::processorHas(VectorWidth::Bytes32)) GTEST_SKIP() << "the processor has no AVX2";
  EXPECT_TRUE(platform::cpu::processorHas(VectorWidth::Bytes64));
  const VectorWidth was = platform::cpu::limitVectors(VectorWidth::Bytes64);
  EXPECT_EQ(platform::cpu::widestVectors(), VectorWidth::Bytes64);
  platform::cpu::limitVectors(was);
}

}  // namespace
