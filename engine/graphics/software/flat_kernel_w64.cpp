// The flat-colour kernels' wide loops on 64-byte vectors (compiled for AVX-512BW with VL).
#define PIXEL_UNIT_BYTES 64
#include "engine/graphics/software/flat_kernel_unit.inc"
