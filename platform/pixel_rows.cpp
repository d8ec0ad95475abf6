// Row fills: the pixel repeated through a 64-bit word (three words for
// 3-byte pixels), stored a word at a time.  Plain row copies: short rows in
// vector blocks inline (32 bytes where the processor has AVX2, else 16),
// the last block ending at the row's end, long ones by the library.  Keyed
// row copies: blocks of 64 bytes with store masks where the processor has
// AVX-512BW, 32 bytes where it has AVX2, else 16 bytes with SSE2 (the lanes
// equal to the key keep the destination), the rest pixel by pixel; short
// rows (small sprites) in whole blocks, the last one ending at the row's end.
#include "platform/pixel_rows.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PIXEL_ROWS_AVX2 1
#endif

namespace platform::pixelrows {

namespace {

// The rows of a keyed copy.
struct Rows {
  uint8_t* to;
  ptrdiff_t toPitch;
  const uint8_t* from;
  ptrdiff_t fromPitch;
  int count;
  int rows;
};

template <class P>
void copyKeyedScalar(uint8_t* to, const uint8_t* from, int count, uint32_t key) {
  for (int i = 0; i < count; ++i) {
    P v;
    std::memcpy(&v, from + static_cast<size_t>(i) * sizeof(P), sizeof(P));
    if (v != static_cast<P>(key)) std::memcpy(to + static_cast<size_t>(i) * sizeof(P), &v, sizeof(P));
  }
}

void copyKeyed24(uint8_t* to, const uint8_t* from, int count, uint32_t key) {
  for (int i = 0; i < count; ++i, from += 3, to += 3) {
    uint32_t v = static_cast<uint32_t>(from[0]) | (static_cast<uint32_t>(from[1]) << 8) |
                 (static_cast<uint32_t>(from[2]) << 16);
    if (v != (key & 0xFFFFFFu)) std::memcpy(to, from, 3);
  }
}

template <class P>
void copyKeyedWide(uint8_t* to, const uint8_t* from, int count, uint32_t key) {
  int i = 0;
#if defined(__SSE2__)
  constexpr int kLanes = 16 / sizeof(P);
  const __m128i keys = sizeof(P) == 4   ? _mm_set1_epi32(static_cast<int>(key))
                       : sizeof(P) == 2 ? _mm_set1_epi16(static_cast<short>(key & 0xFFFF))
                                        : _mm_set1_epi8(static_cast<char>(key & 0xFF));
  auto load = [&](int at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + static_cast<size_t>(at) * sizeof(P)));
  };
  auto equal = [&](__m128i s) {
    if constexpr (sizeof(P) == 4) {
      return _mm_cmpeq_epi32(s, keys);
    } else if constexpr (sizeof(P) == 2) {
      return _mm_cmpeq_epi16(s, keys);
    } else {
      return _mm_cmpeq_epi8(s, keys);
    }
  };
  auto blend = [&](int at, __m128i s, __m128i match) {
    __m128i* out = reinterpret_cast<__m128i*>(to + static_cast<size_t>(at) * sizeof(P));
    int keyed = _mm_movemask_epi8(match);
    if (keyed == 0xFFFF) return;
    if (keyed != 0) s = _mm_or_si128(_mm_and_si128(match, _mm_loadu_si128(out)), _mm_andnot_si128(match, s));
    _mm_storeu_si128(out, s);
  };
  // Sixty-four bytes a step: runs of opaque or of key-coloured pixels (the
  // usual picture) are stored whole or skipped whole.
  for (; i + 4 * kLanes <= count; i += 4 * kLanes) {
    __m128i s0 = load(i), s1 = load(i + kLanes), s2 = load(i + 2 * kLanes), s3 = load(i + 3 * kLanes);
    __m128i e0 = equal(s0), e1 = equal(s1), e2 = equal(s2), e3 = equal(s3);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(e0, e1), _mm_or_si128(e2, e3))) == 0) {
      __m128i* out = reinterpret_cast<__m128i*>(to + static_cast<size_t>(i) * sizeof(P));
      _mm_storeu_si128(out, s0);
      _mm_storeu_si128(out + 1, s1);
      _mm_storeu_si128(out + 2, s2);
      _mm_storeu_si128(out + 3, s3);
      continue;
    }
    if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))) == 0xFFFF) continue;
    blend(i, s0, e0);
    blend(i + kLanes, s1, e1);
    blend(i + 2 * kLanes, s2, e2);
    blend(i + 3 * kLanes, s3, e3);
  }
  for (; i + kLanes <= count; i += kLanes) {
    __m128i s = load(i);
    blend(i, s, equal(s));
  }
