// The 64-byte vectors (AVX-512BW with VL): the operations of vector_sse2.h on
// sixteen 32-bit or thirty-two 16-bit pixels at a time, and the per-lane
// store masks that let a loop store only some pixels of a vector without
// reading the destination.  Everything here is compiled for AVX-512 and may
// only run where cpu::widestVectors allows 64 bytes.
//
// Only the files of 64-byte vectors include it (vector_unit.h), which the
// build compiles for AVX-512BW with VL.
#pragma once

#if !defined(__AVX512F__) || !defined(__AVX512BW__) || !defined(__AVX512VL__)
#error "the 64-byte vectors are compiled for AVX-512BW with VL: a file of that width includes them (vector_unit.h)"
#endif
// GCC 12 warns that its own AVX-512 intrinsics pass an undefined operand
// (where they leave lanes unmasked); the warning's place is their header.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdint>

#include "platform/pixel/pixel_access.h"
#include "platform/pixel/pixel_layout.h"

namespace pixelvec64 {

using Vec = __m512i;
using LaneBits = uint64_t;
constexpr int kBytes = 64;
constexpr LaneBits kAllLanes = ~uint64_t{0};

inline Vec Zero() { return _mm512_setzero_si512(); }
inline Vec Set8(uint32_t v) { return _mm512_set1_epi8(static_cast<char>(v & 0xFF)); }
inline Vec Set16(uint32_t v) { return _mm512_set1_epi16(static_cast<short>(v & 0xFFFF)); }
inline Vec Set32(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
inline Vec LoadU(const uint8_t* p) { return _mm512_loadu_si512(p); }
inline void StoreU(uint8_t* p, Vec v) { _mm512_storeu_si512(p, v); }
// A store past the caches to kBytes-aligned `p`, for memory that another
// reader (a display) takes next; StreamDone orders such stores before
// what follows.
inline void StoreStream(uint8_t* p, Vec v) { _mm512_stream_si512(reinterpret_cast<__m512i*>(p), v); }
inline void StreamDone() { _mm_sfence(); }
inline LaneBits MoveMask(Vec v) { return _mm512_movepi8_mask(v); }
inline Vec And(Vec a, Vec b) { return _mm512_and_si512(a, b); }
inline Vec Or(Vec a, Vec b) { return _mm512_or_si512(a, b); }
inline Vec Xor(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
// (Written with the compiler's vector operators: GCC 12's intrinsic warns
// of its own undefined operand.)
inline Vec AndNot(Vec mask, Vec x) { return ~mask & x; }
inline Vec Add16(Vec a, Vec b) { return _mm512_add_epi16(a, b); }
inline Vec Sub16(Vec a, Vec b) { return _mm512_sub_epi16(a, b); }
inline Vec Add32(Vec a, Vec b) { return _mm512_add_epi32(a, b); }
inline Vec Sub32(Vec a, Vec b) { return _mm512_sub_epi32(a, b); }
inline Vec MulLo16(Vec a, Vec b) { return _mm512_mullo_epi16(a, b); }
inline Vec MulHiU16(Vec a, Vec b) { return _mm512_mulhi_epu16(a, b); }
inline Vec Srli16(Vec v, int n) { return _mm512_srli_epi16(v, static_cast<unsigned>(n)); }
inline Vec Slli16(Vec v, int n) { return _mm512_slli_epi16(v, static_cast<unsigned>(n)); }
// The 32-bit lanes' shifts and unpacks through their zero-masked forms:
// the plain ones start from an undefined vector, which GCC 12 warns of
// once they are inlined.
inline Vec Srli32(Vec v, int n) { return _mm512_maskz_srli_epi32(0xFFFF, v, static_cast<unsigned>(n)); }
inline Vec Slli32(Vec v, int n) { return _mm512_maskz_slli_epi32(0xFFFF, v, static_cast<unsigned>(n)); }
inline Vec Slli64(Vec v, int n) { return _mm512_slli_epi64(v, static_cast<unsigned>(n)); }
inline Vec UnpackLo8(Vec a, Vec b) { return _mm512_unpacklo_epi8(a, b); }
inline Vec UnpackHi8(Vec a, Vec b) { return _mm512_unpackhi_epi8(a, b); }
inline Vec UnpackLo16(Vec a, Vec b) { return _mm512_unpacklo_epi16(a, b); }
inline Vec UnpackLo32(Vec a, Vec b) { return _mm512_maskz_unpacklo_epi32(0xFFFF, a, b); }
inline Vec UnpackHi32(Vec a, Vec b) { return _mm512_maskz_unpackhi_epi32(0xFFFF, a, b); }
inline Vec PackUs16(Vec a, Vec b) { return _mm512_packus_epi16(a, b); }
inline Vec PackS32(Vec a, Vec b) { return _mm512_packs_epi32(a, b); }
inline Vec AddsU16(Vec a, Vec b) { return _mm512_adds_epu16(a, b); }
inline Vec SubsU8(Vec a, Vec b) { return _mm512_subs_epu8(a, b); }
inline Vec SubsU16(Vec a, Vec b) { return _mm512_subs_epu16(a, b); }
inline Vec CmpEq8(Vec a, Vec b) { return _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(a, b)); }
inline Vec CmpEq16(Vec a, Vec b) { return _mm512_movm_epi16(_mm512_cmpeq_epi16_mask(a, b)); }
inline Vec CmpEq32(Vec a, Vec b) {
  return _mm512_maskz_mov_epi32(_mm512_cmpeq_epi32_mask(a, b), _mm512_set1_epi32(-1));
}
inline Vec LoadAlpha32(const uint8_t* a) {
  return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
}
inline Vec LoadAlpha16(const uint8_t* a) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)));
}
inline void Finish() { _mm256_zeroupper(); }

