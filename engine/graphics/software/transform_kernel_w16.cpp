// The image-transform kernels' wide walks on 16-byte vectors (SSE2).
#define PIXEL_UNIT_BYTES 16
#include "engine/graphics/software/transform_kernel_unit.inc"
