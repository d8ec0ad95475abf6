// The fixed pixel conversions on 16-byte vectors (SSE2).
#define PIXEL_UNIT_BYTES 16
#include "engine/graphics/pixel_convert_unit.inc"
