// Pictures into texture tiles: a rectangle of an in-memory picture or of a
// pair of bitmaps converted into a tile's texture format, the whole picture
// spread over a graph's tiles, a rectangle into a graph, the pieces of a
// divided sheet, and a movie frame into a graph.
#include <algorithm>

#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/pixel_convert.h"
#include "engine/graphics/surface_table.h"
#include "engine/movie/movie.h"
#include "platform/bitmap.h"

namespace {

// A colour or alpha source of a conversion: pixels, pitch and format.
struct Source {
  // Null stands for no source at all: the transfer refuses a colour source without pixels and
  // treats an alpha source without them as absent.
  const void* pixels = nullptr;
  int pitch = 0;
  // Borrowed from the caller or from the GraphImage itself, so a Source must not outlive either.
  const PixelFormat* format = nullptr;
  Rect bounds;
};

Source FromBitmap(const platform::gdi::Bitmap* bitmap, const PixelFormat* format) {
  if (bitmap == nullptr || format == nullptr) return Source{};
  return Source{bitmap->bits(), bitmap->rowBytes(), format, Rect{0, 0, bitmap->width(), bitmap->height()}};
}

Source FromImage(const GraphImage* image) {
  if (image == nullptr || image->pixels == nullptr) return Source{};
  return Source{image->pixels, image->pitch, &image->format, Rect{0, 0, image->width, image->height}};
}

}  // namespace

// Mode 1 reads the two bitmaps, which share the one `format`; any other mode reads the images,
// each with its own format. A rectangle that clips away to nothing still counts as success.
int TransferImageToTexData(const PixelFormat* format, platform::gdi::Bitmap* colorBitmap,
                           platform::gdi::Bitmap* alphaBitmap, const Rect* sourceRect, int destX, int destY, int handle,
                           int mode, const GraphImage* image, const GraphImage* alphaImage) {
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr || sourceRect == nullptr) return -1;
  // Quads already queued may use this texture, so they are drawn before its pixels change.
  FlushD3DVertexBatch();
  const TexData* tile = GetTexData(handle);
  // A bad handle ends as a null record here, so the next test covers both a missing tile and a
  // missing surface.
  SurfaceRecord* s = tile != nullptr ? GetSurfaceRecord(tile->surface) : nullptr;
  if (s == nullptr || s->surface == nullptr) return -1;
  const PixelFormat* dest = GetTexPixelFormat(s->texFormatKind);
  if (dest == nullptr) return -1;

  Source colour = mode == 1 ? FromBitmap(colorBitmap, format) : FromImage(image);
  Source alpha = mode == 1 ? FromBitmap(alphaBitmap, format) : FromImage(alphaImage);
  if (colour.pixels == nullptr) return -1;
  int key = 0;
  if (mode == 1) {
    // Key is set when the tile has alpha bits and no alpha bitmap fills them. The bitmap format's
    // own alpha bits are not considered in this mode.
    key = dest->alphaWidth != 0 && alpha.pixels == nullptr ? 1 : 0;
  } else {
    // An image that carries its own alpha needs no key: with an alpha-bearing tile and no alpha
    // image, a colour format with 8 alpha bits gives 0 and one with none gives 1.
    key = dest->alphaWidth != 0 && alpha.pixels == nullptr && colour.format->alphaWidth == 0 ? 1 : 0;
  }
  // Read only inside the pictures, write only inside the texture.
  Rect r = *sourceRect;
  int dx = destX;
  int dy = destY;
  // The alpha picture is read only where it gives the alpha.
  const bool alphaRead = alpha.pixels != nullptr && dest->alphaWidth != 0 && colour.format->alphaWidth == 0;
  // An alpha picture that is not used passes no bounds, so that its size cannot cut the colour
  // block.
  if (ClipPixelBlock(&r, &dx, &dy, s->width, s->height, colour.bounds, alphaRead ? &alpha.bounds : nullptr)) {
    if (s->surface->isLost()) return -1;
    // A tile the program holds locked is written through that lock; the
    // lock taken here is given back either way, so the depth stays as it was.
    int pitch = 0;
    void* pixels = nullptr;
    if (LockSurface(tile->surface, &pitch, &pixels) == -1) return -1;
    const int dither = d3d.drawScreen != nullptr ? d3d.drawScreen->ditherMode : 0;
    ConvertPixelBlock(pixels, pitch, dest, colour.pixels, colour.pitch, colour.format, alpha.pixels, alpha.pitch,
                      alpha.format, dx, dy, &r, 0, key, static_cast<uint32_t>(s->colorKey), dither, 0);
    UnlockSurface(tile->surface);
  }
  // Reached also when clipping left no pixels to write.
  SetSurfaceColorKey(tile->surface);
  return 0;
}

