// The built-in picture loaders.  Each reads only through the stream function
// set it is given (rewound to its start), fills the picture with top-down
// rows whose pixels it owns, and answers 0; or answers -1 (not its format,
// or broken) and keeps nothing.  A loader never closes the stream.
#pragma once

#include "engine/graphics/graph_image.h"
#include "engine/base/stream.h"

using ImageLoader = int (*)(const StreamFunctionSet* set, GraphImage* image);

// Windows bitmaps of 1, 4, 8, 16, 24 or 32 bits; every one comes out 24-bit.
int LoadBmpImage(const StreamFunctionSet* set, GraphImage* image);
int LoadJpegImage(const StreamFunctionSet* set, GraphImage* image);
int LoadPngImage(const StreamFunctionSet* set, GraphImage* image);
// The engine's raw format: "BGRA", a layout word, width, height, pixels.
int LoadBgraImage(const StreamFunctionSet* set, GraphImage* image);
int LoadTgaImage(const StreamFunctionSet* set, GraphImage* image);
// Uncompressed DirectDraw surface files (the first surface).
int LoadDdsImage(const StreamFunctionSet* set, GraphImage* image);

// The loaders in the order they are tried, ended by null.
extern const ImageLoader ImageLoaderTable[];
