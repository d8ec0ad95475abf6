// The vectors of every width, and picking the loop of a vector width among
// the forms a file compiled once per width (wide_widths.inc).
#pragma once

#define PIXEL_VECTOR_WIDTHS 1

#include "platform/cpu_vectors.h"
#include "platform/pixel/vector_avx2.h"
#include "platform/pixel/vector_avx512.h"
#include "platform/pixel/vector_sse2.h"

// The loop `name` (a function, template arguments and all) of namespace w16,
// w32 or w64 for `width`, as a function pointer: e.g.
// PIXEL_WIDE_FOR(width, Row<L, R, true>).
#define PIXEL_WIDE_FOR(width, ...)                                        \
  ((width) == ::platform::cpu::VectorWidth::Bytes64   ? &w64::__VA_ARGS__ \
   : (width) == ::platform::cpu::VectorWidth::Bytes32 ? &w32::__VA_ARGS__ \
                                                      : &w16::__VA_ARGS__)
