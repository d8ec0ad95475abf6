// Graphs from pictures: a graph of a picture's size and the transfer of the
// picture's pixels into the back end's storage of a graph.  The loading of a
// picture file (with its alpha picture, or else as a movie) into a graph is
// declared in engine.h.
#pragma once

#include "engine/engine.h"
#include "engine/graphics/graph_image.h"
#include "engine/graphics/pixel_format.h"
#include "engine/base/engine_types.h"

namespace platform::gdi {
class Bitmap;
}

// A graph of the picture's size, with an alpha channel when the picture has
// alpha bits or an alpha picture is given; -1 when the alpha picture's size
// differs or graphs cannot be made now.
int CreateGraphForImage(const GraphImage* image, const GraphImage* alphaImage, int use3D);

// Records where the graph's pixels come from and hands the picture (source
// kind 0) or the bitmaps (source kind 1) to the graph's back end.  The slot's
// result; 0 while graphics are stopped; -1 for a bad handle or a file name
// the graph cannot keep.
int TransferImageToGraph(const PixelFormat* bitmapFormat, platform::gdi::Bitmap* colorBitmap,
                         platform::gdi::Bitmap* alphaBitmap, const char* fileName, int sourceKind,
                         const GraphImage* image, const GraphImage* alphaImage, int sourceX, int sourceY, int graph,
                         int mirror);
// The same for one rectangle of the picture placed at (destX, destY).
int TransferImagePartToGraph(const PixelFormat* bitmapFormat, platform::gdi::Bitmap* colorBitmap,
                             platform::gdi::Bitmap* alphaBitmap, const char* fileName, int sourceKind,
                             const GraphImage* image, const GraphImage* alphaImage, const Rect* sourceRect, int destX,
                             int destY, int graph, int mirror);
