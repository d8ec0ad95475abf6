// SSE2 forms of the most used pixel rules: four 32-bit pixels or eight 16-bit
// pixels at a time.  Each gives, lane for lane, the value of its
// single-pixel rule in pixel_rules.h (the tests compare them on random
// pixels); the table products T[p][v] = (p * v) >> 8 are taken with
// multiplications instead of table reads.
//
// Notes on the arithmetic:
// - The lerp d + floor(((x - d) * a + low) / 256) per channel, where low is
//   the destination bits below the channel, equals
//   (d * (256 - a) + x * a + low) >> 8, whose terms are never negative and
//   whose sum fits 16 bits.
// - On 16-bit layouts a channel at shift sh scaled by (p << 8) with an
//   unsigned high multiply and cut back to its mask is T[p][channel] in place.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

#include "engine/graphics/pixel/pixel_layout.h"

namespace pixelsse2 {

inline __m128i Set16(uint32_t v) { return _mm_set1_epi16(static_cast<short>(v & 0xFFFF)); }
inline __m128i Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }

// a ? y : x per bit of the mask.
inline __m128i Select(__m128i mask, __m128i x, __m128i y) {
  return _mm_or_si128(_mm_andnot_si128(mask, x), _mm_and_si128(mask, y));
}

// ---------------------------------------------------------------------------
// 32-bit pixels (blue, green, red in bytes 0, 1, 2).

// Per-pixel values of four 32-bit lanes spread to the four 16-bit lanes of
// their pixel: lo for pixels 0 and 1, hi for pixels 2 and 3.
inline void SpreadPerPixel(__m128i a32, __m128i* lo, __m128i* hi) {
  __m128i a16 = _mm_packs_epi32(a32, a32);
  __m128i pairs = _mm_unpacklo_epi16(a16, a16);
  *lo = _mm_unpacklo_epi32(pairs, pairs);
  *hi = _mm_unpackhi_epi32(pairs, pairs);
}

// Per channel T[p][x]: `p8` holds p << 8 in every 16-bit lane.
inline __m128i TableTerm32(__m128i x, __m128i p8) {
  __m128i zero = _mm_setzero_si128();
  __m128i lo = _mm_mulhi_epu16(_mm_unpacklo_epi8(x, zero), p8);
  __m128i hi = _mm_mulhi_epu16(_mm_unpackhi_epi8(x, zero), p8);
  return _mm_and_si128(_mm_packus_epi16(lo, hi), Set32(0xFFFFFF));
}

// Per channel T[p][x] + T[q][d], top byte 0.
inline __m128i TableMix32(__m128i x, __m128i d, __m128i p8, __m128i q8) {
  __m128i zero = _mm_setzero_si128();
  __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(x, zero), p8),
                             _mm_mulhi_epu16(_mm_unpacklo_epi8(d, zero), q8));
  __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(x, zero), p8),
                             _mm_mulhi_epu16(_mm_unpackhi_epi8(d, zero), q8));
  return _mm_and_si128(_mm_packus_epi16(lo, hi), Set32(0xFFFFFF));
}

// The wrap-around lerp of pixel_rules.h with a per-pixel strength (0..255 in
// each 32-bit lane).
inline __m128i Lerp32(__m128i d, __m128i x, __m128i a32) {
  __m128i zero = _mm_setzero_si128(), c256 = Set16(256);
  __m128i alo, ahi;
  SpreadPerPixel(a32, &alo, &ahi);
  auto half = [&](__m128i dh, __m128i xh, __m128i a) {
    __m128i below = _mm_slli_epi64(dh, 16);  // each channel's lower neighbour, blue's 0
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(dh, _mm_sub_epi16(c256, a)), _mm_mullo_epi16(xh, a));
    return _mm_srli_epi16(_mm_add_epi16(sum, below), 8);
  };
  __m128i lo = half(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(x, zero), alo);
  __m128i hi = half(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(x, zero), ahi);
  return _mm_and_si128(_mm_packus_epi16(lo, hi), Set32(0xFFFFFF));
}

// Per channel (x >> 1) + (d >> 1), top byte 0.
inline __m128i Half32(__m128i x, __m128i d) {
  __m128i m1 = Set32(Rgb888Layout::sumMask[1]);
  return _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(x, 1), m1), _mm_and_si128(_mm_srli_epi32(d, 1), m1));
}

// Saturating add with guard bits (the source's lowest green and red bits OR-ed).
inline __m128i SatAdd32(__m128i d, __m128i x) {
  __m128i low = Set32(Rgb888Layout::lowMask);
  __m128i s = _mm_add_epi32(_mm_and_si128(d, low), _mm_and_si128(x, low));
  __m128i v = _mm_and_si128(s, Set32(Rgb888Layout::guard));
  __m128i fill = _mm_sub_epi32(v, _mm_srli_epi32(v, 8));
  __m128i bits = _mm_and_si128(_mm_or_si128(d, x), Set32(Rgb888Layout::lowBits));
  return _mm_or_si128(_mm_or_si128(fill, bits), s);
}

// Per channel max(d - x', 0), x' without the lowest bits of green and red.
inline __m128i SatSub32(__m128i d, __m128i x) {
  return _mm_and_si128(_mm_subs_epu8(d, _mm_and_si128(x, Set32(Rgb888Layout::lowMask))), Set32(0xFFFFFF));
}

