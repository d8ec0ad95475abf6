// Picking the loop of a vector width among the forms compiled once per
// width, in the files of one width (vector_unit.h).
#pragma once

#include "platform/cpu_vectors.h"

// The loop `name` (a function, template arguments and all) of namespace w16,
// w32 or w64 for `width`, as a function pointer: e.g.
// PIXEL_WIDE_FOR(width, Row<L, R, true>).
#define PIXEL_WIDE_FOR(width, ...)                                        \
  ((width) == ::platform::cpu::VectorWidth::Bytes64   ? &w64::__VA_ARGS__ \
   : (width) == ::platform::cpu::VectorWidth::Bytes32 ? &w32::__VA_ARGS__ \
                                                      : &w16::__VA_ARGS__)

// The vector widths the loops are compiled for, one namespace each: expands
// `m(w16) m(w32) m(w64)`, e.g. to declare the loops of every width's files
// with a macro `m(ns)` that declares them in namespace ns.
#define PIXEL_FOR_EVERY_WIDTH(m) m(w16) m(w32) m(w64)
