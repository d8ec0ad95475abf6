// The choice of the image-transform kernel: one table of rows keyed by
// layout, blend mode, the walker, alpha plane, modulation, the sixteen-level
// flag and the class of the blend parameter, walked in order; the first row
// that matches decides.  A row draws with its rule's loops, hands the draw
// to the BlendNone rows with the same flags, or draws nothing.  Rows name
// their rules as the pixel library does (blend_rules.h).  The loops of one
// pixel at a time of every rule and layout are made here, the wide ones in
// the files of each vector width.
#include <algorithm>
#include <cstring>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/software/transform_kernel_loops.h"
#include "engine/graphics/software/transform_kernel_rows.h"
#include "engine/graphics/software/transform_kernels.h"
#include "platform/cpu_vectors.h"

namespace {

using namespace kerneltable;
using namespace layoutbit;
using transformkernel::kTransformRows;

using Key = KernelKey<kTransformFlags>;

struct KeyWithWalker {
  Key key;
  uint8_t walker;
  constexpr bool operator==(const KeyWithWalker&) const = default;
};

const TransformKernelRow* Decide(const KeyWithWalker& k) {
  auto byWalker = [&](const TransformKernelRow& r) { return (r.callers & k.walker) != 0; };
  const TransformKernelRow* row = k.key.layout != 0 ? FirstRow(kTransformRows, k.key, byWalker) : nullptr;
  if (row != nullptr && row->outcome == Outcome::AsNone) {
    Key none = k.key;
    none.mode = BlendNone;
    row = FirstRow(kTransformRows, none, byWalker);
  }
  return row;
}

bool KeyTest(TransformWalker walker, const TransformLoops& loops, int transparent) {
  if (!loops.keyed) return false;
  if (walker != TransformWalker::Stretch) return transparent == 1;
  return loops.plainKey ? (transparent & 1) != 0 : transparent != 0;
}

TransformRawInputs RawInputsOf(TransformWalker walker, PixelLayout layout, int mode, const TransformCall& call,
                               platform::cpu::VectorWidth width) {
  const int t = call.transparent;
  const uint32_t flags = (call.plane ? 1u : 0u) | (call.fastBlend != 0 ? 2u : 0u) | (t == 1 ? 4u : 0u) |
                         ((t & 1) != 0 ? 8u : 0u) | (t != 0 ? 16u : 0u) | static_cast<uint32_t>(walker) << 8 |
                         static_cast<uint32_t>(layout) << 16 | static_cast<uint32_t>(width) << 24;
  TransformRawInputs raw{
      static_cast<uint32_t>(mode) | (static_cast<uint64_t>(static_cast<uint32_t>(call.blendParam)) << 32),
      call.modulateColor | (static_cast<uint64_t>(flags) << 32), call.multiplyTable, 0, 0};
  if (layout == PixelLayout::Generic16 && call.screenFormat != nullptr) {
    raw.redGreen = call.screenFormat->redMask | uint64_t{call.screenFormat->greenMask} << 32;
    raw.blue = call.screenFormat->blueMask;
  }
  return raw;
}

}  // namespace

TransformKernelCache g_transformKernels;

namespace {

[[gnu::noinline]] const TransformKernel& Made(const TransformRawInputs& raw, TransformWalker walker, PixelLayout layout,
                                              int blendMode, const TransformCall& call,
                                              platform::cpu::VectorWidth width) {
  KeyWithWalker k{};
  k.key.layout = LayoutBitOf(layout);
  k.key.mode = blendMode;
  k.key.flags[kTransformPlane] = call.plane;
  k.key.flags[kTransformModulate] = call.modulateColor != 0xFFFFFFFFu;
  k.key.flags[kTransformSixteen] = call.fastBlend != 0;
  k.key.params = ParamClassesOf(std::clamp(call.blendParam, 0, 255));
  k.walker = static_cast<uint8_t>(walker);
  const TransformKernelRow* row = Decide(k);

  TransformKernel& kernel = *g_transformKernels.Remake(raw);
  kernel = TransformKernel{};
  kernel.rule = "Nothing";
  const TransformLoops* loops = row != nullptr && row->outcome == Outcome::Draw ? row->loops->For(layout) : nullptr;
  if (loops == nullptr) return kernel;
  int keyed = KeyTest(walker, *loops, call.transparent) ? 1 : 0;
  kernel.rule = row->rule;
  const TransformEntry& entry = loops->For(width);
  kernel.stretch = entry.stretch[keyed];
  kernel.span = entry.span[keyed];
  loops->prepare(kernel.values, layout, call);
  return kernel;
}

}  // namespace

TransformKernel ChooseTransformKernel(TransformWalker walker, PixelLayout layout, int blendMode,
                                      const TransformCall& call) {
  const platform::cpu::VectorWidth width = platform::cpu::widestVectors();
  const TransformRawInputs raw = RawInputsOf(walker, layout, blendMode, call, width);
  const TransformKernel* kept = g_transformKernels.Kept(raw);
  TransformKernel kernel = kept != nullptr ? *kept : Made(raw, walker, layout, blendMode, call, width);
  kernel.key = call.key;
  return kernel;
}
