// The destination term from tables made of a row equals the table rule's own
// term: for every 16-bit pixel, for 8:8:8 pixels over every value of each
// channel, from rows of the multiply table and from a row of arbitrary
// entries, whose terms spill out of their channels.
#include "engine/graphics/software/dest_term_split.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/pixel/blend_rules.h"
#include "support/pixel_rule_support.h"

namespace {

template <class L>
void ExpectEveryTermIsTheRules(MulRow row, const std::vector<uint32_t>& pixels, const char* name) {
  blend::BlendValues<L> v;
  v.rowQ = row;
  DestTermSplit<L> split;
  split.Make(row);
  ASSERT_TRUE(split.Serves(row));
  const uint32_t mask = L::kBytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
  int wrong = 0;
  for (uint32_t d : pixels) {
    const auto pixel = static_cast<typename L::Pixel>(d);
    if (split.Term(pixel) != (v.DestTerm(pixel) & mask) && ++wrong <= 3) {
      ADD_FAILURE() << name << " pixel 0x" << std::hex << d << ": " << split.Term(pixel) << " for "
                    << (v.DestTerm(pixel) & mask);
    }
  }
  EXPECT_EQ(wrong, 0) << name;
}

TEST(DestTermSplit, EveryPixelsTermIsTheRulesTerm) {
  std::mt19937 rng(41);
  std::array<int32_t, 256> arbitrary{};
  for (int32_t& e : arbitrary) e = static_cast<int32_t>(rng());
  std::vector<MulRow> rows{arbitrary.data()};
  for (int q : {0, 1, 127, 128, 254, 255}) rows.push_back(testsupport::MultiplyTable().data() + q * 256);

  std::vector<uint32_t> every16(1 << 16);
  for (uint32_t d = 0; d < every16.size(); ++d) every16[d] = d;
  // Each value of each channel of an 8:8:8 pixel, among random others and
  // a random top byte.
  std::vector<uint32_t> some32;
  for (int shift : {0, 8, 16}) {
    for (uint32_t c = 0; c < 256; ++c) {
      for (int i = 0; i < 16; ++i) some32.push_back((static_cast<uint32_t>(rng()) & ~(0xFFu << shift)) | c << shift);
    }
  }
  for (MulRow row : rows) {
    ExpectEveryTermIsTheRules<Rgb565Layout>(row, every16, "5:6:5");
    ExpectEveryTermIsTheRules<Rgb555Layout>(row, every16, "5:5:5");
    ExpectEveryTermIsTheRules<Rgb888Layout>(row, some32, "8:8:8");
  }
}

// Tables serve a row with the entries they were made of, wherever it lies,
// and no row before they are made.
TEST(DestTermSplit, TablesServeTheEntriesTheyWereMadeOf) {
  std::vector<int32_t> a(testsupport::MultiplyTable().begin() + 100 * 256,
                         testsupport::MultiplyTable().begin() + 101 * 256);
  const std::vector<int32_t> copy = a;
  DestTermSplit<Rgb888Layout> split;
  EXPECT_FALSE(split.Serves(a.data()));
  split.Make(a.data());
  EXPECT_TRUE(split.Serves(copy.data()));
  a[255] += 1;
  EXPECT_FALSE(split.Serves(a.data()));
  DestTermSplit<Rgb565Layout> split16;
  split16.Make(a.data());
  a[255] += 1;  // beyond every channel of 16-bit pixels
  EXPECT_TRUE(split16.Serves(a.data()));
  a[63] += 1;
  EXPECT_FALSE(split16.Serves(a.data()));
}

}  // namespace
