// The image-transform kernels' wide walks on 32-byte vectors (compiled for AVX2).
#define PIXEL_UNIT_BYTES 32
#include "engine/graphics/software/transform_kernel_unit.inc"
