// The test hooks of the image kernels' cache, built into the tests only.
#include "engine/graphics/ddraw/image_kernels_testing.h"

#include "engine/graphics/ddraw/image_kernels.h"

uint64_t ImageKernelChoicesMade() { return g_imageChoices.Remakes(); }

void ForgetImageKernelChoices() { g_imageChoices.Forget(); }
