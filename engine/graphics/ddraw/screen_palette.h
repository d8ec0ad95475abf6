// The palette of an 8-bit screen as the DirectDraw renderer keeps it: the 256
// entries and the palette object, which the graphics core fills, creates,
// applies and releases (screen_color.h).
#pragma once

namespace platform {
struct PaletteEntry;
class Palette;
}  // namespace platform

// The 256 kept entries.
platform::PaletteEntry* GetScreenPaletteEntries();
// The palette object, or null when there is none.
platform::Palette* GetScreenPaletteObject();
int SetScreenPaletteObject(platform::Palette* palette);
// Puts the palette on the primary surface and, in window mode, on the back
// buffer, in full screen on every surface attached to the primary.
int AttachScreenPalette(platform::Palette* palette);
