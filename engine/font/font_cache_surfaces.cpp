// The surfaces a font's drawers use beside its glyph cache: the screen-sized
// work screen that blended and anti-aliased text is drawn into first, and
// the texture graph of a texture cache; both are made again after a loss.
#include "engine/font/font.h"
#include "engine/font/font_record.h"
#include "engine/font/glyph_cache.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"

// Remakes a font's work screen and cache graph, each only when its lost flag is 1. The new surface
// is handed the address of that flag as its delete notify, so a later loss is picked up by the
// next call. Returns -1 for an unknown font or a surface that cannot be made.
int EnsureFontCacheSurfaces(int font) {
  FontRecord* f = GetFontRecord(font);
  if (f == nullptr) return -1;
  if (f->workScreenLost == 1) {
    f->workScreenLost = 0;
    int width = 0;
    int height = 0;
    GetScreenSize(&width, &height);
    GraphCreateSettings settings{};
    settings.backEnd = 0;
    settings.alphaChFlag = (f->fontType & kFontTypeAntialias) != 0 ? 1 : 0;
    settings.drawValid = 1;
    settings.systemMemory = 1;
    settings.alphaTestFlag = 0;
    settings.colorBitDepth = static_cast<uint8_t>(GetScreenBitDepth());
    f->workScreen = AddBmpData(width, height, 0, 0, -1, nullptr, 0, 0, &settings);
    if (f->workScreen == -1) return -1;
    SetBmpDataDeleteNotify(f->workScreen, &f->workScreenLost);
  }
  if (f->cacheGraphLost == 1) {
    f->cacheGraphLost = 0;
    const bool antialiased = (f->fontType & kFontTypeAntialias) != 0;
    const int savedAlphaCh = GetAlphaChFlag();
    const int savedBits = GetCreateColorBitDepth();
    const int savedAlphaTest = GetAlphaTestFlag();
    const int savedUse3D = UsesTextureGraphs();
    SetAlphaChFlag(antialiased ? 1 : 0);
    // Antialiased glyphs need an alpha channel; the others are either drawn or not, so an alpha
    // test is enough.
    SetAlphaTestFlag(antialiased ? 0 : 1);
    SetCreateColorBitDepth(16);
    SetUse3DGraphs(1);
    // An edged font keeps its edges in a second half to the right: a cacheWidth of 512 makes a
    // graph 1024 wide.
    const int edged = (f->fontType & kFontTypeEdge) != 0 ? 2 : 1;
    f->cacheGraph = CreateBlankGraph(f->cacheWidth * edged, f->cacheHeight);
    // Restored before the result is tested, so a failed creation does not leave the changed
    // settings behind.
    SetAlphaChFlag(savedAlphaCh);
    SetCreateColorBitDepth(savedBits);
    SetAlphaTestFlag(savedAlphaTest);
    SetUse3DGraphs(savedUse3D);
    if (f->cacheGraph == -1) return -1;
    SetGraphDeleteNotify(f->cacheGraph, &f->cacheGraphLost);
    FillGraphSolid(f->cacheGraph, 255, 255, 255, 0);
    // The new graph holds no glyphs, so index entries that still said cached would draw empty
    // cells.
    ClearFontCacheRecord(f);
  }
  return 0;
}