#include "platform/pixel/vector_lanes.inc"

// The 32-bit lanes' operations: lane i holding i, the low half of
// products, arithmetic shifts, signed compares, and the gather of the
// lanes of `on` (those with the top bit set) from base + offset (the
// others 0).
constexpr bool kFastGather = true;

// A row's last pixels, fewer than a vector, go in one vector under a mask:
// LoadFirst and LoadAlphaFirst read only the row's pixels, StoreFirst writes
// only them.
constexpr bool kMaskedTail = true;
inline Vec LaneIndex32() { return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
inline Vec MulLo32(Vec a, Vec b) { return _mm512_mullo_epi32(a, b); }
inline Vec Srai32(Vec v, int n) { return _mm512_maskz_srai_epi32(0xFFFF, v, static_cast<unsigned>(n)); }
inline Vec CmpGt32(Vec a, Vec b) {
  return _mm512_maskz_mov_epi32(_mm512_cmpgt_epi32_mask(a, b), _mm512_set1_epi32(-1));
}
inline Vec Gather32(const uint8_t* base, Vec offsets, Vec on) {
  return _mm512_mask_i32gather_epi32(Zero(), _mm512_cmplt_epi32_mask(on, Zero()), offsets, base, 1);
}

// Sixteen 3-byte pixels from `p` in 32-bit lanes, the top byte 0; it reads
// the pixels of k24Reach pixels' room (52 bytes).  Each 16-byte quarter
// takes four pixels by a byte shuffle.
constexpr int k24Reach = 18;
inline Vec Load24In32(const uint8_t* p) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i* q = reinterpret_cast<const __m128i*>(p);
  Vec v = _mm512_castsi128_si512(_mm_loadu_si128(q));
  v = _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
  v = _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24)), 2);
  v = _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 36)), 3);
  return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(spread));
}

// The sixteen 32-bit lanes of v (each below 65536) stored as 16-bit pixels.
inline void Store32As16(uint8_t* p, Vec v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvtepi32_epi16(v));
}

// The sixteen 32-bit lanes of v (each below 256) stored as bytes.
inline void Store32As8(uint8_t* p, Vec v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_cvtepi32_epi8(v)); }

// The first `lanes` pixels of a vector (all of them from kBytes / Bytes on),
// as a store mask.
template <int Bytes>
inline uint64_t FirstLanes(int lanes) {
  constexpr int kLanes = kBytes / Bytes;
  return lanes >= kLanes ? (kLanes == 64 ? ~0ull : (1ull << kLanes) - 1) : (1ull << lanes) - 1;
}

// The pixels of `s` among `lanes` that differ from `keys`, stored under a
// mask: the destination is never read.
template <int Bytes>
inline void StoreUnlessKey(uint8_t* out, Vec s, Vec keys, uint64_t lanes = ~0ull) {
  if constexpr (Bytes == 4) {
    _mm512_mask_storeu_epi32(out, _mm512_mask_cmpneq_epi32_mask(static_cast<__mmask16>(lanes), s, keys), s);
  } else if constexpr (Bytes == 2) {
    _mm512_mask_storeu_epi16(out, _mm512_mask_cmpneq_epi16_mask(static_cast<__mmask32>(lanes), s, keys), s);
  } else {
    _mm512_mask_storeu_epi8(out, _mm512_mask_cmpneq_epi8_mask(static_cast<__mmask64>(lanes), s, keys), s);
  }
}

// The first `lanes` pixels at `in`, the others 0; nothing past them is read.
template <int Bytes>
inline Vec LoadFirst(const uint8_t* in, int lanes) {
  const uint64_t m = FirstLanes<Bytes>(lanes);
  if constexpr (Bytes == 4) {
    return _mm512_maskz_loadu_epi32(static_cast<__mmask16>(m), in);
  } else if constexpr (Bytes == 2) {
    return _mm512_maskz_loadu_epi16(static_cast<__mmask32>(m), in);
  } else {
    return _mm512_maskz_loadu_epi8(static_cast<__mmask64>(m), in);
  }
}

