// Row fills, plain and keyed row copies against pixel-by-pixel forms, for
// every pixel size, row length, alignment and every vector width the
// processor has.
#include "platform/display/pixel_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>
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

// The longest row the tests of the vector loops take, in bytes: five of the
// widest vectors.  A fill of a vector or more stores a vector where the row
// starts and one where it ends, and two vectors a step from the first vector
// boundary between, then one more where a whole one is left: rows of three
// vectors or more take the two-vector step wherever they start, rows of up
// to five that step with and without the single vector after it; shorter
// rows go in blocks of every smaller size.  Keyed copies go in blocks of
// the widest vectors that fit, one a step after the first, the last ending
// at the row's end: rows of up to five reach that step more than once.
constexpr int kLongestRowBytes = 5 * 64;

// Rectangles of rows filled at every vector width: rows with gaps between
// them and rows packed into one block, of every pixel size and of every
// length up to kLongestRowBytes, each from four starts within a 64-byte
// line.  The rows hold the pixel, the gaps and everything around keep their
// bytes.
TEST(PixelRows, FillsWriteTheRectangleAndNothingAround) {
  std::mt19937 rng(13);
  using platform::pixelrows::VectorWidth;
  for (int bytes = 1; bytes <= 4; ++bytes) {
    for (int count = 0; count <= kLongestRowBytes / bytes; ++count) {
      for (int start = 0; start < 4; ++start) {
        const int rows = static_cast<int>(rng() % 4);
        const int offset = (7 * count + 17 * start) % 64;
        const ptrdiff_t pitch = count * bytes + (start % 3 == 0 ? 0 : static_cast<int>(rng() % 9));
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
  }
}

// Rows of every length up to kLongestRowBytes, each three times over: the
// key scattered densely, sparsely and in runs.
TEST(PixelRows, KeyedCopyLeavesKeyedPixelsAndCopiesTheRest) {
  std::mt19937 rng(5);
  for (int bytes = 1; bytes <= 4; ++bytes) {
    for (int trial = 0; trial < 3 * (kLongestRowBytes / bytes + 1); ++trial) {
      int count = trial / 3, offset = static_cast<int>(rng() % 4);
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

// One run of the key in a row of kLongestRowBytes, from every start to every
// end: long rows skip the stretches that are wholly key, and the run's ends
// fall at every place within and across those stretches.
TEST(PixelRows, KeyedCopyOfOneRunAtEveryPlace) {
  std::mt19937 rng(21);
  using platform::pixelrows::VectorWidth;
  for (int bytes : {1, 2, 4}) {
    const int count = kLongestRowBytes / bytes;
    const uint32_t key = bytes == 4 ? 0xA5C3E1F0u : bytes == 2 ? 0xE1F0u : 0xF0u;
    std::vector<uint8_t> figure(static_cast<size_t>(kLongestRowBytes)), to(figure.size());
    for (uint8_t& b : figure) b = static_cast<uint8_t>(rng() | 1u);  // never the key, whose low byte is even
    for (uint8_t& b : to) b = static_cast<uint8_t>(rng());
    for (int first = 0; first <= count; first += bytes == 1 ? 3 : 1) {
      for (int end = first; end <= count; end += bytes == 1 ? 5 : 1) {
        std::vector<uint8_t> from = figure, want = figure;
        for (int i = first; i < end; ++i) {
          const size_t o = static_cast<size_t>(i * bytes);
          std::memcpy(&from[o], &key, static_cast<size_t>(bytes));
          std::memcpy(&want[o], &to[o], static_cast<size_t>(bytes));
        }
        for (VectorWidth width : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
          if (!platform::pixelrows::processorHas(width)) continue;
          std::vector<uint8_t> got = to;
          platform::pixelrows::copyKeyedWith(width, got.data(), from.data(), count, bytes, key);
          ASSERT_EQ(got, want) << "bytes " << bytes << " run " << first << "-" << end << " width "
                               << static_cast<int>(width);
        }
      }
    }
  }
}

// Rectangles of rows between blocks with gaps between the rows (and rows
// packed into one block): the rows land, the gaps and everything around
// keep their bytes.  The first trials take rows of every pixel size and
// every length up to kLongestRowBytes (one, two or more blocks of 16, 32 or
// 64 bytes; the copies past 256 bytes; the streamed vectors with every
// head and tail), the destination from every start within a 64-byte line.
TEST(PixelRows, RowCopiesWriteTheRectangleAndNothingAround) {
  std::mt19937 rng(11);
  using platform::pixelrows::VectorWidth;
  std::vector<std::pair<int, int>> lengths;  // pixel size, pixels
  for (int bytes = 1; bytes <= 4; ++bytes) {
    for (int count = 0; count <= kLongestRowBytes / bytes; ++count) lengths.emplace_back(bytes, count);
  }
  const int edgeTrials = static_cast<int>(lengths.size());
  for (int trial = 0; trial < edgeTrials + 400; ++trial) {
    const bool edge = trial < edgeTrials;
    const int bytes = edge ? lengths[static_cast<size_t>(trial)].first : 1 + static_cast<int>(rng() % 4);
    const int count = edge ? lengths[static_cast<size_t>(trial)].second : static_cast<int>(rng() % 90);
    const int rows = edge ? 3 : static_cast<int>(rng() % 4);
    const int start = trial % 64;
    const size_t rowBytes = static_cast<size_t>(count * bytes);
    const ptrdiff_t fromPitch = static_cast<ptrdiff_t>(rowBytes + (trial % 3 == 0 ? 0 : rng() % 9));
    const ptrdiff_t toPitch = static_cast<ptrdiff_t>(rowBytes + (trial % 3 == 0 ? 0 : rng() % 9));
    const uint32_t key = rng() & (bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1u);
    std::vector<uint8_t> from(static_cast<size_t>(fromPitch * rows) + 8),
        to(static_cast<size_t>(start + toPitch * rows) + 8);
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
                     d = static_cast<size_t>(start + y * toPitch + i * bytes);
        uint32_t v = 0;
        std::memcpy(&v, &from[s], static_cast<size_t>(bytes));
        std::memcpy(&plain[d], &from[s], static_cast<size_t>(bytes));
        if (v != key) std::memcpy(&keyed[d], &from[s], static_cast<size_t>(bytes));
      }
    }
    std::vector<uint8_t> got = to;
    platform::pixelrows::copyRows(got.data() + start, toPitch, from.data(), fromPitch, rowBytes, rows);
    ASSERT_EQ(got, plain) << "bytes " << bytes << " count " << count << " rows " << rows;
    for (VectorWidth width : {VectorWidth::Bytes16, VectorWidth::Bytes32, VectorWidth::Bytes64}) {
      if (!platform::pixelrows::processorHas(width)) continue;
      got = to;
      platform::pixelrows::copyRowsWith(width, got.data() + start, toPitch, from.data(), fromPitch, rowBytes, rows);
      ASSERT_EQ(got, plain) << "bytes " << bytes << " count " << count << " rows " << rows << " start " << start
                            << " width " << static_cast<int>(width);
      got = to;
      platform::pixelrows::streamRowsWith(width, got.data() + start, toPitch, from.data(), fromPitch, rowBytes, rows);
      ASSERT_EQ(got, plain) << "streamed: bytes " << bytes << " count " << count << " rows " << rows << " start "
                            << start << " width " << static_cast<int>(width);
      got = to;
      platform::pixelrows::copyKeyedRowsWith(width, got.data() + start, toPitch, from.data(), fromPitch, count, rows,
                                             bytes, key);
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