#endif
  copyKeyedScalar<P>(to + static_cast<size_t>(i) * sizeof(P), from + static_cast<size_t>(i) * sizeof(P), count - i,
                     key);
}

#if defined(PIXEL_ROWS_AVX2)
// The same with 32-byte vectors, where the processor has them.
template <class P>
__attribute__((target("avx2"))) inline __m256i equalKey(__m256i s, __m256i keys) {
  if constexpr (sizeof(P) == 4) {
    return _mm256_cmpeq_epi32(s, keys);
  } else if constexpr (sizeof(P) == 2) {
    return _mm256_cmpeq_epi16(s, keys);
  } else {
    return _mm256_cmpeq_epi8(s, keys);
  }
}

template <class P>
__attribute__((target("avx2"), always_inline)) inline void copyKeyedAvx2Row(uint8_t* to, const uint8_t* from,
                                                                            int count, uint32_t key) {
  constexpr int kLanes = 32 / sizeof(P);
  __m256i keys;
  if constexpr (sizeof(P) == 4) {
    keys = _mm256_set1_epi32(static_cast<int>(key));
  } else if constexpr (sizeof(P) == 2) {
    keys = _mm256_set1_epi16(static_cast<short>(key & 0xFFFF));
  } else {
    keys = _mm256_set1_epi8(static_cast<char>(key & 0xFF));
  }
  // Every block is blended without a test, except that with 4-byte pixels
  // a block holding no key-coloured pixel is stored without reading the
  // destination (large pixels make that saving outweigh the branch).
  int i = 0;
  for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
    const auto* in = reinterpret_cast<const __m256i*>(from + static_cast<size_t>(i) * sizeof(P));
    auto* out = reinterpret_cast<__m256i*>(to + static_cast<size_t>(i) * sizeof(P));
    __m256i s0 = _mm256_loadu_si256(in), s1 = _mm256_loadu_si256(in + 1);
    __m256i e0 = equalKey<P>(s0, keys), e1 = equalKey<P>(s1, keys);
    if constexpr (sizeof(P) == 4) {
      __m256i any = _mm256_or_si256(e0, e1);
      if (_mm256_testz_si256(any, any)) {
        _mm256_storeu_si256(out, s0);
        _mm256_storeu_si256(out + 1, s1);
        continue;
      }
    }
    _mm256_storeu_si256(out, _mm256_blendv_epi8(s0, _mm256_loadu_si256(out), e0));
    _mm256_storeu_si256(out + 1, _mm256_blendv_epi8(s1, _mm256_loadu_si256(out + 1), e1));
  }
  // One more block of a single vector (a small sprite's whole row).
  if (i + kLanes <= count) {
    const auto* in = reinterpret_cast<const __m256i*>(from + static_cast<size_t>(i) * sizeof(P));
    auto* out = reinterpret_cast<__m256i*>(to + static_cast<size_t>(i) * sizeof(P));
    __m256i s0 = _mm256_loadu_si256(in);
    _mm256_storeu_si256(out, _mm256_blendv_epi8(s0, _mm256_loadu_si256(out), equalKey<P>(s0, keys)));
    i += kLanes;
  }
  if (i == count) return;
  // Leave the upper halves of the vector registers clean before the 16-byte
  // loop: code without 32-byte vectors runs slower after them otherwise.
  _mm256_zeroupper();
  copyKeyedWide<P>(to + static_cast<size_t>(i) * sizeof(P), from + static_cast<size_t>(i) * sizeof(P), count - i,
                   key);
}

