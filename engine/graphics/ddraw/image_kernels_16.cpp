// The image blitter's kernels on 16-bit screens: 5:6:5, 5:5:5 and any other
// 16-bit layout read through the screen's pixel format.
#include "engine/graphics/ddraw/image_kernel_loops.h"

void RunImageRule565(ImageRule rule, const ImageBlit& blit) {
  imagekernel::RunAnyRule(Rgb565Layout{}, rule, blit);
}

void RunImageRule555(ImageRule rule, const ImageBlit& blit) {
  imagekernel::RunAnyRule(Rgb555Layout{}, rule, blit);
}

void RunImageRuleGeneric16(ImageRule rule, const ImageBlit& blit) {
  if (blit.screenFormat == nullptr) return;
  imagekernel::RunAnyRule(MakeGeneric16Layout(*blit.screenFormat), rule, blit);
}
