// The test hooks of the image-transform kernels' cache, built into the tests only.
#include "engine/graphics/software/transform_kernels_testing.h"

#include "engine/graphics/software/transform_kernels.h"

uint64_t TransformKernelsMade() { return g_transformKernels.Remakes(); }

void ForgetTransformKernels() { g_transformKernels.Forget(); }
