// The image blitter's kernels on 32-bit screens (red, green and blue in
// bytes 2, 1 and 0 whatever the pixel format says).
#include "engine/graphics/ddraw/image_kernel_loops.h"

void RunImageRule888(ImageRule rule, const ImageBlit& blit) {
  imagekernel::RunAnyRule(Rgb888Layout{}, rule, blit);
}
