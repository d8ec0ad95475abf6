// Row fills, plain and keyed row copies against pixel-by-pixel forms, for
// every pixel size, row length, alignment and every vector width the
// processor has.
#include "platform/display/pixel_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

namespace {

TEST(PixelRows, FillWritesEveryPixelAndNothingAround) {
  std::mt19937 rng(9);
  for (int bytes = 1; bytes <= 4; ++bytes) {
    for (int count = 0; count < 70; ++count) {
      int offset = static_cast<int>(rng() % 8);
      uint32_t value = rng();
      std::vector<uint8_t> got(static_cast<size_t>(count * bytes + 16));
      for (uint8_t& b : got) b = static_cast<uint8_t>(rng());
      std::vector<uint8_t> want = got;
      for (int i = 0; i < count; ++i) {
        for (int k = 0; k < bytes; ++k)
          want[static_cast<size_t>(offset + i * bytes + k)] = static_cast<uint8_t>(value >> (8 * k));
      }
      platform::pixelrows::fillRow(got.data() + offset, count, bytes, value);
      ASSERT_EQ(got, want) << "bytes " << bytes << " count " << count << " offset " << offset;
    }
  }
}

// Rectangles of rows filled at every vector width: rows with gaps between
// them and rows packed into one block, of every pixel size, at every start
// within a vector and of every length up to past three of the widest
// vectors.  The rows hold the pixel, the gaps and everything around keep
// their bytes.
TEST(PixelRows, FillsWriteTheRectangleAndNothingAround) {
  std::mt19937 rng(13);
  using platform::pixelrows::VectorWidth;
  for (int trial = 0; trial < 3000; ++trial) {
    const int bytes = 1 + trial % 4;
    const int count = static_cast<int>(rng() % (200 / bytes + 1));
    const int rows = static_cast<int>(rng() % 4);
    const int offset = static_cast<int>(rng() % 64);
    const ptrdiff_t pitch = count * bytes + (trial % 3 == 0 ? 0 : static_cast<int>(rng() % 9));
    const uint32_t value = rng();
    std::vector<uint8_t> before(static_cast<size_t>(offset + pitch * std::max(rows, 1) + 16));
    for (uint8_t& b : before) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> want = before;
    for (int y = 0; y < rows; ++y) {
      for (int i = 0; i < count * bytes; ++i) {
        want[static_cast<size_t>(offset + y * pitch + i)] = static_cast<uint8_t>(value >> (8 * (i % bytes)));
      }
    }
    for (VectorWidth width : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
      if (!platform::pixelrows::processorHas(width)) continue;
      std::vector<uint8_t> got = before;
      platform::pixelrows::fillRowsWith(width, got.data() + offset, pitch, count, rows, bytes, value);
      ASSERT_EQ(got, want) << "bytes " << bytes << " count " << count << " rows " << rows << " offset " << offset
                           << " pitch " << pitch << " width " << static_cast<int>(width);
    }
  }
}

TEST(PixelRows, KeyedCopyLeavesKeyedPixelsAndCopiesTheRest) {
  std::mt19937 rng(5);
  for (int bytes = 1; bytes <= 4; ++bytes) {
    for (int trial = 0; trial < 200; ++trial) {
      int count = static_cast<int>(rng() % 150), offset = static_cast<int>(rng() % 4);
      uint32_t key = rng() & (bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1u);
      std::vector<uint8_t> from(static_cast<size_t>(count * bytes + 8)), to(from.size()), want;
      for (size_t i = 0; i < from.size(); ++i) {
        from[i] = static_cast<uint8_t>(rng());
        to[i] = static_cast<uint8_t>(rng());
      }
      // The key scattered densely or sparsely, or in runs of 70 pixels as
      // around a sprite, which fill whole vectors of every width.
      for (int i = 0; i < count; ++i) {
        const bool keyed = trial % 3 == 2 ? i % 140 < 70 : rng() % (trial % 3 == 0 ? 3 : 40) == 0;
        if (keyed) std::memcpy(&from[static_cast<size_t>(offset + i * bytes)], &key, static_cast<size_t>(bytes));
      }
      want = to;
      for (int i = 0; i < count; ++i) {
        size_t o = static_cast<size_t>(offset + i * bytes);
        uint32_t v = 0;
        std::memcpy(&v, &from[o], static_cast<size_t>(bytes));
        if (v != key) std::memcpy(&want[o], &from[o], static_cast<size_t>(bytes));
      }
      using platform::pixelrows::VectorWidth;
      for (VectorWidth width : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
        if (!platform::pixelrows::processorHas(width)) continue;
        std::vector<uint8_t> got = to;
        platform::pixelrows::copyKeyedWith(width, got.data() + offset, from.data() + offset, count, bytes, key);
        ASSERT_EQ(got, want) << "bytes " << bytes << " count " << count << " width " << static_cast<int>(width);
      }
      platform::pixelrows::copyKeyed(to.data() + offset, from.data() + offset, count, bytes, key);
      ASSERT_EQ(to, want) << "bytes " << bytes << " count " << count;
    }
  }
}

// Rectangles of rows between blocks with gaps between the rows (and rows
// packed into one block): the rows land, the gaps and everything around
// keep their bytes.  The first trials take rows of every length around the
// copies' block sizes (one, two or more blocks of 16, 32 or 64 bytes).
TEST(PixelRows, RowCopiesWriteTheRectangleAndNothingAround) {
  std::mt19937 rng(11);
  using platform::pixelrows::VectorWidth;
  const int edges[] = {15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 96, 127, 128, 129, 192, 255, 256, 257};
  const int edgeTrials = 4 * static_cast<int>(std::size(edges));
  for (int trial = 0; trial < edgeTrials + 400; ++trial) {
    const bool edge = trial < edgeTrials;
    const int bytes = edge ? 1 + trial % 4 : 1 + static_cast<int>(rng() % 4);
    const int count = edge ? (edges[trial / 4] + bytes - 1) / bytes : static_cast<int>(rng() % 90);
    const int rows = edge ? 3 : static_cast<int>(rng() % 4);
    const size_t rowBytes = static_cast<size_t>(count * bytes);
    const ptrdiff_t fromPitch = static_cast<ptrdiff_t>(rowBytes + (trial % 3 == 0 ? 0 : rng() % 9));
    const ptrdiff_t toPitch = static_cast<ptrdiff_t>(rowBytes + (trial % 3 == 0 ? 0 : rng() % 9));
    const uint32_t key = rng() & (bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1u);
    std::vector<uint8_t> from(static_cast<size_t>(fromPitch * rows) + 8), to(static_cast<size_t>(toPitch * rows) + 8);
    for (uint8_t& b : from) b = static_cast<uint8_t>(rng());
    for (uint8_t& b : to) b = static_cast<uint8_t>(rng());
    for (int y = 0; y < rows; ++y) {
      for (int i = 0; i < count; ++i) {
        if (rng() % 3 == 0) std::memcpy(&from[static_cast<size_t>(y * fromPitch + i * bytes)], &key, bytes);
      }
    }
    std::vector<uint8_t> plain = to, keyed = to;
    for (int y = 0; y < rows; ++y) {
      for (int i = 0; i < count; ++i) {
        const size_t s = static_cast<size_t>(y * fromPitch + i * bytes),
                     d = static_cast<size_t>(y * toPitch + i * bytes);
        uint32_t v = 0;
        std::memcpy(&v, &from[s], static_cast<size_t>(bytes));
        std::memcpy(&plain[d], &from[s], static_cast<size_t>(bytes));
        if (v != key) std::memcpy(&keyed[d], &from[s], static_cast<size_t>(bytes));
      }
    }
    std::vector<uint8_t> got = to;
    platform::pixelrows::copyRows(got.data(), toPitch, from.data(), fromPitch, rowBytes, rows);
    ASSERT_EQ(got, plain) << "bytes " << bytes << " count " << count << " rows " << rows;
    for (VectorWidth width : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
      if (!platform::pixelrows::processorHas(width)) continue;
      got = to;
      platform::pixelrows::copyRowsWith(width, got.data(), toPitch, from.data(), fromPitch, rowBytes, rows);
      ASSERT_EQ(got, plain) << "bytes " << bytes << " count " << count << " rows " << rows << " width "
                            << static_cast<int>(width);
      got = to;
      platform::pixelrows::streamRowsWith(width, got.data(), toPitch, from.data(), fromPitch, rowBytes, rows);
      ASSERT_EQ(got, plain) << "streamed: bytes " << bytes << " count " << count << " rows " << rows << " width "
                            << static_cast<int>(width);
      got = to;
      platform::pixelrows::copyKeyedRowsWith(width, got.data(), toPitch, from.data(), fromPitch, count, rows, bytes,
                                             key);
      ASSERT_EQ(got, keyed) << "bytes " << bytes << " count " << count << " rows " << rows << " width "
                            << static_cast<int>(width);
    }
  }
}

// The width the copies use is kept as one value: it follows every change of
// the limit (down and back up) and never exceeds the processor's widest.
TEST(PixelRows, WidthInUseFollowsTheLimit) {
  using platform::cpu::VectorWidth;
  VectorWidth widest = VectorWidth::Bytes16;
  for (VectorWidth w : {VectorWidth::Bytes32, VectorWidth::Bytes64}) {
    if (platform::cpu::processorHas(w)) widest = w;
  }
  const VectorWidth original = platform::cpu::limitVectors(VectorWidth::Bytes64);
  EXPECT_EQ(platform::cpu::widestVectors(), widest);
  for (VectorWidth w : {VectorWidth::Bytes16, VectorWidth::Bytes64, VectorWidth::Bytes32, VectorWidth::Bytes16}) {
    platform::cpu::limitVectors(w);
    EXPECT_EQ(platform::cpu::widestVectors(), std::min(w, widest)) << static_cast<int>(w);
  }
  EXPECT_EQ(platform::cpu::limitVectors(original), VectorWidth::Bytes16);
  EXPECT_EQ(platform::cpu::widestVectors(), std::min(original, widest));
}

}  // namespace
