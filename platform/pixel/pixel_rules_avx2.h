// AVX2 forms of the most used pixel rules: eight 32-bit pixels or sixteen
// 16-bit pixels at a time.  The rules themselves are in
// pixel_rules_wide.inc, over the 32-byte operations below.  Everything here
// is compiled for AVX2 and may only run where cpu::widestVectors allows 32
// bytes; the namespace keeps these forms apart from the SSE2 ones.
#pragma once

// clang does not take GCC's target pragma, so its builds (the fuzzing build)
// keep to the SSE2 forms.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PIXEL_RULES_AVX2 1
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "platform/pixel/pixel_layout.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace pixelavx2 {

using Vec = __m256i;
constexpr int kBytes = 32;
constexpr uint32_t kAllLanes = 0xFFFFFFFFu;

inline Vec Zero() { return _mm256_setzero_si256(); }
inline Vec Set16(uint32_t v) { return _mm256_set1_epi16(static_cast<short>(v & 0xFFFF)); }
inline Vec Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
inline Vec LoadU(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void StoreU(uint8_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline uint32_t MoveMask(Vec v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
inline Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
inline Vec Or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
inline Vec AndNot(Vec mask, Vec x) { return _mm256_andnot_si256(mask, x); }
inline Vec Add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
inline Vec Sub16(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
inline Vec Add32(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
inline Vec Sub32(Vec a, Vec b) { return _mm256_sub_epi32(a, b); }
inline Vec MulLo16(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
inline Vec MulHiU16(Vec a, Vec b) { return _mm256_mulhi_epu16(a, b); }
inline Vec Srli16(Vec v, int n) { return _mm256_srli_epi16(v, n); }
inline Vec Slli16(Vec v, int n) { return _mm256_slli_epi16(v, n); }
inline Vec Srli32(Vec v, int n) { return _mm256_srli_epi32(v, n); }
inline Vec Slli64(Vec v, int n) { return _mm256_slli_epi64(v, n); }
inline Vec UnpackLo8(Vec a, Vec b) { return _mm256_unpacklo_epi8(a, b); }
inline Vec UnpackHi8(Vec a, Vec b) { return _mm256_unpackhi_epi8(a, b); }
inline Vec UnpackLo16(Vec a, Vec b) { return _mm256_unpacklo_epi16(a, b); }
inline Vec UnpackLo32(Vec a, Vec b) { return _mm256_unpacklo_epi32(a, b); }
inline Vec UnpackHi32(Vec a, Vec b) { return _mm256_unpackhi_epi32(a, b); }
inline Vec PackUs16(Vec a, Vec b) { return _mm256_packus_epi16(a, b); }
inline Vec PackS32(Vec a, Vec b) { return _mm256_packs_epi32(a, b); }
inline Vec AddsU16(Vec a, Vec b) { return _mm256_adds_epu16(a, b); }
inline Vec SubsU8(Vec a, Vec b) { return _mm256_subs_epu8(a, b); }
inline Vec SubsU16(Vec a, Vec b) { return _mm256_subs_epu16(a, b); }
inline Vec CmpEq16(Vec a, Vec b) { return _mm256_cmpeq_epi16(a, b); }
inline Vec CmpEq32(Vec a, Vec b) { return _mm256_cmpeq_epi32(a, b); }
inline Vec LoadAlpha32(const uint8_t* a) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
}
inline Vec LoadAlpha16(const uint8_t* a) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
}
// Leaves the upper halves of the vector registers clean: SSE code after a
// loop runs slower otherwise.
inline void Finish() { _mm256_zeroupper(); }

#include "platform/pixel/pixel_rules_wide.inc"

}  // namespace pixelavx2

#pragma GCC pop_options

#endif
