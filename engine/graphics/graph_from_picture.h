// Graphs from pictures: a graph of a picture's size and the transfer of the
// picture's pixels into the back end's storage of a graph.  The loading of a
// picture file (with its alpha picture, or else as a movie) into a graph is
// declared in engine.h.
#pragma once

#include <cstddef>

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

// What a banded load answers when the whole-picture load is to do the work.
constexpr int kNotBanded = -2;
// A band's rows take at most this many bytes (one row at least).
constexpr size_t kPngBandBytes = 64 * 1024;

// A PNG file loaded into a graph without holding its whole decoded picture
// beside the graph, in bands of at most `bandBytes` bytes of rows.  Answers
// the graph, -1 when the graph could not be made or filled, or kNotBanded
// for a file the whole-picture load takes: one that is no PNG, an
// interlaced one, one with an alpha picture, a mirrored load, a dithered
// conversion (its error carry runs across rows), or a picture that broke
// while it was read, for the whole-picture load to report.
int LoadPngGraphInBands(const char* path, int use3D, int mirror, size_t bandBytes = kPngBandBytes);
