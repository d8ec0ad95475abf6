// The DirectDraw half's string slot.  Plain text goes from the glyph cache
// straight into the target; blended or anti-aliased text is first drawn
// into the font's work screen over a colour key and then blitted onto the
// target with the current blend.
#include "engine/graphics/ddraw/ddraw_font_string.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/font/font.h"
#include "engine/font/font_record.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/software_draw/image_blitter.h"
#include "engine/graphics/software_draw/software_draw.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/surface_table.h"
#include "platform/surface.h"

namespace {

// The work-screen path: text drawn into the font's work screen, then onto
// the target by the image blitter.
int DrawThroughWorkScreen(int x, int y, const char* text, int color, int font, FontRecord* f, int edgeColor,
                          int vertical) {
  DirectDrawState& s = DirectDraw();
  const DrawScreenState& ds = *s.drawScreen;
  EnsureFontCacheSurfaces(font);
  const BmpData* piece = GetBmpData(f->workScreen);
  SurfaceRecord* record = piece != nullptr ? GetSurfaceRecord(piece->surface) : nullptr;
  if (record == nullptr || record->surface == nullptr) return -1;

  const bool antialiased = (f->fontType & kFontTypeAntialias) != 0;
  const bool keyed = ds.blendMode == BlendAlpha || antialiased;
  int key = 0;
  if (keyed && s.screenBits != 8) {
    const uint32_t t = ~(static_cast<uint32_t>(color) + static_cast<uint32_t>(edgeColor) + 100u);
    const PixelFormat* format = GetScreenPixelFormat();
    const uint32_t masks = format != nullptr ? format->redMask | format->greenMask | format->blueMask : 0xFFFFFFu;
    key = static_cast<int>(static_cast<uint32_t>(MakeScreenColor((t >> 16) & 0xFF, (t >> 8) & 0xFF, t & 0xFF)) & masks);
  }
  record->colorKey = key;
  SetSurfaceColorKey(piece->surface);
  const uint32_t fill = s.screenBits == 8
                            ? 0u
                            : static_cast<uint32_t>(MakeScreenColor((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF));

  int size[2] = {0, 0};
  FontCacheStringDraw(0, 0, 0, text, 0, nullptr, nullptr, 0, nullptr, 0, 0, font, 0, -1, vertical, size);
  Rect area{0, 0, size[0], size[1]};
  const Rect screen{0, 0, s.screenWidth, s.screenHeight};
  ClipRect(&area, &screen);
  if (!area.empty()) record->surface->fill(&area, fill);
  if (FontCacheStringDraw(1, 0, 0, text, color, record->surface, record->alphaBuffer, record->alphaPitch, &area,
                          s.screenBits, 1, font, edgeColor, -1, vertical, nullptr) == -1) {
    return -1;
  }

  // The text's rectangle cut to the draw area, unmodulated: the colours are
  // in the work screen already.
  Rect clip{x, y, platform::addClamped(x, area.width()), platform::addClamped(y, area.height())};
  ClipRect(&clip, &ds.drawArea);
  const uint32_t unmodulated = kModulateNone;
  DrawPieceClipped(x, y, f->workScreen, keyed ? 1 : 0, &clip, &unmodulated);
  return 0;
}

}  // namespace

int G_DDraw_DrawFontString(int x, int y, const char* text, int color, int font, int edgeColor, int vertical) {
  FontRecord* f = GetFontRecord(font);
  if (f != nullptr && f->textureCache != 0) {
    return DrawOps(kDrawOpHalfDirect3D).DrawFontString(x, y, text, color, font, edgeColor, vertical);
  }
  SoftwareDraw draw;
  if (BeginSoftwareDraw(&draw, PendingBatch::Draw) != 0) return -1;
  const DirectDrawState& s = *draw.renderer;
  const DrawScreenState& ds = *draw.screen;
  if (IsGraphicsStopped()) return 0;
  if (f == nullptr) return -1;

  // Text is always drawn through the glyph cache.
  if ((ds.blendMode != BlendNone && s.screenBits != 8) || (f->fontType & kFontTypeAntialias) != 0) {
    return DrawThroughWorkScreen(x, y, text, color, font, f, edgeColor, vertical);
  }
  const Rect& offset = ds.windowOffset;
  Rect clip{ds.drawArea.left + offset.left, ds.drawArea.top + offset.top, ds.drawArea.right + offset.left,
            ds.drawArea.bottom + offset.top};
  if (FontCacheStringDraw(1, platform::addClamped(x, offset.left), platform::addClamped(y, offset.top), text, color,
                          draw.dest, nullptr, 0, &clip, s.screenBits, 1, font, edgeColor, -1, vertical,
                          nullptr) == -1) {
    return -1;
  }
  return 0;
}
