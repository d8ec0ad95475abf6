// The image-transform kernels' stretched walks on 32-byte vectors (compiled for AVX2).
#define PIXEL_UNIT_BYTES 32
#define TRANSFORM_WIDE_WALKS TRANSFORM_STRETCHES
#include "engine/graphics/software/transform_kernel_unit.inc"
