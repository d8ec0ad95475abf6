// The row fills and copies on 32-byte vectors (compiled for AVX2).
#define PIXEL_UNIT_BYTES 32
#include "platform/display/pixel_rows_unit.inc"
