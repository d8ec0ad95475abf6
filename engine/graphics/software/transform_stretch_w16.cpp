// The image-transform kernels' stretched walks on 16-byte vectors (SSE2).
#define PIXEL_UNIT_BYTES 16
#define TRANSFORM_WIDE_WALKS TRANSFORM_STRETCHES
#include "engine/graphics/software/transform_kernel_unit.inc"
