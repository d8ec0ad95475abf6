// The 16-byte vectors (SSE2): the operations every wide pixel loop is
// written over, four 32-bit or eight 16-bit pixels at a time.  The other
// widths (vector_avx2.h, vector_avx512.h) give the same names; the lane
// helpers (vector_lanes.inc) and the wide forms of the pixel rules
// (pixel_rules_wide.inc) are written once over them.
#pragma once

#if !defined(__SSE2__)
#error "the pixel loops need SSE2, which every x86-64 processor has"
#endif
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "platform/pixel/pixel_access.h"
#include "platform/pixel/pixel_layout.h"

namespace pixelvec16 {

using Vec = __m128i;
using LaneBits = uint32_t;  // one bit a byte of a vector, as MoveMask gives
constexpr int kBytes = 16;
constexpr LaneBits kAllLanes = 0xFFFF;  // MoveMask of a vector of all ones

inline Vec Zero() { return _mm_setzero_si128(); }
inline Vec Set8(uint32_t v) { return _mm_set1_epi8(static_cast<char>(v & 0xFF)); }
inline Vec Set16(uint32_t v) { return _mm_set1_epi16(static_cast<short>(v & 0xFFFF)); }
inline Vec Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
inline Vec LoadU(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreU(uint8_t* p, Vec v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// A store past the caches to kBytes-aligned `p`, for memory that another
// reader (a display) takes next; StreamDone orders such stores before
// what follows.
inline void StoreStream(uint8_t* p, Vec v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }
inline void StreamDone() { _mm_sfence(); }
inline LaneBits MoveMask(Vec v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
inline Vec And(Vec a, Vec b) { return _mm_and_si128(a, b); }
inline Vec Or(Vec a, Vec b) { return _mm_or_si128(a, b); }
inline Vec Xor(Vec a, Vec b) { return _mm_xor_si128(a, b); }
inline Vec AndNot(Vec mask, Vec x) { return _mm_andnot_si128(mask, x); }
inline Vec Add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
inline Vec Sub16(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
inline Vec Add32(Vec a, Vec b) { return _mm_add_epi32(a, b); }
inline Vec Sub32(Vec a, Vec b) { return _mm_sub_epi32(a, b); }
inline Vec MulLo16(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
inline Vec MulHiU16(Vec a, Vec b) { return _mm_mulhi_epu16(a, b); }
inline Vec Srli16(Vec v, int n) { return _mm_srli_epi16(v, n); }
inline Vec Slli16(Vec v, int n) { return _mm_slli_epi16(v, n); }
inline Vec Srli32(Vec v, int n) { return _mm_srli_epi32(v, n); }
inline Vec Slli32(Vec v, int n) { return _mm_slli_epi32(v, n); }
inline Vec Slli64(Vec v, int n) { return _mm_slli_epi64(v, n); }
inline Vec UnpackLo8(Vec a, Vec b) { return _mm_unpacklo_epi8(a, b); }
inline Vec UnpackHi8(Vec a, Vec b) { return _mm_unpackhi_epi8(a, b); }
inline Vec UnpackLo16(Vec a, Vec b) { return _mm_unpacklo_epi16(a, b); }
inline Vec UnpackLo32(Vec a, Vec b) { return _mm_unpacklo_epi32(a, b); }
inline Vec UnpackHi32(Vec a, Vec b) { return _mm_unpackhi_epi32(a, b); }
inline Vec PackUs16(Vec a, Vec b) { return _mm_packus_epi16(a, b); }
inline Vec PackS32(Vec a, Vec b) { return _mm_packs_epi32(a, b); }
inline Vec AddsU16(Vec a, Vec b) { return _mm_adds_epu16(a, b); }
inline Vec SubsU8(Vec a, Vec b) { return _mm_subs_epu8(a, b); }
inline Vec SubsU16(Vec a, Vec b) { return _mm_subs_epu16(a, b); }
inline Vec CmpEq8(Vec a, Vec b) { return _mm_cmpeq_epi8(a, b); }
inline Vec CmpEq16(Vec a, Vec b) { return _mm_cmpeq_epi16(a, b); }
inline Vec CmpEq32(Vec a, Vec b) { return _mm_cmpeq_epi32(a, b); }
// The alpha bytes of one vector of pixels, one per 32-bit or 16-bit lane.
inline Vec LoadAlpha32(const uint8_t* a) {
  uint32_t four;
  __builtin_memcpy(&four, a, 4);
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), Zero()), Zero());
}
inline Vec LoadAlpha16(const uint8_t* a) {
  uint64_t eight;
  __builtin_memcpy(&eight, a, 8);
  return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(eight)), Zero());
}
inline void Finish() {}

#include "platform/pixel/vector_lanes.inc"

// The 32-bit lanes' operations the wider vectors have natively: lane i
// holding i, the low half of products, arithmetic shifts, signed compares,
// and the gather of the lanes of `on` from base + offset (the others 0).
// Loops take the gather only where kFastGather holds.
constexpr bool kFastGather = false;

// Whether a loop may take the last pixels of a row, fewer than a vector, in
// one vector under a mask (LoadFirst, StoreFirst): only with store masks.
constexpr bool kMaskedTail = false;
// Declared for the loops written once for every width, which call them only
// where kMaskedTail holds; defined only for the vectors that have masks.
template <int Bytes>
Vec LoadFirst(const uint8_t* in, int lanes);
template <int Bytes>
Vec LoadAlphaFirst(const uint8_t* a, int lanes);
template <int Bytes>
void StoreFirst(uint8_t* out, Vec s, int lanes);
inline Vec LaneIndex32() { return _mm_setr_epi32(0, 1, 2, 3); }
inline Vec MulLo32(Vec a, Vec b) {
  const Vec even = _mm_mul_epu32(a, b);
  const Vec odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}
inline Vec Srai32(Vec v, int n) { return _mm_srai_epi32(v, n); }
inline Vec CmpGt32(Vec a, Vec b) { return _mm_cmpgt_epi32(a, b); }
inline Vec Gather32(const uint8_t* base, Vec offsets, Vec on) {
  alignas(16) int32_t at[4], mask[4], out[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), offsets);
  _mm_store_si128(reinterpret_cast<__m128i*>(mask), on);
  for (int i = 0; i < 4; ++i)
    out[i] = mask[i] < 0 ? static_cast<int32_t>(pixelaccess::Load<uint32_t>(base + at[i])) : 0;
  return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
}

