// The shortcuts of the blend-factor rules against the divisions they stand
// for, over every value they take: the rounded quotient by 255 without a
// division, and two channels blended in one multiply.
#include "platform/pixel/blend_factor_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(BlendFactorRules, RoundedQuotientIsTheDivisionUpToItsLimit) {
  for (uint32_t x = 0; x <= 65662; ++x) ASSERT_EQ(factor::Div255Nearest(x), (x + 127) / 255) << x;
  // Every product of two channels and every blend of two lies below the limit.
  EXPECT_LE(255u * 255u + 127u, 65662u);
}

TEST(BlendFactorRules, PairedBlendGivesEachChannelItsOwnBlend) {
  for (uint32_t a = 0; a <= 255; ++a) {
    for (uint32_t s = 0; s <= 255; ++s) {
      for (uint32_t d = 0; d <= 255; ++d) {
        // The second channel of each pair takes other values, so that a
        // carry between the lanes would show.
        const uint32_t s2 = 255 - s, d2 = d ^ 0xA5;
        const uint32_t want =
            factor::Div255Nearest(s * a + d * (255 - a)) << 16 | factor::Div255Nearest(s2 * a + d2 * (255 - a));
        ASSERT_EQ(factor::BlendPair(s << 16 | s2, d << 16 | d2, a), want) << s << " over " << d << " at " << a;
      }
    }
  }
}

}  // namespace
