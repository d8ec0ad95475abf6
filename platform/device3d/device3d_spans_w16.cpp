// The 3D device's wide loops on 16-byte vectors (SSE2).
#define PIXEL_UNIT_BYTES 16
#include "platform/device3d/device3d_spans_unit.inc"
