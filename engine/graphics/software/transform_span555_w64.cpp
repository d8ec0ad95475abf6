// The image-transform kernels' affine spans of 5:5:5 pixels on 64-byte vectors (compiled for AVX-512BW with VL).
#define PIXEL_UNIT_BYTES 64
#define TRANSFORM_WIDE_WALKS TRANSFORM_SPANS_555
#include "engine/graphics/software/transform_kernel_unit.inc"