// One block of V bytes (16 or 32) of a keyed copy: 4-byte pixels are
// stored under a mask, smaller ones blended with the destination.
template <class P, int V>
__attribute__((target("avx2"), always_inline)) inline void copyKeyedBlockAvx2(uint8_t* out, const uint8_t* in,
                                                                            uint32_t key) {
  if constexpr (V == 32) {
    __m256i keys = sizeof(P) == 4   ? _mm256_set1_epi32(static_cast<int>(key))
                   : sizeof(P) == 2 ? _mm256_set1_epi16(static_cast<short>(key))
                                    : _mm256_set1_epi8(static_cast<char>(key));
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    __m256i e = equalKey<P>(s, keys);
    if constexpr (sizeof(P) == 4) {
      _mm256_maskstore_epi32(reinterpret_cast<int*>(out), _mm256_xor_si256(e, _mm256_set1_epi32(-1)), s);
    } else {
      auto* o = reinterpret_cast<__m256i*>(out);
      _mm256_storeu_si256(o, _mm256_blendv_epi8(s, _mm256_loadu_si256(o), e));
    }
  } else {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    __m128i e = sizeof(P) == 4   ? _mm_cmpeq_epi32(s, _mm_set1_epi32(static_cast<int>(key)))
                : sizeof(P) == 2 ? _mm_cmpeq_epi16(s, _mm_set1_epi16(static_cast<short>(key)))
                                 : _mm_cmpeq_epi8(s, _mm_set1_epi8(static_cast<char>(key)));
    if constexpr (sizeof(P) == 4) {
      _mm_maskstore_epi32(reinterpret_cast<int*>(out), _mm_xor_si128(e, _mm_set1_epi32(-1)), s);
    } else {
      auto* o = reinterpret_cast<__m128i*>(out);
      _mm_storeu_si128(o, _mm_blendv_epi8(s, _mm_loadu_si128(o), e));
    }
  }
}

// Rows of n >= V bytes in blocks of V, the last one ending at the row's end
// (as copyKeyedBlockRowsAvx512; a pixel blended twice reads back what the
// block before stored, which is what it stores again).  Rows of one block
// (Blocks 1) or two (Blocks 2) are copied without the loop over blocks;
// Blocks 0 takes any length.
template <class P, int V, int Blocks>
__attribute__((target("avx2"), always_inline)) inline void copyKeyedBlockRowsAvx2(const Rows& r, size_t n,
                                                                                uint32_t key) {
  // The row fields in locals: the stores could reach `r` as far as the
  // compiler knows, and reloading it after each masked store stalls.
  const size_t last = n - V;
  uint8_t* to = r.to;
  const uint8_t* from = r.from;
  const ptrdiff_t toPitch = r.toPitch, fromPitch = r.fromPitch;
  const int rows = r.rows;
  for (int y = 0; y < rows; ++y, to += toPitch, from += fromPitch) {
    if constexpr (Blocks == 0) {
      for (size_t at = 0; at < last; at += V) copyKeyedBlockAvx2<P, V>(to + at, from + at, key);
    } else if constexpr (Blocks == 2) {
      copyKeyedBlockAvx2<P, V>(to, from, key);
    }
    copyKeyedBlockAvx2<P, V>(to + last, from + last, key);
  }
}

