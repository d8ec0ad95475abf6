// The image-transform kernels' affine spans of 5:6:5 pixels on 32-byte vectors (compiled for AVX2).
#define PIXEL_UNIT_BYTES 32
#define TRANSFORM_WIDE_WALKS TRANSFORM_SPANS_565
#include "engine/graphics/software/transform_kernel_unit.inc"
