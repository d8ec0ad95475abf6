// The row fills and copies of each vector width, for pixel_rows.cpp, which
// picks a width's (wide_for.h): each width's are compiled in a file of its
// own (pixel_rows_w16.cpp, _w32, _w64, see platform/pixel/vector_unit.h)
// from pixel_rows_wide.inc.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pixel/wide_for.h"

namespace platform::pixelrows {

// The rows of a copy.
struct RowsOf {
  uint8_t* to;
  ptrdiff_t toPitch;
  const uint8_t* from;
  ptrdiff_t fromPitch;
  int count;  // pixels a row (keyed copies)
  int rows;
};

#define PIXEL_ROWS_OF_WIDTH(ns)                                                                                     \
  namespace ns {                                                                                                    \
  template <int Bytes>                                                                                              \
  void CopyKeyedRows(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch, int count, int rows, \
                     uint32_t key);                                                                                 \
  void CopyShortRows(uint8_t* to, ptrdiff_t toPitch, const uint8_t* from, ptrdiff_t fromPitch, size_t n, int rows); \
  void StreamRows(const RowsOf& r, size_t n);                                                                       \
  template <int Bytes>                                                                                              \
  void FillRows(uint8_t* to, ptrdiff_t pitch, size_t n, int rows, uint32_t value);                                  \
  }
PIXEL_FOR_EVERY_WIDTH(PIXEL_ROWS_OF_WIDTH)
#undef PIXEL_ROWS_OF_WIDTH

}  // namespace platform::pixelrows
