// The software triangle: the checks, the choice of the span loop and the
// walk.  Relies on the DirectDraw renderer's state (draw screen, screen
// format, multiply table, graph pieces), the surface table and the screen
// colours.
#include "engine/graphics/software/raster_triangle.h"

#include <cstddef>

#include "engine/graphics/ddraw/ddraw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/software/flat_kernels.h"
#include "engine/graphics/software/texel_spans.h"
#include "engine/graphics/surface_table.h"

namespace {

int RasterFlat(const TriangleSetup& t, const DirectDrawState& s, ScreenLayout layout, uint8_t* dst, int dstPitch,
               const uint8_t* copy, int copyPitch, uint32_t colour, FlatColorScaling scaling) {
  const DrawScreenState& ds = *s.drawScreen;
  uint32_t modulate = scaling == FlatColorScaling::BySpan ? ds.modulateColor : kModulateNone;
  FlatBlend blend = ChooseTriangleSpan(layout, s.screenFormat, ds.blendMode, ds.blendParam, s.fastBlend, modulate,
                                       colour, &s.multiplyTable[0][0]);
  if (blend.span == nullptr) return 0;
  const int bytes = s.screenBits / 8;
  WalkTriangle(t, ds.drawArea, [&](int y, int x, int count) {
    ptrdiff_t x0 = static_cast<ptrdiff_t>(x) * bytes;
    blend.span(blend, dst + static_cast<ptrdiff_t>(y) * dstPitch + x0, copy + static_cast<ptrdiff_t>(y) * copyPitch + x0,
               count);
  });
  return 0;
}

}  // namespace

int G_DDraw_RasterTriangle(const RasterVertex* vertices, const GraphRecord* graph, int transparent, uint8_t* dst,
                           int dstPitch, const uint8_t* src, int srcPitch, const uint8_t* copy, int copyPitch,
                           uint32_t colour, FlatColorScaling scaling) {
  const DirectDrawState& s = DirectDraw();
  if (s.object == nullptr || s.drawScreen == nullptr) return -1;
  const DrawScreenState& ds = *s.drawScreen;
  const BmpData* piece = nullptr;
  const SurfaceRecord* record = nullptr;
  if (graph != nullptr) {
    piece = s.bmpData.Get(graph->subHandles[0]);
    if (piece == nullptr) return -1;
    record = GetSurfaceRecord(piece->surface);
    if (record == nullptr || record->surface == nullptr ||
        piece->surfaceX + piece->width > record->surface->width() ||
        piece->surfaceY + piece->height > record->surface->height()) {
      return -1;
    }
  }
  TriangleSetup t;
  if (SetUpTriangle(vertices, &t) != 0) return -1;
  const ScreenLayout layout = ClassifyScreenLayout(s.screenBits, s.screenFormat);
  if (layout == ScreenLayout::Unsupported) return 0;
  if (graph == nullptr) return RasterFlat(t, s, layout, dst, dstPitch, copy, copyPitch, colour, scaling);

  TexelSpanCall call{};
  bool plane = record->settings.alphaChFlag != 0 && record->alphaBuffer != nullptr;
  ChooseTexelSpan({layout, ds.blendMode, transparent, plane, ds.blendParam, ds.modulateColor, s.fastBlend}, &call);
  if (call.span == nullptr) return 0;
  call.dest = dst;
  call.destPitch = dstPitch;
  call.copy = copy;
  call.copyPitch = copyPitch;
  call.texels = src;
  call.texelPitch = srcPitch;
  if (plane) {
    call.alpha = record->alphaBuffer + static_cast<ptrdiff_t>(piece->surfaceY) * record->alphaPitch + piece->surfaceX;
    call.alphaPitch = record->alphaPitch;
  }
  // Texels are read inside the graph and inside the piece.
  call.width = graph->width < piece->width ? graph->width : piece->width;
  call.height = graph->height < piece->height ? graph->height : piece->height;
  call.du = t.dudx;
  call.dv = t.dvdx;
  if (layout != ScreenLayout::Index8) {
    uint32_t key = static_cast<uint32_t>(record->colorKey);
    call.key = static_cast<uint32_t>(MakeScreenColor((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF));
  }
  WalkTriangle(t, ds.drawArea, [&](int y, int x, int count) { call.span(call, x, y, count, t.UAt(x, y), t.VAt(x, y)); });
  return 0;
}
