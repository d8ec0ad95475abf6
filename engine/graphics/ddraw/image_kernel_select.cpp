// The choice of the image blitter's kernel: one table of rows keyed by
// layout, blend mode, alpha plane, modulation, the sixteen-level flag, the
// byte-lane flag and the class of the blend parameter, walked in order; the
// first row that matches decides.  A row may draw with its rule's loops,
// hand the draw to the BlendNone rows with the same flags, draw nothing, or
// ask for the plain copy.  Rows name their rules as the pixel library does
// (blend_rules.h).  The loops of every rule and layout that run one pixel or
// two at a time are made here, the wide ones in the files of each vector
// width (image_kernel_w16.cpp, _w32, _w64).
#include "engine/graphics/ddraw/image_kernels.h"

#include <algorithm>
#include <iterator>

#include "engine/graphics/ddraw/image_kernel_loops.h"
#include "engine/graphics/ddraw/image_kernel_rows.h"
#include "engine/graphics/draw_state.h"

namespace imagekernel {

void PrepareNothing(void*, const ImageBlit&) {}

}  // namespace imagekernel

namespace {

using namespace kerneltable;
using namespace layoutbit;
using imagekernel::kImageRows;

using Key = KernelKey<kImageFlags>;

Key KeyOf(PixelLayout layout, int mode, const ImageBlit& b) {
  Key k{};
  k.layout = LayoutBitOf(layout);
  k.mode = mode;
  k.flags[kImagePlane] = b.alpha != nullptr;
  k.flags[kImageModulate] = b.modulateColor != 0xFFFFFFFFu;
  k.flags[kImageSixteen] = b.fastBlend != 0;
  k.flags[kImageLane] = b.mmx != 0;
  k.params = ParamClassesOf(std::clamp(b.blendParam, 0, 255));
  return k;
}

// The loop of a rule's loops for a call with vectors of `width`.
ImageLoop LoopFor(const ImageLoops& loops, const ImageBlit& b, platform::cpu::VectorWidth width) {
  const int keyed = loops.keyed && b.transparent != 0 ? 1 : 0;
  return (b.singlePixelsOnly != 0 ? loops.single : loops.For(width)).loop[keyed];
}

void Decide(ImageChoice* choice, const Key& key, PixelLayout layout, const ImageBlit& b,
            platform::cpu::VectorWidth width) {
  const ImageKernelRow* row = key.layout != 0 ? FirstRow(kImageRows, key) : nullptr;
  if (row != nullptr && row->outcome == Outcome::AsNone) {
    Key none = key;
    none.mode = BlendNone;
    row = FirstRow(kImageRows, none);
  }
  choice->loop = nullptr;
  choice->rule = nullptr;
  choice->row = nullptr;
  if (row == nullptr || row->outcome == Outcome::Nothing) {
    choice->result = ImageKernelResult::Nothing;
  } else if (row->outcome == Outcome::PlainCopy) {
    choice->result = ImageKernelResult::PlainCopy;
  } else {
    const ImageLoops& loops = *row->loops->For(layout);
    choice->result = ImageKernelResult::Drawn;
    choice->rule = row->rule;
    choice->row = row;
    choice->loop = LoopFor(loops, b, width);
    loops.prepare(choice->values, b);
  }
}

__attribute__((always_inline)) inline ImageRawInputs RawInputsOf(PixelLayout layout, int mode, const ImageBlit& b,
                                                                 platform::cpu::VectorWidth width) {
  const uint32_t flags = (b.alpha != nullptr ? 1u : 0u) | (b.transparent != 0 ? 2u : 0u) |
                         (b.singlePixelsOnly != 0 ? 4u : 0u) | (b.fastBlend != 0 ? 8u : 0u) | (b.mmx != 0 ? 16u : 0u) |
                         static_cast<uint32_t>(layout) << 8 | static_cast<uint32_t>(width) << 16;
  return {static_cast<uint32_t>(mode) | (static_cast<uint64_t>(static_cast<uint32_t>(b.blendParam)) << 32),
          b.modulateColor | (static_cast<uint64_t>(flags) << 32), b.multiplyTable};
}

}  // namespace

std::span<const ImageKernelRow> ImageKernelRows() { return kImageRows; }

void RunImageRow(const ImageKernelRow& row, PixelLayout layout, const ImageBlit& blit,
                 platform::cpu::VectorWidth width) {
  const ImageLoops* loops = row.loops != nullptr ? row.loops->For(layout) : nullptr;
  if (loops == nullptr) return;
  alignas(16) unsigned char values[kImageValueBytes];
  loops->prepare(values, blit);
  LoopFor(*loops, blit, width)(blit, values);
}

ImageChoiceCache g_imageChoices;

namespace {

[[gnu::noinline]] const ImageChoice& Remade(const ImageRawInputs& raw, PixelLayout layout, int blendMode,
                                            const ImageBlit& blit, platform::cpu::VectorWidth width) {
  ImageChoice* choice = g_imageChoices.Remake(raw);
  Decide(choice, KeyOf(layout, blendMode, blit), layout, blit, width);
  return *choice;
}

__attribute__((always_inline)) inline const ImageChoice& Chosen(PixelLayout layout, int blendMode,
                                                                const ImageBlit& blit) {
  const platform::cpu::VectorWidth width = platform::cpu::widestVectors();
  const ImageRawInputs raw = RawInputsOf(layout, blendMode, blit, width);
  if (const ImageChoice* kept = g_imageChoices.Kept(raw)) return *kept;
  return Remade(raw, layout, blendMode, blit, width);
}

}  // namespace

ImageChoice ChooseImageKernel(PixelLayout layout, int blendMode, const ImageBlit& blit) {
  return Chosen(layout, blendMode, blit);
}

ImageKernelResult RunImageKernel(PixelLayout layout, int blendMode, const ImageBlit& blit) {
  const ImageChoice& choice = Chosen(layout, blendMode, blit);
  if (choice.result == ImageKernelResult::Drawn && blit.width > 0 && blit.height > 0) choice.loop(blit, choice.values);
  return choice.result;
}
