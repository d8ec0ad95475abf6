// The 64-byte vectors in portable code: every operation of vector_avx512.h,
// giving lane for lane and byte for byte what AVX-512BW with VL gives, on
// any x86-64 processor.  AVX-512's operations on whole vectors work within
// each 16-byte lane (the packs and unpacks too), so a vector here is four
// 16-byte quarters, each worked by the SSE2 operation of vector_sse2.h that
// does the same to 16 bytes (shift counts past a lane's width included).
// What crosses quarters, and what works under a mask, goes lane by lane:
// masked loads read nothing past their lanes and masked stores write
// nothing past theirs, the gather reads only the lanes it is asked for, and
// the loads and stores of AVX-512's forms read and write the same bytes.
//
// A test program compiles the files of 64-byte vectors over these instead of
// AVX-512 (vector_unit.h with PIXEL_PORTABLE_64), so that their loops run,
// masked tails and all, on processors without AVX-512; the game never does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/pixel/pixel_access.h"
#include "platform/pixel/pixel_layout.h"
#include "platform/pixel/vector_sse2.h"

namespace pixelvec64p {

namespace sse2 = pixelvec16;

struct Vec {
  sse2::Vec q[4];
};
using LaneBits = uint64_t;
constexpr int kBytes = 64;
constexpr LaneBits kAllLanes = ~uint64_t{0};

namespace quarters {

// Op on each quarter (of a and b, or with the count n).
template <sse2::Vec (*Op)(sse2::Vec, sse2::Vec)>
inline Vec Each(Vec a, Vec b) {
  return {{Op(a.q[0], b.q[0]), Op(a.q[1], b.q[1]), Op(a.q[2], b.q[2]), Op(a.q[3], b.q[3])}};
}
template <sse2::Vec (*Op)(sse2::Vec, int)>
inline Vec Each(Vec a, int n) {
  return {{Op(a.q[0], n), Op(a.q[1], n), Op(a.q[2], n), Op(a.q[3], n)}};
}

// The same quarter four times.
inline Vec All(sse2::Vec v) { return {{v, v, v, v}}; }

// The unsigned lane type of pixels of `Bytes` bytes.
template <int Bytes>
using Lane = std::conditional_t<Bytes == 4, uint32_t, std::conditional_t<Bytes == 2, uint16_t, uint8_t>>;

// The masked operations below stay out of line: a loop calls them once a
// row at most (for its last pixels), and each inlined copy of their loops
// over the lanes would double the compile time of the files that use them.

// The lanes of T whose bit of `mask` is set loaded from `p`, the others 0;
// nothing else is read.
template <class T>
[[gnu::noinline]] Vec LoadMasked(const uint8_t* p, uint64_t mask) {
  alignas(16) uint8_t bytes[kBytes] = {};
  for (int i = 0; i < kBytes / static_cast<int>(sizeof(T)); ++i) {
    if ((mask >> i) & 1) std::memcpy(bytes + i * sizeof(T), p + i * sizeof(T), sizeof(T));
  }
  return {{sse2::LoadU(bytes), sse2::LoadU(bytes + 16), sse2::LoadU(bytes + 32), sse2::LoadU(bytes + 48)}};
}

// The lanes of T of `v` whose bit of `mask` is set stored at `p`; nothing
// else is written.
template <class T>
[[gnu::noinline]] void StoreMasked(uint8_t* p, Vec v, uint64_t mask) {
  alignas(16) uint8_t bytes[kBytes];
  for (int i = 0; i < 4; ++i) sse2::StoreU(bytes + 16 * i, v.q[i]);
  for (int i = 0; i < kBytes / static_cast<int>(sizeof(T)); ++i) {
    if ((mask >> i) & 1) std::memcpy(p + i * sizeof(T), bytes + i * sizeof(T), sizeof(T));
  }
}

// One bit a lane of T: where a and b differ.
template <class T>
[[gnu::noinline]] uint64_t Differ(Vec a, Vec b) {
  uint64_t equal = 0;
  for (int i = 0; i < 4; ++i) {
    // The quarter's sixteen bytes, one bit each; a lane is equal where all
    // its bytes are.
    equal |= uint64_t{sse2::MoveMask(sse2::EqualLanes<sizeof(T)>(a.q[i], b.q[i]))} << (16 * i);
  }
  uint64_t differ = 0;
  for (int i = 0; i < kBytes / static_cast<int>(sizeof(T)); ++i) {
    if (((equal >> (i * sizeof(T))) & 1) == 0) differ |= uint64_t{1} << i;
  }
  return differ;
}

}  // namespace quarters

inline Vec Zero() { return quarters::All(sse2::Zero()); }
inline Vec Set8(uint32_t v) { return quarters::All(sse2::Set8(v)); }
inline Vec Set16(uint32_t v) { return quarters::All(sse2::Set16(v)); }
inline Vec Set32(uint32_t v) { return quarters::All(sse2::Set32(v)); }
inline Vec LoadU(const uint8_t* p) {
  return {{sse2::LoadU(p), sse2::LoadU(p + 16), sse2::LoadU(p + 32), sse2::LoadU(p + 48)}};
}
inline void StoreU(uint8_t* p, Vec v) {
  for (int i = 0; i < 4; ++i) sse2::StoreU(p + 16 * i, v.q[i]);
}
// The streaming store faults where `p` is not kBytes-aligned; so does this.
inline void StoreStream(uint8_t* p, Vec v) {
  if (reinterpret_cast<uintptr_t>(p) % kBytes != 0) {
    std::fprintf(stderr, "a streaming store of 64-byte vectors to %p, which is not 64-byte aligned\n",
                 static_cast<void*>(p));
    std::abort();
  }
  for (int i = 0; i < 4; ++i) sse2::StoreStream(p + 16 * i, v.q[i]);
}
inline void StreamDone() { sse2::StreamDone(); }
inline LaneBits MoveMask(Vec v) {
  LaneBits bits = 0;
  for (int i = 0; i < 4; ++i) bits |= LaneBits{sse2::MoveMask(v.q[i])} << (16 * i);
  return bits;
}
inline Vec And(Vec a, Vec b) { return quarters::Each<sse2::And>(a, b); }
inline Vec Or(Vec a, Vec b) { return quarters::Each<sse2::Or>(a, b); }
inline Vec Xor(Vec a, Vec b) { return quarters::Each<sse2::Xor>(a, b); }
inline Vec AndNot(Vec mask, Vec x) { return quarters::Each<sse2::AndNot>(mask, x); }
inline Vec Add16(Vec a, Vec b) { return quarters::Each<sse2::Add16>(a, b); }
inline Vec Sub16(Vec a, Vec b) { return quarters::Each<sse2::Sub16>(a, b); }
inline Vec Add32(Vec a, Vec b) { return quarters::Each<sse2::Add32>(a, b); }
inline Vec Sub32(Vec a, Vec b) { return quarters::Each<sse2::Sub32>(a, b); }
inline Vec MulLo16(Vec a, Vec b) { return quarters::Each<sse2::MulLo16>(a, b); }
inline Vec MulHiU16(Vec a, Vec b) { return quarters::Each<sse2::MulHiU16>(a, b); }
inline Vec Srli16(Vec v, int n) { return quarters::Each<sse2::Srli16>(v, n); }
inline Vec Slli16(Vec v, int n) { return quarters::Each<sse2::Slli16>(v, n); }
inline Vec Srli32(Vec v, int n) { return quarters::Each<sse2::Srli32>(v, n); }
inline Vec Slli32(Vec v, int n) { return quarters::Each<sse2::Slli32>(v, n); }
inline Vec Slli64(Vec v, int n) { return quarters::Each<sse2::Slli64>(v, n); }
inline Vec UnpackLo8(Vec a, Vec b) { return quarters::Each<sse2::UnpackLo8>(a, b); }
inline Vec UnpackHi8(Vec a, Vec b) { return quarters::Each<sse2::UnpackHi8>(a, b); }
inline Vec UnpackLo16(Vec a, Vec b) { return quarters::Each<sse2::UnpackLo16>(a, b); }
inline Vec UnpackLo32(Vec a, Vec b) { return quarters::Each<sse2::UnpackLo32>(a, b); }
inline Vec UnpackHi32(Vec a, Vec b) { return quarters::Each<sse2::UnpackHi32>(a, b); }
inline Vec PackUs16(Vec a, Vec b) { return quarters::Each<sse2::PackUs16>(a, b); }
inline Vec PackS32(Vec a, Vec b) { return quarters::Each<sse2::PackS32>(a, b); }
inline Vec AddsU16(Vec a, Vec b) { return quarters::Each<sse2::AddsU16>(a, b); }
inline Vec SubsU8(Vec a, Vec b) { return quarters::Each<sse2::SubsU8>(a, b); }
inline Vec SubsU16(Vec a, Vec b) { return quarters::Each<sse2::SubsU16>(a, b); }
inline Vec CmpEq8(Vec a, Vec b) { return quarters::Each<sse2::CmpEq8>(a, b); }
inline Vec CmpEq16(Vec a, Vec b) { return quarters::Each<sse2::CmpEq16>(a, b); }
inline Vec CmpEq32(Vec a, Vec b) { return quarters::Each<sse2::CmpEq32>(a, b); }
// Sixteen alpha bytes in 32-bit lanes, thirty-two in 16-bit ones: a
// quarter's from its own part of them.
inline Vec LoadAlpha32(const uint8_t* a) {
  return {{sse2::LoadAlpha32(a), sse2::LoadAlpha32(a + 4), sse2::LoadAlpha32(a + 8), sse2::LoadAlpha32(a + 12)}};
}
inline Vec LoadAlpha16(const uint8_t* a) {
  return {{sse2::LoadAlpha16(a), sse2::LoadAlpha16(a + 8), sse2::LoadAlpha16(a + 16), sse2::LoadAlpha16(a + 24)}};
}
inline void Finish() {}

#include "platform/pixel/vector_lanes.inc"

constexpr bool kFastGather = true;
constexpr bool kMaskedTail = true;
inline Vec LaneIndex32() {
  return {{sse2::LaneIndex32(), sse2::Add32(sse2::LaneIndex32(), sse2::Set32(4)),
           sse2::Add32(sse2::LaneIndex32(), sse2::Set32(8)), sse2::Add32(sse2::LaneIndex32(), sse2::Set32(12))}};
}
inline Vec MulLo32(Vec a, Vec b) { return quarters::Each<sse2::MulLo32>(a, b); }
inline Vec Srai32(Vec v, int n) { return quarters::Each<sse2::Srai32>(v, n); }
inline Vec CmpGt32(Vec a, Vec b) { return quarters::Each<sse2::CmpGt32>(a, b); }
// The lanes of `on` with the top bit set read at base + offset (a signed
// byte offset), the others 0, their offsets never followed.
inline Vec Gather32(const uint8_t* base, Vec offsets, Vec on) {
  return {{sse2::Gather32(base, offsets.q[0], on.q[0]), sse2::Gather32(base, offsets.q[1], on.q[1]),
           sse2::Gather32(base, offsets.q[2], on.q[2]), sse2::Gather32(base, offsets.q[3], on.q[3])}};
}

// Sixteen 3-byte pixels, four from each of the 16-byte loads at p, p + 12,
// p + 24 and p + 36 that AVX-512's form makes (52 bytes).
constexpr int k24Reach = 18;
inline Vec Load24In32(const uint8_t* p) {
  Vec v;
  for (int i = 0; i < 4; ++i) {
    alignas(16) uint8_t bytes[16];
    sse2::StoreU(bytes, sse2::LoadU(p + 12 * i));
    v.q[i] = _mm_setr_epi32(
        static_cast<int>(pixelaccess::LoadBytes<3>(bytes)), static_cast<int>(pixelaccess::LoadBytes<3>(bytes + 3)),
        static_cast<int>(pixelaccess::LoadBytes<3>(bytes + 6)), static_cast<int>(pixelaccess::LoadBytes<3>(bytes + 9)));
  }
  return v;
}

// The sixteen 32-bit lanes cut to 16 and to 8 bits (AVX-512's forms
// truncate).
inline void Store32As16(uint8_t* p, Vec v) {
  for (int i = 0; i < 4; ++i) sse2::Store32As16(p + 8 * i, v.q[i]);
}
// (The 16-byte form packs with saturation: the lanes are cut first.)
inline void Store32As8(uint8_t* p, Vec v) {
  for (int i = 0; i < 4; ++i) sse2::Store32As8(p + 4 * i, sse2::And(v.q[i], sse2::Set32(0xFF)));
}

template <int Bytes>
inline uint64_t FirstLanes(int lanes) {
  constexpr int kLanes = kBytes / Bytes;
  return lanes >= kLanes ? (kLanes == 64 ? ~0ull : (1ull << kLanes) - 1) : (1ull << lanes) - 1;
}

template <int Bytes>
inline void StoreUnlessKey(uint8_t* out, Vec s, Vec keys, uint64_t lanes = ~0ull) {
  using T = quarters::Lane<Bytes>;
  quarters::StoreMasked<T>(out, s, quarters::Differ<T>(s, keys) & lanes);
}

template <int Bytes>
inline Vec LoadFirst(const uint8_t* in, int lanes) {
  return quarters::LoadMasked<quarters::Lane<Bytes>>(in, FirstLanes<Bytes>(lanes));
}

// The alpha bytes of the first lanes, read byte by byte, widened as
// LoadAlpha does.
template <int Bytes>
inline Vec LoadAlphaFirst(const uint8_t* a, int lanes) {
  static_assert(Bytes == 4 || Bytes == 2);
  const uint64_t m = FirstLanes<Bytes>(lanes);
  alignas(16) uint8_t bytes[kBytes / Bytes] = {};
  for (int i = 0; i < kBytes / Bytes; ++i) {
    if ((m >> i) & 1) bytes[i] = a[i];
  }
  return LoadAlpha<Bytes>(bytes);
}

template <int Bytes>
inline void StoreFirst(uint8_t* out, Vec s, int lanes) {
  quarters::StoreMasked<quarters::Lane<Bytes>>(out, s, FirstLanes<Bytes>(lanes));
}

template <int Bytes, bool Keyed>
inline void CopyLast(uint8_t* out, const uint8_t* in, int lanes, uint32_t bits, uint32_t key) {
  const Vec s = And(LoadFirst<Bytes>(in, lanes), SetLanes<Bytes>(bits));
  if constexpr (Keyed) {
    StoreUnlessKey<Bytes>(out, s, SetLanes<Bytes>(key), FirstLanes<Bytes>(lanes));
  } else {
    StoreFirst<Bytes>(out, s, lanes);
  }
}

// V bytes (16, 32 or 64) held as their 16-byte quarters: loaded whole and
// stored later.
template <int V>
struct BlockVec {
  static_assert(V == 16 || V == 32 || V == 64);
  sse2::Vec q[V / 16];
};
template <int V>
inline BlockVec<V> LoadBlock(const uint8_t* in) {
  BlockVec<V> b;
  for (int i = 0; i < V / 16; ++i) b.q[i] = sse2::LoadU(in + 16 * i);
  return b;
}
template <int V>
inline void StoreBlock(uint8_t* out, const BlockVec<V>& b) {
  for (int i = 0; i < V / 16; ++i) sse2::StoreU(out + 16 * i, b.q[i]);
}

// V bytes loaded whole, then stored.
template <int V>
inline void CopyBlock(uint8_t* out, const uint8_t* in) {
  StoreBlock<V>(out, LoadBlock<V>(in));
}

// V bytes loaded whole, the pixels that differ from the key stored.
template <int V, int Bytes>
inline void CopyKeyedBlock(uint8_t* out, const uint8_t* in, uint32_t key) {
  static_assert(V == 16 || V == 32 || V == 64);
  Vec s = Zero();
  for (int i = 0; i < V / 16; ++i) s.q[i] = sse2::LoadU(in + 16 * i);
  StoreUnlessKey<Bytes>(out, s, SetLanes<Bytes>(key), FirstLanes<Bytes>(V / Bytes));
}

// Keyed rows go block by block (see vector_avx2.h's CopyKeyedLine).
constexpr bool kKeyedLinesSkipKey = false;
template <int Bytes>
void CopyKeyedLine(uint8_t* out, const uint8_t* in, uint32_t key) = delete;

#include "platform/pixel/pixel_rules_wide.inc"

}  // namespace pixelvec64p
