// The kernel families' cache of choices: it keeps the choices of the last
// eight keys, most recent first, each with its own key; a key kept nowhere
// takes the place of the least recent, and a key found moves to the front.
#include "platform/pixel/kernel_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Cache = kerneltable::LastChoice<int, int>;

// Whether the cache keeps `key`, asked of a copy so that the order stays.
bool Keeps(Cache cache, int key) { return cache.Kept(key) != nullptr; }

// Which of `keys` the cache keeps, most recent first: new keys pushed into
// a copy of it take the places of the kept ones least recent first.
std::vector<int> KeptByRecency(const Cache& cache, const std::vector<int>& keys) {
  std::vector<int> kept;
  for (int key : keys) {
    if (Keeps(cache, key)) kept.push_back(key);
  }
  Cache probe = cache;
  std::vector<int> leastRecentFirst;
  for (int fresh = -1; fresh >= -Cache::kEntries; --fresh) {
    probe.Remake(fresh);
    for (int key : kept) {
      if (!Keeps(probe, key) && std::ranges::find(leastRecentFirst, key) == leastRecentFirst.end()) {
        leastRecentFirst.push_back(key);
      }
    }
  }
  // A key still kept after as many new keys as the cache holds was never
  // in its order.
  EXPECT_EQ(leastRecentFirst.size(), kept.size());
  return {leastRecentFirst.rbegin(), leastRecentFirst.rend()};
}

// A choice of its own for each key, made as the families make theirs: only
// when none is kept.
void Choose(Cache& cache, int key) {
  if (cache.Kept(key) == nullptr) *cache.Remake(key) = 10 * key;
}

TEST(KernelChoiceCache, KeepsTheLastEightChoicesMostRecentFirst) {
  ASSERT_EQ(Cache::kEntries, 8);
  const std::vector<int> keys = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Cache cache;
  for (int key = 1; key <= 9; ++key) Choose(cache, key);
  EXPECT_EQ(cache.Remakes(), 9u);
  // The ninth setting took the place of the first.
  EXPECT_EQ(KeptByRecency(cache, keys), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2}));

  // A key found moves to the front with its choice, the others keeping
  // their order behind it.
  const int* five = cache.Kept(5);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(*five, 50);
  EXPECT_EQ(KeptByRecency(cache, keys), (std::vector<int>{5, 9, 8, 7, 6, 4, 3, 2}));
  const int* two = cache.Kept(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(*two, 20);
  EXPECT_EQ(KeptByRecency(cache, keys), (std::vector<int>{2, 5, 9, 8, 7, 6, 4, 3}));

  // A new key takes the place of the least recent.
  Choose(cache, 10);
  EXPECT_EQ(cache.Remakes(), 10u);
  EXPECT_EQ(KeptByRecency(cache, keys), (std::vector<int>{10, 2, 5, 9, 8, 7, 6, 4}));
  for (int key : {10, 2, 5, 9, 8, 7, 6, 4}) {
    Cache copy = cache;
    const int* choice = copy.Kept(key);
    ASSERT_NE(choice, nullptr) << key;
    EXPECT_EQ(*choice, 10 * key) << key;
  }

  cache.Forget();
  EXPECT_TRUE(KeptByRecency(cache, keys).empty());
}

}  // namespace
