// Cached string drawing and measuring at the level of a font record: the
// walk through a string in batches of the glyph cache, the layout of each
// character, its clipping and the glyph writers.
#pragma once

#include <cstdint>

#include "engine/font/font_record.h"
#include "engine/font/glyph_writer.h"
#include "engine/base/engine_types.h"

namespace platform {
class Surface;
}

// What the drawer answers when a glyph cannot be put into the cache.
constexpr int kStringDrawCacheFailed = -2;

// Draws (mode not 0, with `dest`) or measures the string; the advance of
// the run, 0 for a null or empty string, or kStringDrawCacheFailed.  The
// clip must lie inside `dest`.  `locked` is the surface of `dest` while it is
// locked (null: none), unlocked by a glyph that cannot be rendered before the
// program ends.
int DrawStringThroughCache(FontRecord* font, int mode, int x, int y, const char* string, uint32_t color,
                           uint32_t edgeColor, const GlyphDestination* dest, const Rect* clip, int transparent,
                           int maxLength, int vertical, int* sizeOut, platform::Surface* locked = nullptr);

// Draws the string from a texture cache: each glyph through DrawGraphPart
// of the cache graph with the modulate colour set to the edge's, then the
// body's tint (0xFFRRGGBB); the advance of the run.
int DrawStringThroughTextureCache(FontRecord* font, int x, int y, const char* string, uint32_t color,
                                  uint32_t edgeColor, int maxLength, int vertical, int* sizeOut);

// Each channel times the matching byte of `modulate` / 255, truncated.
void ModulateColorChannels(int* red, int* green, int* blue, uint32_t modulate);
