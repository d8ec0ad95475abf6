// Row fills and keyed row copies against pixel-by-pixel forms, for every
// pixel size, row length, alignment and every vector width the processor has.
#include "platform/pixel_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// The expected row starts as a copy of the random bytes, so comparing whole buffers also catches a
// byte written before or after the row.
TEST(PixelRows, FillWritesEveryPixelAndNothingAround) {
  std::mt19937 rng(9);
  for (int bytes = 1; bytes <= 4; ++bytes) {
    for (int count = 0; count < 70; ++count) {
      // With an offset of at most 7 and 16 spare bytes, at least 9 bytes follow the row.
      int offset = static_cast<int>(rng() % 8);
      uint32_t value = rng();
      std::vector<uint8_t> got(static_cast<size_t>(count * bytes + 16));
      for (uint8_t& b : got) b = static_cast<uint8_t>(rng());
      std::vector<uint8_t> want = got;
      for (int i = 0; i < count; ++i) {
        // Pixels are stored low byte first: 0x11223344 at 3 bytes gives 44 33 22, and the top byte
        // is ignored.
        for (int k = 0; k < bytes; ++k)
          want[static_cast<size_t>(offset + i * bytes + k)] = static_cast<uint8_t>(value >> (8 * k));
      }
      platform::pixelrows::fillRow(got.data() + offset, count, bytes, value);
      ASSERT_EQ(got, want) << "bytes " << bytes << " count " << count << " offset " << offset;
    }
  }
}

TEST(PixelRows, KeyedCopyLeavesKeyedPixelsAndCopiesTheRest) {
  std::mt19937 rng(5);
  for (int bytes = 1; bytes <= 4; ++bytes) {
    for (int trial = 0; trial < 200; ++trial) {
      int count = static_cast<int>(rng() % 150), offset = static_cast<int>(rng() % 4);
      // The key must fit the pixel, 0xFFFF at most for 2 bytes. Four bytes need their own case
      // because shifting a 32-bit value by 32 is undefined.
      uint32_t key = rng() & (bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1u);
      std::vector<uint8_t> from(static_cast<size_t>(count * bytes + 8)), to(from.size()), want;
      for (size_t i = 0; i < from.size(); ++i) {
        from[i] = static_cast<uint8_t>(rng());
        to[i] = static_cast<uint8_t>(rng());
      }
      for (int i = 0; i < count; ++i) {
        // Even trials key about every third pixel, odd ones about one in forty, so rows come both
        // densely mixed and with long unkeyed runs.
        if (rng() % (trial % 2 == 0 ? 3 : 40) == 0)
          std::memcpy(&from[static_cast<size_t>(offset + i * bytes)], &key, static_cast<size_t>(bytes));
      }
      want = to;
      for (int i = 0; i < count; ++i) {
        size_t o = static_cast<size_t>(offset + i * bytes);
        // The bytes a short pixel does not fill must be zero, or v could never equal the masked
        // key.
        uint32_t v = 0;
        std::memcpy(&v, &from[o], static_cast<size_t>(bytes));
        if (v != key) std::memcpy(&want[o], &from[o], static_cast<size_t>(bytes));
      }
      using platform::pixelrows::VectorWidth;
      for (VectorWidth width : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
        if (!platform::pixelrows::processorHas(width)) continue;
        // Each width starts from the untouched target; `to` itself is written only by the last
        // copy below.
        std::vector<uint8_t> got = to;
        platform::pixelrows::copyKeyedWith(width, got.data() + offset, from.data() + offset, count, bytes, key);
        ASSERT_EQ(got, want) << "bytes " << bytes << " count " << count << " width " << static_cast<int>(width);
      }
      platform::pixelrows::copyKeyed(to.data() + offset, from.data() + offset, count, bytes, key);
      ASSERT_EQ(to, want) << "bytes " << bytes << " count " << count;
    }
  }
}

}  // namespace
