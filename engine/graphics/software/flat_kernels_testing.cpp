// The test hooks of the flat-colour kernels' cache, built into the tests only.
#include "engine/graphics/software/flat_kernels_testing.h"

#include "engine/graphics/software/flat_kernels.h"

uint64_t FlatKernelsMade() { return g_flatKernels.Remakes(); }

void ForgetFlatKernels() { g_flatKernels.Forget(); }
