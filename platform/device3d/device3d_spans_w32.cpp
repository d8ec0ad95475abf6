// The 3D device's wide loops on 32-byte vectors (compiled for AVX2).
#define PIXEL_UNIT_BYTES 32
#include "platform/device3d/device3d_spans_unit.inc"
