// The image-transform kernels' stretched walks on 64-byte vectors (compiled for AVX-512BW with VL).
#define PIXEL_UNIT_BYTES 64
#define TRANSFORM_WIDE_WALKS TRANSFORM_STRETCHES
#include "engine/graphics/software/transform_kernel_unit.inc"
