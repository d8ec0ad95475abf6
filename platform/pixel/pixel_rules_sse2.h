// SSE2 forms of the most used pixel rules: four 32-bit pixels or eight 16-bit
// pixels at a time.  The rules themselves are in pixel_rules_wide.inc, over
// the 16-byte operations below.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "platform/pixel/pixel_layout.h"

namespace pixelsse2 {

using Vec = __m128i;
constexpr int kBytes = 16;
constexpr uint32_t kAllLanes = 0xFFFF;  // MoveMask of a vector of all ones

inline Vec Zero() { return _mm_setzero_si128(); }
inline Vec Set16(uint32_t v) { return _mm_set1_epi16(static_cast<short>(v & 0xFFFF)); }
inline Vec Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
inline Vec LoadU(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreU(uint8_t* p, Vec v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// One bit per byte, so a matching 32-bit lane gives four set bits and a 16-bit lane two.
inline uint32_t MoveMask(Vec v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
inline Vec And(Vec a, Vec b) { return _mm_and_si128(a, b); }
inline Vec Or(Vec a, Vec b) { return _mm_or_si128(a, b); }
// The complement falls on the first argument, so swapping the two changes the result.
inline Vec AndNot(Vec mask, Vec x) { return _mm_andnot_si128(mask, x); }
inline Vec Add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
inline Vec Sub16(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
inline Vec Add32(Vec a, Vec b) { return _mm_add_epi32(a, b); }
inline Vec Sub32(Vec a, Vec b) { return _mm_sub_epi32(a, b); }
inline Vec MulLo16(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
// Lanes count as unsigned: 0xFF00 times 0x0101 is 0xFFFF00, whose high half is 0xFF.
inline Vec MulHiU16(Vec a, Vec b) { return _mm_mulhi_epu16(a, b); }
inline Vec Srli16(Vec v, int n) { return _mm_srli_epi16(v, n); }
inline Vec Slli16(Vec v, int n) { return _mm_slli_epi16(v, n); }
inline Vec Srli32(Vec v, int n) { return _mm_srli_epi32(v, n); }
// Bits cross from the lower 32-bit lane of each pair into the upper one; a shift by 32 moves the
// whole lane there.
inline Vec Slli64(Vec v, int n) { return _mm_slli_epi64(v, n); }
inline Vec UnpackLo8(Vec a, Vec b) { return _mm_unpacklo_epi8(a, b); }
inline Vec UnpackHi8(Vec a, Vec b) { return _mm_unpackhi_epi8(a, b); }
inline Vec UnpackLo16(Vec a, Vec b) { return _mm_unpacklo_epi16(a, b); }
inline Vec UnpackLo32(Vec a, Vec b) { return _mm_unpacklo_epi32(a, b); }
inline Vec UnpackHi32(Vec a, Vec b) { return _mm_unpackhi_epi32(a, b); }
// Inputs are read as signed: 256 to 32767 become 255, but 0x8000 and above become 0.
inline Vec PackUs16(Vec a, Vec b) { return _mm_packus_epi16(a, b); }
// Saturates as signed, so 40000 becomes 32767; a 16-bit pattern from 0x8000 up survives only if
// sign-extended first.
inline Vec PackS32(Vec a, Vec b) { return _mm_packs_epi32(a, b); }
inline Vec AddsU16(Vec a, Vec b) { return _mm_adds_epu16(a, b); }
inline Vec SubsU8(Vec a, Vec b) { return _mm_subs_epu8(a, b); }
inline Vec SubsU16(Vec a, Vec b) { return _mm_subs_epu16(a, b); }
inline Vec CmpEq16(Vec a, Vec b) { return _mm_cmpeq_epi16(a, b); }
inline Vec CmpEq32(Vec a, Vec b) { return _mm_cmpeq_epi32(a, b); }
// The alpha bytes of one vector of pixels, one per 32-bit or 16-bit lane.
inline Vec LoadAlpha32(const uint8_t* a) {
  uint32_t four;
  // Reads exactly four bytes at any alignment, so nothing past these pixels' alpha is touched.
  __builtin_memcpy(&four, a, 4);
  // Two interleavings with zero widen each byte to 16, then 32 bits: 0x80 ends as 0x00000080.
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), Zero()), Zero());
}
inline Vec LoadAlpha16(const uint8_t* a) {
  uint64_t eight;
  __builtin_memcpy(&eight, a, 8);
  // One interleaving is enough for 16-bit lanes.
  return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(eight)), Zero());
}
// Sixteen-byte code leaves no upper register halves to clear, unlike the wider vectors' Finish.
inline void Finish() {}

#include "platform/pixel/pixel_rules_wide.inc"

}  // namespace pixelsse2

#endif  // __SSE2__
