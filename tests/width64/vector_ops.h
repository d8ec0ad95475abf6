// Every operation of the 64-byte vectors as a case of one shape, made twice
// from vector_ops_cases.inc: over AVX-512 (vector_ops_w64.cpp, compiled for
// it) and over the portable vectors (vector_ops_portable.cpp), so that a
// test can run both on the same inputs and compare what they give.
#pragma once

#include <cstdint>

namespace vectorops {

// What a case reads: three vectors, a count (of a shift, or of the lanes a
// masked operation takes), a pixel value (a key, or the bits a copy keeps)
// and memory from `source + at` on; and what it writes: a vector, and memory
// from `dest + at` on (`dest` holds random bytes before; the streaming store
// writes at `dest + 64`, which is 64-byte aligned).
struct Inputs {
  alignas(64) uint8_t a[64];
  alignas(64) uint8_t b[64];
  alignas(64) uint8_t c[64];
  int count;
  uint32_t value;
  const uint8_t* source;  // 256 bytes
  int at;                 // 0 to 63
};

struct Outputs {
  alignas(64) uint8_t vector[64];
  alignas(64) uint8_t dest[192];
};

struct Case {
  const char* name;
  void (*run)(const Inputs& in, Outputs& out);
};

#define VECTOR_OPS_CASES_OF(ns) \
  namespace ns {                \
  extern const Case kCases[];   \
  extern const int kCaseCount;  \
  }
VECTOR_OPS_CASES_OF(w64)
VECTOR_OPS_CASES_OF(portable)
#undef VECTOR_OPS_CASES_OF

}  // namespace vectorops
