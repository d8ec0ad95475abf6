// The 32-byte vectors (AVX2): the operations of vector_sse2.h on eight
// 32-bit or sixteen 16-bit pixels at a time, and a few that only this width
// has (gathers, byte shuffles).  Everything here is compiled for AVX2 and may
// only run where cpu::widestVectors allows 32 bytes.
//
// Only the files of 32-byte vectors include it (vector_unit.h), which the
// build compiles for AVX2.
#pragma once

#if !defined(__AVX2__)
#error "the 32-byte vectors are compiled for AVX2: a file of that width includes them (vector_unit.h)"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "platform/pixel/pixel_access.h"
#include "platform/pixel/pixel_layout.h"

namespace pixelvec32 {

using Vec = __m256i;
using LaneBits = uint32_t;
constexpr int kBytes = 32;
constexpr LaneBits kAllLanes = 0xFFFFFFFFu;

inline Vec Zero() { return _mm256_setzero_si256(); }
inline Vec Set8(uint32_t v) { return _mm256_set1_epi8(static_cast<char>(v & 0xFF)); }
inline Vec Set16(uint32_t v) { return _mm256_set1_epi16(static_cast<short>(v & 0xFFFF)); }
inline Vec Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
inline Vec LoadU(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void StoreU(uint8_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
// A store past the caches to kBytes-aligned `p`, for memory that another
// reader (a display) takes next; StreamDone orders such stores before
// what follows.
inline void StoreStream(uint8_t* p, Vec v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v); }
inline void StreamDone() { _mm_sfence(); }
inline LaneBits MoveMask(Vec v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
inline Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
inline Vec Or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
inline Vec Xor(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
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
inline Vec Slli32(Vec v, int n) { return _mm256_slli_epi32(v, n); }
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
inline Vec CmpEq8(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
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

#include "platform/pixel/vector_lanes.inc"

// The 32-bit lanes' operations that the 16-byte vectors only emulate: lane
// i holding i, the low half of products, arithmetic shifts, signed compares,
// and the gather of the lanes of `on` from base + offset (the others 0).
constexpr bool kFastGather = true;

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
inline Vec LaneIndex32() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
inline Vec MulLo32(Vec a, Vec b) { return _mm256_mullo_epi32(a, b); }
inline Vec Srai32(Vec v, int n) { return _mm256_srai_epi32(v, n); }
inline Vec CmpGt32(Vec a, Vec b) { return _mm256_cmpgt_epi32(a, b); }
inline Vec Gather32(const uint8_t* base, Vec offsets, Vec on) {
  return _mm256_mask_i32gather_epi32(Zero(), reinterpret_cast<const int*>(base), offsets, on, 1);
}

// Eight 3-byte pixels from `p` in 32-bit lanes, the top byte 0; it reads the
// pixels of k24Reach pixels' room (28 bytes).  Each 16-byte half takes four
// pixels by a byte shuffle.
constexpr int k24Reach = 10;
inline Vec Load24In32(const uint8_t* p) {
  const Vec spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5, -1, 6,
                                      7, 8, -1, 9, 10, 11, -1);
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
  return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), spread);
}

// The eight 32-bit lanes of v (each below 65536) stored as 16-bit pixels.
inline void Store32As16(uint8_t* p, Vec v) {
  // Lanes 0-3 and 4-7 packed to 16 bits in each half, the halves' low
  // quarters then joined.
  const Vec packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
}

// The eight 32-bit lanes of v (each below 256) stored as bytes.
inline void Store32As8(uint8_t* p, Vec v) {
  // Each half packs its four lanes into its first four bytes; the two
  // halves' first words are then joined.
  const Vec words = _mm256_packs_epi32(v, v);
  const Vec bytes = _mm256_packus_epi16(words, words);
  const __m128i joined = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), joined);
}

// The pixels of `s` whose lanes of `equal` are clear stored at `out`, the
// others left as they are: they are blended back from the destination and
// the vector stored whole, every caller's vector lying wholly inside its
// row.  Masked stores (vpmaskmovd) are slow on some processors, and tests of
// the lanes (all equal, none equal) mispredict where sprites mix the key
// with other pixels.
template <int Bytes>
inline void StoreWhereClear(uint8_t* out, Vec s, Vec equal) {
  StoreU(out, _mm256_blendv_epi8(s, LoadU(out), equal));
}

// V bytes (16 or 32) in a register: loaded whole and stored later, so that
// a short row can be loaded before any of it is stored.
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
template <int V>
using BlockVec = typename BlockOf<V>::Type;
template <int V>
inline BlockVec<V> LoadBlock(const uint8_t* in) {
  static_assert(V == 16 || V == 32);
  if constexpr (V == 32) {
    return LoadU(in);
  } else {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  }
}
template <int V>
inline void StoreBlock(uint8_t* out, BlockVec<V> b) {
  if constexpr (V == 32) {
    StoreU(out, b);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), b);
  }
}

template <int V>
inline void CopyBlock(uint8_t* out, const uint8_t* in) {
  StoreBlock<V>(out, LoadBlock<V>(in));
}

// One block of V bytes (16 or 32) stored where its pixels differ from `key`,
// as StoreWhereClear stores.  The source is read once (the empty asm keeps
// it in a register): left to itself, gcc reads it a second time inside the
// compare, three loads a vector instead of two, and keyed 64 x 64 sprites
// drew a fifth slower.
template <int V, int Bytes>
inline void CopyKeyedBlock(uint8_t* out, const uint8_t* in, uint32_t key) {
  static_assert(V == 16 || V == 32);
  if constexpr (V == 32) {
    Vec s = LoadU(in);
    asm("" : "+x"(s));
    StoreWhereClear<Bytes>(out, s, EqualLanes<Bytes>(s, SetLanes<Bytes>(key)));
  } else {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    asm("" : "+x"(s));
    const __m128i e = Bytes == 4   ? _mm_cmpeq_epi32(s, _mm_set1_epi32(static_cast<int>(key)))
                      : Bytes == 2 ? _mm_cmpeq_epi16(s, _mm_set1_epi16(static_cast<short>(key)))
                                   : _mm_cmpeq_epi8(s, _mm_set1_epi8(static_cast<char>(key)));
    auto* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o, _mm_blendv_epi8(s, _mm_loadu_si128(o), e));
  }
}

// 64 bytes of a long row as two CopyKeyedBlock<32> copy them, except that
// where all of them are the key nothing is stored.  The blend stores every
// byte it reads, so each destination line of a keyed area would go back to
// memory as written; long rows keep their keyed areas together (a sprite's
// transparent edges), where the test is right nearly every time.
constexpr bool kKeyedLinesSkipKey = true;
template <int Bytes>
inline void CopyKeyedLine(uint8_t* out, const uint8_t* in, uint32_t key) {
  Vec a = LoadU(in), b = LoadU(in + 32);
  asm("" : "+x"(a), "+x"(b));
  const Vec keys = SetLanes<Bytes>(key);
  const Vec ea = EqualLanes<Bytes>(a, keys), eb = EqualLanes<Bytes>(b, keys);
  if (MoveMask(_mm256_and_si256(ea, eb)) == kAllLanes) return;
  StoreWhereClear<Bytes>(out, a, ea);
  StoreWhereClear<Bytes>(out + 32, b, eb);
}

#include "platform/pixel/vector_unmasked.inc"

#include "platform/pixel/pixel_rules_wide.inc"

}  // namespace pixelvec32
