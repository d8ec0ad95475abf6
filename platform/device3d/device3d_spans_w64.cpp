// The 3D device's wide loops on 64-byte vectors (compiled for AVX-512BW with VL).
#define PIXEL_UNIT_BYTES 64
#include "platform/device3d/device3d_spans_unit.inc"
