// The row fills and copies on 16-byte vectors (compiled for SSE2).
#define PIXEL_UNIT_BYTES 16
#include "platform/display/pixel_rows_unit.inc"
