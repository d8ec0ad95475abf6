// What a file of one vector width includes.  Every pixel loop with wide
// forms compiles them once per width, each in a file of its own named
// *_w16.cpp, *_w32.cpp or *_w64.cpp, which the build compiles with that
// width's instruction set (SSE2, AVX2, AVX-512BW with VL) whatever the
// compiler; the rest of the program is compiled for SSE2 alone and picks a
// width's loops at run time (wide_for.h), only where the processor has it.
//
// The file defines PIXEL_UNIT_BYTES (16, 32 or 64) before including this
// header, which includes that width's vectors alone and names the width's
// namespace PIXEL_UNIT_NS (w16, w32, w64) and its vectors'
// PIXEL_UNIT_VECTORS.  Everything the file defines with external linkage
// lives in a namespace of its width, so that no function compiled for one
// width can stand in for another width's, or for the program's, at link
// time: its loops are flattened and the build optimises such files in every
// configuration, so that the inline functions they share with the rest of
// the program (the blend rules, the layouts) are inlined into them, never
// compiled for the width on their own (tests/layout/width_units.sh checks
// the objects).
#pragma once

#if !defined(PIXEL_UNIT_BYTES)
#error "a file of one vector width defines PIXEL_UNIT_BYTES first"
#elif PIXEL_UNIT_BYTES == 16
#include "platform/pixel/vector_sse2.h"
#define PIXEL_UNIT_NS w16
#define PIXEL_UNIT_VECTORS pixelvec16
#elif PIXEL_UNIT_BYTES == 32
#if !defined(__AVX2__)
#error "a file of 32-byte vectors is compiled for AVX2 (its name ends in _w32.cpp)"
#endif
#include "platform/pixel/vector_avx2.h"
#define PIXEL_UNIT_NS w32
#define PIXEL_UNIT_VECTORS pixelvec32
#elif PIXEL_UNIT_BYTES == 64 && defined(PIXEL_PORTABLE_64)
// A test program's 64-byte loops, which run on any processor: over the
// portable 64-byte vectors (vector_portable64.h), compiled for SSE2, in the
// width's own namespace (the program links no other 64-byte loops, and the
// game never these).
#include "platform/pixel/vector_portable64.h"
#define PIXEL_UNIT_NS w64
#define PIXEL_UNIT_VECTORS pixelvec64p
#elif PIXEL_UNIT_BYTES == 64
#if !defined(__AVX512F__) || !defined(__AVX512BW__) || !defined(__AVX512VL__)
#error "a file of 64-byte vectors is compiled for AVX-512BW with VL (its name ends in _w64.cpp)"
#endif
#include "platform/pixel/vector_avx512.h"
#define PIXEL_UNIT_NS w64
#define PIXEL_UNIT_VECTORS pixelvec64
#else
#error "PIXEL_UNIT_BYTES is 16, 32 or 64"
#endif
