// The fixed pixel conversions on 64-byte vectors (compiled for AVX-512BW with VL).
#define PIXEL_UNIT_BYTES 64
#include "engine/graphics/pixel_convert_unit.inc"
