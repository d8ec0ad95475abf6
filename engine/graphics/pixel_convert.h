// Pixel block conversion: the one routine through which pixels change format,
// and the clip of a block copy.
#pragma once

#include <cstdint>

#include "engine/graphics/pixel_format.h"
#include "engine/base/engine_types.h"

// Dither modes for channels that lose bits.
constexpr int kDitherNone = 0;
constexpr int kDitherOrdered = 1;
constexpr int kDitherErrorCarry = 2;

// Copies the source rectangle (right and bottom exclusive) to (x, y) of the
// destination, converting between formats of 8, 16, 24 or 32 bits.  The
// alpha plane (or null; a null format counts as all zero) is read at the
// source's coordinates and gives the alpha when the source has none.  With
// `mirror` each row is written right to left.  With `keyFlag` (destination
// with alpha, no alpha source) pixels of the colour `key` (0x00RRGGBB) get
// alpha 0 and all others full alpha.  `alphaOnly` takes the colour channels
// as 0.  0, or -1 for a format of another bit count.
int ConvertPixelBlock(void* destPixels, int destPitch, const PixelFormat* destFormat, const void* sourcePixels,
                      int sourcePitch, const PixelFormat* sourceFormat, const void* alphaPixels, int alphaPitch,
                      const PixelFormat* alphaFormat, int x, int y, const Rect* sourceRect, int mirror, int keyFlag,
                      uint32_t key, int ditherMode, int alphaOnly);

// The same conversion by the general per-pixel path alone, which every
// faster path must equal (the tests compare them).
int ConvertPixelBlockByGeneralPath(void* destPixels, int destPitch, const PixelFormat* destFormat,
                                   const void* sourcePixels, int sourcePitch, const PixelFormat* sourceFormat,
                                   const void* alphaPixels, int alphaPitch, const PixelFormat* alphaFormat, int x,
                                   int y, const Rect* sourceRect, int mirror, int keyFlag, uint32_t key, int ditherMode,
                                   int alphaOnly);

// Cuts a block copy so that it reads only inside the source bounds (and the
// alpha bounds, when given) and writes only inside a destination of the
// given size: the source rectangle and the destination point move
// together.  False when nothing is left to copy.
bool ClipPixelBlock(Rect* source, int* destX, int* destY, int destWidth, int destHeight, const Rect& sourceBounds,
                    const Rect* alphaBounds);