// The alpha bytes of the first `lanes` pixels of a vector of Bytes-byte
// pixels, in their lanes (the others 0), reading no byte past them.
template <int Bytes>
inline Vec LoadAlphaFirst(const uint8_t* a, int lanes) {
  const uint64_t m = FirstLanes<Bytes>(lanes);
  if constexpr (Bytes == 4) {
    return _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(static_cast<__mmask16>(m), a));
  } else {
    static_assert(Bytes == 2);
    return _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(static_cast<__mmask32>(m), a));
  }
}

template <int Bytes>
inline void StoreFirst(uint8_t* out, Vec s, int lanes) {
  const uint64_t m = FirstLanes<Bytes>(lanes);
  if constexpr (Bytes == 4) {
    _mm512_mask_storeu_epi32(out, static_cast<__mmask16>(m), s);
  } else if constexpr (Bytes == 2) {
    _mm512_mask_storeu_epi16(out, static_cast<__mmask32>(m), s);
  } else {
    _mm512_mask_storeu_epi8(out, static_cast<__mmask64>(m), s);
  }
}

// The last `lanes` (fewer than a vector) pixels of a row copy: read and
// written under a mask, so nothing past the row is touched.  Each pixel is
// cut to `bits`; with Keyed, pixels equal to `key` (after the cut) are left.
template <int Bytes, bool Keyed>
inline void CopyLast(uint8_t* out, const uint8_t* in, int lanes, uint32_t bits, uint32_t key) {
  const Vec s = And(LoadFirst<Bytes>(in, lanes), SetLanes<Bytes>(bits));
  if constexpr (Keyed) {
    StoreUnlessKey<Bytes>(out, s, SetLanes<Bytes>(key), FirstLanes<Bytes>(lanes));
  } else {
    StoreFirst<Bytes>(out, s, lanes);
  }
}

// V bytes (16, 32 or 64) in a register: loaded whole and stored later, so
// that a short row can be loaded before any of it is stored.
template <int V>
struct BlockOf;
template <>
struct BlockOf<16> {
  using Type = __m128i;
};
template <>
struct BlockOf<32> {
  using Type = __m256i;
};
template <>
struct BlockOf<64> {
  using Type = __m512i;
};
template <int V>
using BlockVec = typename BlockOf<V>::Type;
template <int V>
inline BlockVec<V> LoadBlock(const uint8_t* in) {
  static_assert(V == 16 || V == 32 || V == 64);
  if constexpr (V == 64) {
    return LoadU(in);
  } else if constexpr (V == 32) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  } else {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  }
}
template <int V>
inline void StoreBlock(uint8_t* out, BlockVec<V> b) {
  if constexpr (V == 64) {
    StoreU(out, b);
  } else if constexpr (V == 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), b);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), b);
  }
}

template <int V>
inline void CopyBlock(uint8_t* out, const uint8_t* in) {
  StoreBlock<V>(out, LoadBlock<V>(in));
}

// One block of V bytes (16, 32 or 64): loaded whole, the pixels that differ
// from the key stored under a mask.
template <int V, int Bytes>
inline void CopyKeyedBlock(uint8_t* out, const uint8_t* in, uint32_t key) {
  static_assert(V == 16 || V == 32 || V == 64);
  if constexpr (V == 64) {
    StoreUnlessKey<Bytes>(out, LoadU(in), SetLanes<Bytes>(key));
  } else if constexpr (V == 32) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    if constexpr (Bytes == 4) {
      _mm256_mask_storeu_epi32(out, _mm256_cmpneq_epi32_mask(s, _mm256_set1_epi32(static_cast<int>(key))), s);
    } else if constexpr (Bytes == 2) {
      _mm256_mask_storeu_epi16(out, _mm256_cmpneq_epi16_mask(s, _mm256_set1_epi16(static_cast<short>(key))), s);
    } else {
      _mm256_mask_storeu_epi8(out, _mm256_cmpneq_epi8_mask(s, _mm256_set1_epi8(static_cast<char>(key))), s);
    }
  } else {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    if constexpr (Bytes == 4) {
      _mm_mask_storeu_epi32(out, _mm_cmpneq_epi32_mask(s, _mm_set1_epi32(static_cast<int>(key))), s);
    } else if constexpr (Bytes == 2) {
      _mm_mask_storeu_epi16(out, _mm_cmpneq_epi16_mask(s, _mm_set1_epi16(static_cast<short>(key))), s);
    } else {
      _mm_mask_storeu_epi8(out, _mm_cmpneq_epi8_mask(s, _mm_set1_epi8(static_cast<char>(key))), s);
    }
  }
}

// Keyed rows go block by block (see vector_avx2.h's CopyKeyedLine).
constexpr bool kKeyedLinesSkipKey = false;
template <int Bytes>
void CopyKeyedLine(uint8_t* out, const uint8_t* in, uint32_t key) = delete;

#include "platform/pixel/pixel_rules_wide.inc"

}  // namespace pixelvec64
