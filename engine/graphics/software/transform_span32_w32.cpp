// The image-transform kernels' affine spans of 32-bit pixels on 32-byte vectors (compiled for AVX2).
#define PIXEL_UNIT_BYTES 32
#define TRANSFORM_WIDE_WALKS TRANSFORM_SPANS_32
#include "engine/graphics/software/transform_kernel_unit.inc"
