// The image-transform kernels' affine spans of 32-bit pixels on 16-byte vectors (SSE2).
#define PIXEL_UNIT_BYTES 16
#define TRANSFORM_WIDE_WALKS TRANSFORM_SPANS_32
#include "engine/graphics/software/transform_kernel_unit.inc"
