// The row fills and copies on 64-byte vectors (compiled for AVX-512BW with VL).
#define PIXEL_UNIT_BYTES 64
#include "platform/display/pixel_rows_unit.inc"
