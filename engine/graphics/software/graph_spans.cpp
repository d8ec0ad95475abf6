// The choice of a transformed graph's spans.  Relies on the renderer's
// drawing state, the surface table and the screen colours.
#include "engine/graphics/software/graph_spans.h"

#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/surface_table.h"

bool ChooseGraphSpans(TransformWalker walker, const GraphRecord& graph, const BmpData& piece,
                      const SurfaceRecord& record, int transparent, const uint8_t* texels, ptrdiff_t texelPitch,
                      uint32_t du, uint32_t dv, GraphSpans* out) {
  const DirectDrawState& s = DirectDraw();
  const DrawScreenState& ds = *s.drawScreen;
  const PixelLayout layout = ClassifyScreenLayout(s.screenBits, s.screenFormat);
  *out = GraphSpans{};
  TransformCall call{};
  call.blendParam = ds.blendParam;
  call.modulateColor = ds.modulateColor;
  call.fastBlend = s.fastBlend;
  call.plane = record.settings.alphaChFlag != 0 && record.alphaBuffer != nullptr;
  call.multiplyTable = &s.multiplyTable[0][0];
  call.screenFormat = &s.screenFormat;
  if (layout == PixelLayout::Index8) {
    // Indices are copied; index 0 is the key of any transparent draw.
    call.transparent = transparent != 0 ? 1 : 0;
    call.key = 0;
  } else {
    call.transparent = transparent;
    uint32_t key = static_cast<uint32_t>(record.colorKey);
    call.key = static_cast<uint32_t>(MakeScreenColor((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF));
  }
  out->kernel = ChooseTransformKernel(walker, layout, ds.blendMode, call);
  if (out->kernel.span == nullptr) return false;
  out->texels = texels;
  out->texelPitch = texelPitch;
  if (call.plane) {
    // The plane belongs to the surface: its bytes sit at the piece's own
    // position even when the colours are read from a copy.
    out->alpha = record.alphaBuffer + static_cast<ptrdiff_t>(piece.surfaceY) * record.alphaPitch + piece.surfaceX;
    out->alphaPitch = record.alphaPitch;
  }
  out->width = graph.width < piece.width ? graph.width : piece.width;
  out->height = graph.height < piece.height ? graph.height : piece.height;
  out->du = du;
  out->dv = dv;
  return true;
}