// Rows of up to 128 bytes (small sprites) in whole blocks; longer ones with
// the row body inline.  The vector registers' upper halves are cleaned once
// more at the end.
template <class P>
__attribute__((target("avx2"))) void copyKeyedRowsAvx2(const Rows& r, uint32_t key) {
  const size_t n = static_cast<size_t>(r.count) * sizeof(P);
  if (n > 64 && n <= 128) {
    copyKeyedBlockRowsAvx2<P, 32, 0>(r, n, key);
  } else if (n > 32 && n <= 64) {
    copyKeyedBlockRowsAvx2<P, 32, 2>(r, n, key);
  } else if (n == 32) {
    copyKeyedBlockRowsAvx2<P, 32, 1>(r, n, key);
  } else if (n > 16 && n < 32) {
    copyKeyedBlockRowsAvx2<P, 16, 2>(r, n, key);
  } else if (n == 16) {
    copyKeyedBlockRowsAvx2<P, 16, 1>(r, n, key);
  } else {
    for (int y = 0; y < r.rows; ++y) copyKeyedAvx2Row<P>(r.to + y * r.toPitch, r.from + y * r.fromPitch, r.count, key);
  }
  _mm256_zeroupper();
}

// With 64-byte vectors and per-lane store masks the destination is never
// read: each step loads the source and stores the lanes that differ from
// the key, which runs as fast as a plain copy.
template <class P>
__attribute__((target("avx512f,avx512bw"))) inline void copyKeyedStepAvx512(uint8_t* out, const uint8_t* in,
                                                                             uint64_t lanes, uint32_t key) {
  if constexpr (sizeof(P) == 4) {
    __m512i s = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(lanes), in);
    __mmask16 keep = _mm512_mask_cmpneq_epi32_mask(static_cast<__mmask16>(lanes), s,
                                                   _mm512_set1_epi32(static_cast<int>(key)));
    _mm512_mask_storeu_epi32(out, keep, s);
  } else if constexpr (sizeof(P) == 2) {
    __m512i s = _mm512_maskz_loadu_epi16(static_cast<__mmask32>(lanes), in);
    __mmask32 keep = _mm512_mask_cmpneq_epi16_mask(static_cast<__mmask32>(lanes), s,
                                                   _mm512_set1_epi16(static_cast<short>(key & 0xFFFF)));
    _mm512_mask_storeu_epi16(out, keep, s);
  } else {
    __m512i s = _mm512_maskz_loadu_epi8(static_cast<__mmask64>(lanes), in);
    __mmask64 keep = _mm512_mask_cmpneq_epi8_mask(static_cast<__mmask64>(lanes), s,
                                                  _mm512_set1_epi8(static_cast<char>(key & 0xFF)));
    _mm512_mask_storeu_epi8(out, keep, s);
  }
}

// With 64-byte vectors and per-lane store masks the destination is never
// read: each step loads the source and stores the lanes that differ from
// the key, which runs about as fast as a plain copy.
template <class P>
__attribute__((target("avx512f,avx512bw"), always_inline)) inline void copyKeyedAvx512Row(uint8_t* to,
                                                                                         const uint8_t* from,
                                                                                         int count, uint32_t key) {
  constexpr int kLanes = 64 / sizeof(P);
  constexpr uint64_t kAll = kLanes == 64 ? ~0ull : (1ull << kLanes) - 1;
  int i = 0;
  for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
    copyKeyedStepAvx512<P>(to + static_cast<size_t>(i) * sizeof(P), from + static_cast<size_t>(i) * sizeof(P), kAll,
                           key);
    copyKeyedStepAvx512<P>(to + static_cast<size_t>(i + kLanes) * sizeof(P),
                           from + static_cast<size_t>(i + kLanes) * sizeof(P), kAll, key);
  }
  for (; i + kLanes <= count; i += kLanes) {
    copyKeyedStepAvx512<P>(to + static_cast<size_t>(i) * sizeof(P), from + static_cast<size_t>(i) * sizeof(P), kAll,
                           key);
  }
  // The last lanes load and store under a mask, so nothing past the row is
  // touched.
  if (i < count) {
    copyKeyedStepAvx512<P>(to + static_cast<size_t>(i) * sizeof(P), from + static_cast<size_t>(i) * sizeof(P),
                           (1ull << (count - i)) - 1, key);
  }
}

