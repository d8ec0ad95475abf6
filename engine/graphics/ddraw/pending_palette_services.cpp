// Least forms of the renderer's screen palette until the renderer stands: the
// entries and the object are kept, no surface receives the palette.
#include "engine/graphics/ddraw/screen_palette.h"
#include "platform/palette.h"

namespace {
platform::PaletteEntry g_entries[256];
platform::Palette* g_palette = nullptr;
}  // namespace

platform::PaletteEntry* GetScreenPaletteEntries() { return g_entries; }
platform::Palette* GetScreenPaletteObject() { return g_palette; }
int SetScreenPaletteObject(platform::Palette* palette) {
  g_palette = palette;
  return 0;
}
int AttachScreenPalette(platform::Palette*) { return 0; }
