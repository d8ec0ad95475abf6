// Pictures as device-independent bitmaps: conversions between a GraphImage
// and a bitmap layout with its pixel block, and bitmaps made from a picture
// file, a memory block, or a layout with pixels, optionally mirrored left to
// right and in a wanted pixel format.
#pragma once

#include <cstdint>

#include "engine/graphics/graph_image.h"
#include "engine/graphics/pixel_format.h"

namespace platform::gdi {
struct BitmapInfo;
class Bitmap;
}  // namespace platform::gdi

// Fills `info` with a top-down 24-bit layout of the picture.  0 when the
// picture's own pixels are handed out (plain 24-bit, `copy` not 1, rows
// already whole 32-bit words); 1 when new pixels (std::malloc) were made;
// -1 when memory ran out.
// The pixels of any bitmap layout drawn into a 24-bit top-down block of
// their own (rows of `rowBytes24`); null when that cannot be made.
void* DrawBitmapAs24(const platform::gdi::BitmapInfo& info, const void* pixels, int64_t rowBytes24);

int ConvertImageToBitmap(const GraphImage* image, platform::gdi::BitmapInfo* info, void** pixels, int copy);
// Describes the bitmap as a picture.  0 when the picture uses the given pixel
// block; 1 when it has new pixels (the caller may free the old block); -1 on
// failure.
int ConvertBitmapToImage(const platform::gdi::BitmapInfo* info, void* pixels, GraphImage* image, int copy);

// A top-down bitmap of the picture (file or block), or null.  A wanted format
// may be rewritten to the 24-bit format the bitmap was made in.
platform::gdi::Bitmap* CreateDIBGraph(const char* path, const void* data, int size, int fromMemory, int mirror,
                                      PixelFormat* wanted);
platform::gdi::Bitmap* CreateDIBGraphFromFile(const char* path, int mirror, PixelFormat* wanted);
// The same from a layout and pixels that stay the caller's.
platform::gdi::Bitmap* CreateDIBGraphFromBitmapInfo(const platform::gdi::BitmapInfo* info, const void* pixels,
                                                    int mirror, PixelFormat* wanted);
