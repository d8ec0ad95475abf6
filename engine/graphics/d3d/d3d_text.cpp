// The Direct3D half's string slot: fonts with a texture glyph cache are drawn
// glyph by glyph from their cache graph into the vertex batch; fonts with a
// DIB cache go to the DirectDraw half's drawer.
#include "engine/font/font.h"
#include "engine/font/font_record.h"
#include "engine/font/glyph_cache.h"
#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/screen.h"

int G_D3D_DrawFontString(int x, int y, const char* text, int color, int font, int edgeColor, int vertical) {
  const FontRecord* f = GetFontRecord(font);
  if (f == nullptr) return -1;
  ApplyD3DViewport();
  if (f->textureCache == 0) {
    return DrawOps(kDrawOpHalfDirectDraw).DrawFontString(x, y, text, color, font, edgeColor, vertical);
  }
  Direct3DState& d3d = Direct3D();
  if (d3d.softwareTarget) return -1;
  if (D3DDrawAreaEmpty()) return 0;
  EnsureFontCacheSurfaces(font);
  // The whole string: its bytes, or its UTF-16 units for a UTF-16 font.
  const int length = text != nullptr ? FontStringUnits(text, f->charsetIndex) : 0;
  const DrawScreenState* screen = d3d.drawScreen;
  FontCacheStringDraw(1, x, y, text, color, nullptr, nullptr, 0, screen != nullptr ? &screen->drawArea : nullptr,
                      GetScreenBitDepth(), 1, font, edgeColor, length, vertical, nullptr);
  // The glyphs' alpha switched blending on; what is drawn after the string
  // finds the blending its own mode asks for.
  if (screen == nullptr || screen->blendMode == BlendNone) ApplyD3DBlendNone(false);
  return 0;
}
