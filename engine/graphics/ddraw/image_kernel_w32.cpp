// The image kernels' wide loops on 32-byte vectors (compiled for AVX2).
#define PIXEL_UNIT_BYTES 32
#include "engine/graphics/ddraw/image_kernel_unit.inc"
