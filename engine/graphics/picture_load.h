// Picture loading: the chain of image loaders over a file or a block of
// memory, the core that delivers a picture (or a bitmap layout with its
// pixels), optionally mirrored left to right, and the alpha picture that may
// lie beside a picture.
#pragma once

#include <string>

#include "engine/graphics/graph_image.h"
#include "engine/base/stream.h"

namespace platform::gdi {
struct BitmapInfo;
}

// Output forms of `LoadImageCore`.
constexpr int kImageOutputPicture = 0;  // a GraphImage
constexpr int kImageOutputBitmap = 1;   // a heap BitmapInfo (delete) and pixels (std::free)

// Rewinds the stream before each loader; 0 when one decoded the picture.
int RunImageLoaders(const StreamFunctionSet* set, GraphImage* image);

// Opens the path (fromMemory 0) or the block (fromMemory 1), decodes it,
// mirrors it when asked, and delivers it in the output form.  0 or -1; the
// stream it opened is always closed.
int LoadImageCore(const char* path, const void* data, int size, int fromMemory, int outputForm, int mirror,
                  GraphImage* image, platform::gdi::BitmapInfo** info, void** pixels);
int ReadGraphImage(const char* path, const void* data, int size, int fromMemory, GraphImage* image, int mirror);

// The path of a picture's alpha picture: "_a" put before the extension of the
// file name (the '.' after the last '\' or '/'), or appended without one.
std::string MakeAlphaPicturePath(const char* path);

// -1 when the picture was not read; 0 when the picture and its alpha picture
// were read; 1 for the picture only.
int LoadImageWithAlpha(const char* path, const void* data, int size, int fromMemory, const void* alphaData,
                       int alphaSize, int alphaFromMemory, GraphImage* image, GraphImage* alphaImage, int mirror);
