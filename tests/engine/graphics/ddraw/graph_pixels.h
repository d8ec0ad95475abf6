// Helpers for the tests of the software image draws: reading and writing
// surface pixels, and small graphs made from lists of texels and alpha bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/surface_table.h"
#include "platform/surface.h"

namespace testsupport {

inline uint32_t PixelOf(platform::Surface* s, int x, int y) {
  uint32_t v = 0;
  int bytes = s->format().bytesPerPixel();
  std::memcpy(&v, s->rowPointer(y) + static_cast<size_t>(x) * bytes, static_cast<size_t>(bytes));
  return v;
}

inline void PutPixel(platform::Surface* s, int x, int y, uint32_t v) {
  int bytes = s->format().bytesPerPixel();
  std::memcpy(s->rowPointer(y) + static_cast<size_t>(x) * bytes, &v, static_cast<size_t>(bytes));
}

inline void Fill(platform::Surface* s, uint32_t v) { s->fill(nullptr, v); }

inline int PieceOf(int graph) { return GetGraphRecord(graph)->subHandles[0]; }
inline SurfaceRecord* RecordOf(int graph) { return GetSurfaceRecord(GetBmpData(PieceOf(graph))->surface); }

// A graph of w x h texels (row by row) with an optional alpha plane.
inline int Graph(int w, int h, const std::vector<uint32_t>& texels, const std::vector<uint8_t>& alpha = {}) {
  int g = CreateGraphHandle(w, h, 0, alpha.empty() ? 0 : 1);
  SurfaceRecord* r = RecordOf(g);
  for (int i = 0; i < w * h; ++i) PutPixel(r->surface, i % w, i / w, texels[static_cast<size_t>(i)]);
  for (int i = 0; i < static_cast<int>(alpha.size()); ++i) {
    r->alphaBuffer[(i / w) * r->alphaPitch + i % w] = alpha[static_cast<size_t>(i)];
  }
  return g;
}

}  // namespace testsupport