// (sourceX, sourceY) is the picture position of the graph's top-left pixel. With sourceX 100, a
// tile at graphX 256 and 256 wide reads columns 356 to 611. The first tile that fails ends the
// loop, and tiles before it keep their new pixels.
int G_D3D_TransferImageToGraph(const PixelFormat* bitmapFormat, platform::gdi::Bitmap* colorBitmap,
                               platform::gdi::Bitmap* alphaBitmap, int sourceX, int sourceY, GraphRecord* graph,
                               int sourceKind, const GraphImage* image, const GraphImage* alphaImage) {
  if (Direct3D().object == nullptr) return -1;
  for (int i = 0; i < GraphTileCount(graph); ++i) {
    const TexData* t = GetTexData(graph->subHandles[i]);
    if (t == nullptr) return -1;
    const int x = sourceX + t->graphX, y = sourceY + t->graphY;
    const Rect rect{x, y, x + t->width, y + t->height};
    if (TransferImageToTexData(bitmapFormat, colorBitmap, alphaBitmap, &rect, t->textureX, t->textureY,
                               graph->subHandles[i], sourceKind, image, alphaImage) == -1) {
      return -1;
    }
  }
  return 0;
}

int G_D3D_TransferImagePartToGraph(const PixelFormat* bitmapFormat, platform::gdi::Bitmap* colorBitmap,
                                   platform::gdi::Bitmap* alphaBitmap, const Rect* sourceRect, int destX, int destY,
                                   GraphRecord* graph, int sourceKind, const GraphImage* image,
                                   const GraphImage* alphaImage) {
  if (Direct3D().object == nullptr || sourceRect == nullptr) return -1;
  const int tiles = GraphTileCount(graph);
  const Rect& R = *sourceRect;
  // Each tile takes the part of R that lands on it when R's top-left pixel
  // lands on (destX, destY) of the graph, at the tile's place in its texture.
  for (int i = 0; i < tiles; ++i) {
    const TexData* t = GetTexData(graph->subHandles[i]);
    if (t == nullptr) return -1;
    // The far edges are added with a clamp, since a destination near the int limit would otherwise
    // overflow.
    const Rect landing{destX, destY, platform::addClamped(destX, R.width()), platform::addClamped(destY, R.height())};
    const Rect part =
        platform::intersect(landing, Rect{t->graphX, t->graphY, t->graphX + t->width, t->graphY + t->height});
    // A tile outside the landing area is left alone, its texture neither locked nor flushed for.
    if (part.empty()) continue;
    // Back from graph to picture coordinates. With R from x 10 to 110, destX 200 and a tile
    // covering 256 to 512, the landing is 200 to 300, the part 256 to 300, and the columns read
    // run from 66 to 110.
    const Rect r{R.left + (part.left - destX), R.top + (part.top - destY), R.left + (part.right - destX),
                 R.top + (part.bottom - destY)};
    // The part's offset inside the tile is added to the tile's place in the texture, because a
    // part may begin past the tile's left or top edge.
    if (TransferImageToTexData(bitmapFormat, colorBitmap, alphaBitmap, &r, t->textureX + part.left - t->graphX,
                               t->textureY + part.top - t->graphY, graph->subHandles[i], sourceKind, image,
                               alphaImage) == -1) {
      return -1;
    }
  }
  return 0;
}

