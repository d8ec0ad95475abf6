// The image kernels' wide loops on 16-byte vectors (SSE2).
#define PIXEL_UNIT_BYTES 16
#include "engine/graphics/ddraw/image_kernel_unit.inc"
