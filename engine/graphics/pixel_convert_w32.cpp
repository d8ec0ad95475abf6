// The fixed pixel conversions on 32-byte vectors (compiled for AVX2).
#define PIXEL_UNIT_BYTES 32
#include "engine/graphics/pixel_convert_unit.inc"
