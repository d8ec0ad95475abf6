// The flat-colour kernels' wide loops on 32-byte vectors (compiled for AVX2).
#define PIXEL_UNIT_BYTES 32
#include "engine/graphics/software/flat_kernel_unit.inc"
