// Font handles, the default font, the glyph cache and cached string drawing:
// what the rest of the engine calls.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "engine/base/engine_types.h"

namespace platform {
class Surface;
}

struct FontRecord;

int InitFontSystem();
int TermFontSystem();
int RecreateAllFontHandles();
int SyncDefaultFont();
FontRecord* GetFontRecord(int font);

// --- glyph cache -----------------------------------------------------------------
int ClearFontCache(int font);
int EnsureFontCacheSurfaces(int font);
// Walks at most 256 characters of the string into `list` (3-byte items; the
// shared string list when null) and renders those not cached.
int CacheMissingGlyphs(int font, const char* string, int length, uint8_t* list, int* countOut);
struct FontCacheEntry;
FontCacheEntry* RenderGlyphsToCache(int count, const uint8_t* list, int font);

// --- cached string drawing and measuring -------------------------------------
int FontCacheStringDraw(int mode, int x, int y, const char* string, int color, platform::Surface* surface,
                        uint8_t* alphaPlane, int alphaPitch, const Rect* clip, int depth, int transparent, int font,
                        int edgeColor, int maxLength, int vertical, int* sizeOut);