int G_D3D_TransferImageToSplitGraph(const PixelFormat* bitmapFormat, platform::gdi::Bitmap* colorBitmap,
                                    platform::gdi::Bitmap* alphaBitmap, GraphRecord** graphs, int count, int sourceKind,
                                    const GraphImage* image, const GraphImage* alphaImage) {
  if (graphs == nullptr || count <= 0) return 0;
  // Only the first two of at least three graphs are compared: a shared surface there is taken to
  // mean that the whole array was cut from one sheet. One or two graphs go piece by piece.
  const TexData* a = count >= 3 && graphs[0] != nullptr && GraphTileCount(graphs[0]) > 0
                         ? GetTexData(graphs[0]->subHandles[0])
                         : nullptr;
  const TexData* b = a != nullptr && graphs[1] != nullptr && GraphTileCount(graphs[1]) > 0
                         ? GetTexData(graphs[1]->subHandles[0])
                         : nullptr;
  if (b != nullptr && a->surface == b->surface) {
    // The pieces of one sheet: the whole sheet at once.
    const SurfaceRecord* s = GetSurfaceRecord(a->surface);
    if (s == nullptr) return -1;
    int width = 0, height = 0;
    if (sourceKind == 1) {
      if (colorBitmap == nullptr) return -1;
      width = colorBitmap->width();
      height = colorBitmap->height();
    } else {
      if (image == nullptr) return -1;
      width = image->width;
      height = image->height;
    }
    // Picture and texture share their origin here, so the smaller size of each decides: a 500 x
    // 300 picture on a 512 x 256 surface copies 500 x 256. The first graph's tile serves only to
    // name the surface.
    const Rect rect{0, 0, std::min<int>(s->width, width), std::min<int>(s->height, height)};
    return TransferImageToTexData(bitmapFormat, colorBitmap, alphaBitmap, &rect, 0, 0, graphs[0]->subHandles[0],
                                  sourceKind, image, alphaImage);
  }
  for (int i = 0; i < count; ++i) {
    if (graphs[i] == nullptr) continue;
    // Each piece reads from its own place in the picture. A piece that fails does not stop the
    // others or change the result.
    G_D3D_TransferImageToGraph(bitmapFormat, colorBitmap, alphaBitmap, graphs[i]->sourceX, graphs[i]->sourceY,
                               graphs[i], sourceKind, image, alphaImage);
  }
  return 0;
}

int TransferSurfaceToTexGraph(MovieRecord* movie, GraphRecord* graph) {
  platform::Surface* sample = nullptr;
  const PixelFormat* format = nullptr;
  if (movie == nullptr || GetMovieSampleSurface(movie, &sample, &format) != 0 || sample == nullptr ||
      format == nullptr) {
    return -1;
  }
  int pitch = 0;
  void* pixels = nullptr;
  // From here to the unlock there must be no early return, or the sample would stay locked.
  if (sample->lock(&pitch, &pixels) != platform::SurfaceResult::Ok) return -1;
  int width = 0, height = 0;
  GetMovieFrameInfo(movie, &width, &height, nullptr);
  GraphImage frame{};
  frame.format = *format;
  // The reported frame size is held to the sample surface, so the conversion cannot read past the
  // locked pixels: a width of 1920 on a 1024 wide surface becomes 1024, and a negative one 0.
  frame.width = std::clamp(width, 0, sample->width());
  frame.height = std::clamp(height, 0, sample->height());
  frame.pitch = pitch;
  frame.pixels = pixels;
  for (int i = 0; i < GraphTileCount(graph); ++i) {
    const TexData* t = GetTexData(graph->subHandles[i]);
    // Skipped rather than returned on, so the unlock below is still reached.
    if (t == nullptr) continue;
    const Rect rect{t->sourceX, t->sourceY, t->sourceX + t->width, t->sourceY + t->height};
    // Kind 0 selects the image path, which takes its format from `frame`; the format argument is
    // not read there.
    TransferImageToTexData(&frame.format, nullptr, nullptr, &rect, t->textureX, t->textureY, graph->subHandles[i], 0,
                           &frame, nullptr);
    // Also covers a tile whose transfer returned early, before it set the key itself.
    SetSurfaceColorKey(t->surface);
  }
  sample->unlock();
  return 0;
}
