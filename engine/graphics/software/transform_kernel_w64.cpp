// The image-transform kernels' wide walks on 64-byte vectors (compiled for AVX-512BW with VL).
#define PIXEL_UNIT_BYTES 64
#include "engine/graphics/software/transform_kernel_unit.inc"