// One block of V bytes (16, 32 or 64) of a keyed copy: loaded whole, the
// lanes that differ from the key stored under a mask.
template <class P, int V>
__attribute__((target("avx512f,avx512bw,avx512vl"), always_inline)) inline void copyKeyedBlockAvx512(
    uint8_t* out, const uint8_t* in, uint32_t key) {
  if constexpr (V == 64) {
    __m512i s = _mm512_loadu_si512(in);
    if constexpr (sizeof(P) == 4) {
      _mm512_mask_storeu_epi32(out, _mm512_cmpneq_epi32_mask(s, _mm512_set1_epi32(static_cast<int>(key))), s);
    } else if constexpr (sizeof(P) == 2) {
      _mm512_mask_storeu_epi16(out, _mm512_cmpneq_epi16_mask(s, _mm512_set1_epi16(static_cast<short>(key))), s);
    } else {
      _mm512_mask_storeu_epi8(out, _mm512_cmpneq_epi8_mask(s, _mm512_set1_epi8(static_cast<char>(key))), s);
    }
  } else if constexpr (V == 32) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    if constexpr (sizeof(P) == 4) {
      _mm256_mask_storeu_epi32(out, _mm256_cmpneq_epi32_mask(s, _mm256_set1_epi32(static_cast<int>(key))), s);
    } else if constexpr (sizeof(P) == 2) {
      _mm256_mask_storeu_epi16(out, _mm256_cmpneq_epi16_mask(s, _mm256_set1_epi16(static_cast<short>(key))), s);
    } else {
      _mm256_mask_storeu_epi8(out, _mm256_cmpneq_epi8_mask(s, _mm256_set1_epi8(static_cast<char>(key))), s);
    }
  } else {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    if constexpr (sizeof(P) == 4) {
      _mm_mask_storeu_epi32(out, _mm_cmpneq_epi32_mask(s, _mm_set1_epi32(static_cast<int>(key))), s);
    } else if constexpr (sizeof(P) == 2) {
      _mm_mask_storeu_epi16(out, _mm_cmpneq_epi16_mask(s, _mm_set1_epi16(static_cast<short>(key))), s);
    } else {
      _mm_mask_storeu_epi8(out, _mm_cmpneq_epi8_mask(s, _mm_set1_epi8(static_cast<char>(key))), s);
    }
  }
}

// Rows of n >= V bytes in blocks of V: from the row's start, the last block
// ending at the row's end (it may cover pixels of the block before it, which
// it stores again with the same source value: source and destination do
// not overlap).  Whole-vector loads are cheaper than masked ones.
// Blocks as in copyBlockRowsAvx2: 1 or 2 per row without the loop, 0 any.
template <class P, int V, int Blocks>
__attribute__((target("avx512f,avx512bw,avx512vl"), always_inline)) inline void copyKeyedBlockRowsAvx512(
    const Rows& r, size_t n, uint32_t key) {
  // The row fields in locals: the stores could reach `r` as far as the
  // compiler knows, and reloading it after each masked store stalls.
  const size_t last = n - V;
  uint8_t* to = r.to;
  const uint8_t* from = r.from;
  const ptrdiff_t toPitch = r.toPitch, fromPitch = r.fromPitch;
  const int rows = r.rows;
  for (int y = 0; y < rows; ++y, to += toPitch, from += fromPitch) {
    if constexpr (Blocks == 0) {
      for (size_t at = 0; at < last; at += V) copyKeyedBlockAvx512<P, V>(to + at, from + at, key);
    } else if constexpr (Blocks == 2) {
      copyKeyedBlockAvx512<P, V>(to, from, key);
    }
    copyKeyedBlockAvx512<P, V>(to + last, from + last, key);
  }
}