// Four 3-byte pixels from `p` in 32-bit lanes, the top byte 0; it reads
// the pixels of k24Reach pixels' room.
constexpr int k24Reach = 5;
inline Vec Load24In32(const uint8_t* p) {
  return And(_mm_setr_epi32(static_cast<int>(pixelaccess::Load<uint32_t>(p)),
                            static_cast<int>(pixelaccess::Load<uint32_t>(p + 3)),
                            static_cast<int>(pixelaccess::Load<uint32_t>(p + 6)),
                            static_cast<int>(pixelaccess::Load<uint32_t>(p + 9))),
             Set32(0xFFFFFF));
}

// The four 32-bit lanes of v (each below 65536) stored as 16-bit pixels.
inline void Store32As16(uint8_t* p, Vec v) {
  const Vec words = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x08), 0x08);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi32(words, 0x08));
}

// The four 32-bit lanes of v (each below 256) stored as bytes.
inline void Store32As8(uint8_t* p, Vec v) {
  const Vec words = _mm_packs_epi32(v, v);
  pixelaccess::Store<uint32_t>(p, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))));
}

// The pixels of `s` whose lanes of `equal` are clear stored at `out`, the
// others left as they are; a vector wholly equal stores nothing.
template <int Bytes>
inline void StoreWhereClear(uint8_t* out, Vec s, Vec equal) {
  const LaneBits keyed = MoveMask(equal);
  if (keyed == kAllLanes) return;
  if (keyed != 0) s = Select(equal, s, LoadU(out));
  StoreU(out, s);
}

// V bytes (V <= kBytes) in a register: loaded whole and stored later, so
// that a short row can be loaded before any of it is stored.
template <int V>
using BlockVec = Vec;
template <int V>
inline BlockVec<V> LoadBlock(const uint8_t* in) {
  static_assert(V == 16);
  return LoadU(in);
}
template <int V>
inline void StoreBlock(uint8_t* out, BlockVec<V> b) {
  StoreU(out, b);
}

// One block of V bytes (V <= kBytes): copied, or stored where its pixels of
// `Bytes` bytes differ from `key`.
template <int V>
inline void CopyBlock(uint8_t* out, const uint8_t* in) {
  StoreBlock<V>(out, LoadBlock<V>(in));
}

template <int V, int Bytes>
inline void CopyKeyedBlock(uint8_t* out, const uint8_t* in, uint32_t key) {
  static_assert(V == 16);
  const Vec s = LoadU(in);
  StoreWhereClear<Bytes>(out, s, EqualLanes<Bytes>(s, SetLanes<Bytes>(key)));
}

#include "platform/pixel/vector_unmasked.inc"

// Keyed rows go block by block (see vector_avx2.h's CopyKeyedLine).
constexpr bool kKeyedLinesSkipKey = false;
template <int Bytes>
void CopyKeyedLine(uint8_t* out, const uint8_t* in, uint32_t key) = delete;

#include "platform/pixel/pixel_rules_wide.inc"

}  // namespace pixelvec16