// floor(v / 255) for every 16-bit lane.
inline __m128i Div255(__m128i v) { return _mm_srli_epi16(_mm_mulhi_epu16(v, Set16(0x8081)), 7); }

// Per channel (s * d) / 255, top byte 0.
inline __m128i Mul32(__m128i s, __m128i d) {
  __m128i zero = _mm_setzero_si128();
  __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)));
  __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
  return _mm_and_si128(_mm_packus_epi16(lo, hi), Set32(0xFFFFFF));
}

// ---------------------------------------------------------------------------
// 16-bit pixels of the 5:6:5 and 5:5:5 layouts (L is one of the two).

template <class L>
inline __m128i TableTerm16(__m128i x, __m128i p8) {
  __m128i rm = Set16(L::red.mask), gm = Set16(L::green.mask), bm = Set16(L::blue.mask);
  __m128i r = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(x, rm), p8), rm);
  __m128i g = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(x, gm), p8), gm);
  __m128i b = _mm_mulhi_epu16(_mm_and_si128(x, bm), p8);
  return _mm_or_si128(_mm_or_si128(r, g), b);
}

// Per channel T[p][x] + T[q][d]: no channel's sum reaches the next.
template <class L>
inline __m128i TableMix16(__m128i x, __m128i d, __m128i p8, __m128i q8) {
  return _mm_add_epi16(TableTerm16<L>(x, p8), TableTerm16<L>(d, q8));
}

// The wrap-around lerp with a per-pixel strength (0..255 in each lane).
template <class L>
inline __m128i Lerp16(__m128i d, __m128i x, __m128i a) {
  static_assert(L::blue.shift == 0 && L::green.shift == 5 && L::red.shift >= 8);
  __m128i ia = _mm_sub_epi16(Set16(256), a);
  auto field = [](__m128i v, const ChannelField& c) { return _mm_and_si128(_mm_srli_epi16(v, c.shift), Set16(c.max)); };
  auto mix = [&](const ChannelField& c, __m128i below) {
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(field(d, c), ia), _mm_mullo_epi16(field(x, c), a));
    return _mm_srli_epi16(_mm_add_epi16(sum, below), 8);
  };
  __m128i b = mix(L::blue, _mm_setzero_si128());
  __m128i g = mix(L::green, _mm_slli_epi16(_mm_and_si128(d, Set16(L::blue.mask)), 3));
  __m128i belowRed = _mm_srli_epi16(_mm_and_si128(d, Set16((1u << L::red.shift) - 1)), L::red.shift - 8);
  __m128i r = mix(L::red, belowRed);
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, L::red.shift), _mm_slli_epi16(g, 5)), b);
}

template <class L>
inline __m128i SatAdd16(__m128i d, __m128i x) {
  __m128i low = Set16(L::lowMask);
  __m128i s = _mm_add_epi16(_mm_and_si128(d, low), _mm_and_si128(x, low));
  __m128i v = _mm_and_si128(s, Set16(L::guard));
  __m128i fill = _mm_sub_epi16(v, _mm_srli_epi16(v, 5));
  __m128i bits = _mm_and_si128(_mm_or_si128(d, x), Set16(L::lowBits));
  __m128i out = _mm_or_si128(_mm_or_si128(fill, bits), s);
  if constexpr ((L::guard & 0x10000u) != 0) {
    // Red's guard lies above the 16 bits: its overflow shows as a saturated
    // sum of red's upper bits.
    __m128i top = Set16(L::red.mask & ~(1u << L::red.shift));
    __m128i sum = _mm_adds_epu16(_mm_and_si128(d, top), _mm_and_si128(x, top));
    __m128i over = _mm_cmpeq_epi16(sum, Set16(0xFFFF));
    out = _mm_or_si128(out, _mm_and_si128(over, Set16(L::red.mask)));
  }
  return out;
}

template <class L>
inline __m128i SatSub16(__m128i d, __m128i x) {
  __m128i xl = _mm_and_si128(x, Set16(L::lowMask));
  auto one = [&](uint32_t mask) {
    __m128i m = Set16(mask);
    return _mm_subs_epu16(_mm_and_si128(d, m), _mm_and_si128(xl, m));
  };
  return _mm_or_si128(_mm_or_si128(one(L::red.mask), one(L::green.mask)), one(L::blue.mask));
}

// floor(v / 31) for v <= 961 and floor(v / 63) for v <= 3969.
inline __m128i Div31(__m128i v) { return _mm_mulhi_epu16(v, Set16(2115)); }
inline __m128i Div63(__m128i v) { return _mm_srli_epi16(_mm_mulhi_epu16(v, Set16(2081)), 1); }

template <class L>
inline __m128i Mul16(__m128i s, __m128i d) {
  auto one = [&](const ChannelField& c) {
    __m128i m = Set16(c.max);
    __m128i v =
        _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(s, c.shift), m), _mm_and_si128(_mm_srli_epi16(d, c.shift), m));
    return _mm_slli_epi16(c.max == 63 ? Div63(v) : Div31(v), c.shift);
  };
  return _mm_or_si128(_mm_or_si128(one(L::red), one(L::green)), one(L::blue));
}

}  // namespace pixelsse2

#endif  // __SSE2__