template <class P>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void copyKeyedRowsAvx512(const Rows& r, uint32_t key) {
  const size_t n = static_cast<size_t>(r.count) * sizeof(P);
  if (n > 128) {
    copyKeyedBlockRowsAvx512<P, 64, 0>(r, n, key);
  } else if (n > 64) {
    copyKeyedBlockRowsAvx512<P, 64, 2>(r, n, key);
  } else if (n == 64) {
    copyKeyedBlockRowsAvx512<P, 64, 1>(r, n, key);
  } else if (n > 32) {
    copyKeyedBlockRowsAvx512<P, 32, 2>(r, n, key);
  } else if (n == 32) {
    copyKeyedBlockRowsAvx512<P, 32, 1>(r, n, key);
  } else if (n > 16) {
    copyKeyedBlockRowsAvx512<P, 16, 2>(r, n, key);
  } else if (n == 16) {
    copyKeyedBlockRowsAvx512<P, 16, 1>(r, n, key);
  } else {
    for (int y = 0; y < r.rows; ++y) copyKeyedAvx512Row<P>(r.to + y * r.toPitch, r.from + y * r.fromPitch, r.count, key);
  }
  _mm256_zeroupper();
}
#endif

// Each row by `Row`.
template <void (*Row)(uint8_t*, const uint8_t*, int, uint32_t)>
void eachRow(const Rows& r, uint32_t key) {
  for (int y = 0; y < r.rows; ++y) Row(r.to + y * r.toPitch, r.from + y * r.fromPitch, r.count, key);
}

template <class P>
void copyKeyedUsing(VectorWidth width, const Rows& rows, uint32_t key) {
#if defined(PIXEL_ROWS_AVX2)
  if (width == VectorWidth::Bytes64) return copyKeyedRowsAvx512<P>(rows, key);
  if (width == VectorWidth::Bytes32) return copyKeyedRowsAvx2<P>(rows, key);
#endif
  (void)width;
  eachRow<copyKeyedWide<P>>(rows, key);
}

// One short row of `n` bytes: blocks of a fixed size, the last one ending
// at the row's end (it may write bytes of the block before it again).
inline void copyShortRow(uint8_t* to, const uint8_t* from, size_t n) {
  if (n >= 32) {
    size_t at = 0;
    for (; at + 32 < n; at += 32) std::memcpy(to + at, from + at, 32);
    std::memcpy(to + n - 32, from + n - 32, 32);
  } else if (n >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// Rows up to this long are copied inline; longer ones by the library.
constexpr size_t kShortRowBytes = 256;

#if defined(PIXEL_ROWS_AVX2)
template <int V>
__attribute__((target("avx2"), always_inline)) inline void copyBlockAvx2(uint8_t* to, const uint8_t* from) {
  if constexpr (V == 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  }
}

// Short rows of n >= V bytes (16 or 32) in blocks of V, the last one ending
// at the row's end, with the block size chosen once for all rows.  Rows of
// one block (Blocks 1) or two (Blocks 2: a sprite's row up to 2 V bytes) are
// copied without the loop over blocks; Blocks 0 takes any length.
template <int V, int Blocks>
__attribute__((target("avx2"), always_inline)) inline void copyBlockRowsAvx2(uint8_t* to, ptrdiff_t toPitch,
                                                                           const uint8_t* from, ptrdiff_t fromPitch,
                                                                           size_t n, int rows) {
  const size_t last = n - V;
  for (int y = 0; y < rows; ++y, to += toPitch, from += fromPitch) {
    if constexpr (Blocks == 0) {
      for (size_t at = 0; at < last; at += V) copyBlockAvx2<V>(to + at, from + at);
    } else if constexpr (Blocks == 2) {
      copyBlockAvx2<V>(to, from);
    }
    copyBlockAvx2<V>(to + last, from + last);
  }
}

__attribute__((target("avx2"))) void copyShortRowsAvx2(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from,
                                                       ptrdiff_t fromPitch, size_t n, int rows) {
  if (n > 64) {
    copyBlockRowsAvx2<32, 0>(to, toPitch, from, fromPitch, n, rows);
  } else if (n > 32) {
    copyBlockRowsAvx2<32, 2>(to, toPitch, from, fromPitch, n, rows);
  } else if (n == 32) {
    copyBlockRowsAvx2<32, 1>(to, toPitch, from, fromPitch, n, rows);
  } else if (n > 16) {
    copyBlockRowsAvx2<16, 2>(to, toPitch, from, fromPitch, n, rows);
  } else {
    copyBlockRowsAvx2<16, 1>(to, toPitch, from, fromPitch, n, rows);
  }
  _mm256_zeroupper();
}
#endif

}  // namespace

void copyKeyedRowsWith(VectorWidth width, uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch,
                       int count, int rows, int bytes, uint32_t key) {
  const Rows r{to, toPitch, from, fromPitch, count, rows};
  switch (bytes) {
    case 1:
      return copyKeyedUsing<uint8_t>(width, r, key);
    case 2:
      return copyKeyedUsing<uint16_t>(width, r, key);
    case 3:
      return eachRow<copyKeyed24>(r, key);
    default:
      return copyKeyedUsing<uint32_t>(width, r, key);
  }
}

void copyKeyedWith(VectorWidth width, uint8_t* to, const uint8_t* from, int count, int bytes, uint32_t key) {
  copyKeyedRowsWith(width, to, 0, from, 0, count, 1, bytes, key);
}

void copyRowsWith(VectorWidth width, uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch,
                  size_t rowBytes, int rows) {
  if (rows <= 0 || rowBytes == 0) return;
  if (static_cast<size_t>(toPitch) == rowBytes && static_cast<size_t>(fromPitch) == rowBytes) {
    std::memcpy(to, from, rowBytes * static_cast<size_t>(rows));
    return;
  }
  if (rowBytes > kShortRowBytes) {
    for (int y = 0; y < rows; ++y) std::memcpy(to + y * toPitch, from + y * fromPitch, rowBytes);
    return;
  }
#if defined(PIXEL_ROWS_AVX2)
  if (width != VectorWidth::Bytes16 && rowBytes >= 16) {
    return copyShortRowsAvx2(to, toPitch, from, fromPitch, rowBytes, rows);
  }
#endif
  (void)width;
  for (int y = 0; y < rows; ++y) copyShortRow(to + y * toPitch, from + y * fromPitch, rowBytes);
}

void fillRow(uint8_t* to, int count, int bytes, uint32_t value) {
  if (count <= 0) return;
  size_t total = static_cast<size_t>(count) * static_cast<size_t>(bytes);
  if (bytes == 1) {
    std::memset(to, static_cast<int>(value & 0xFF), total);
    return;
  }
  // The pattern of 24 bytes holds a whole number of pixels of any size.
  uint8_t pattern[24];
  for (int i = 0; i < 24; ++i) pattern[i] = static_cast<uint8_t>(value >> (8 * (i % bytes)));
  uint64_t words[3];
  std::memcpy(words, pattern, sizeof words);
  size_t at = 0;
  if (bytes == 3) {
    for (; at + 24 <= total; at += 24) std::memcpy(to + at, words, 24);
  } else {
    // 2 and 4 bytes: every word holds the same pixels.
    for (; at + 8 <= total; at += 8) std::memcpy(to + at, &words[0], 8);
  }
  std::memcpy(to + at, pattern, total - at);
}

void copyKeyed(uint8_t* to, const uint8_t* from, int count, int bytes, uint32_t key) {
  copyKeyedWith(cpu::widestVectors(), to, from, count, bytes, key);
}

}  // namespace platform::pixelrows
