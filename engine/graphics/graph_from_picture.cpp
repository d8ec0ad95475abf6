// Graphs from pictures: creation at a picture's size, the transfers through
// the graph's half of the drawing-operation table, and the loading of a
// picture file into a graph (a file no loader reads is opened as a movie).
#include "engine/graphics/graph_from_picture.h"

#include <algorithm>
#include <memory>
#include <new>

#include "engine/graphics/d3d_services.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/loaders/png_rows.h"
#include "engine/graphics/picture_load.h"
#include "engine/graphics/pixel_convert.h"
#include "engine/graphics/screen.h"
#include "engine/movie/movie.h"
#include "engine/base/app_log.h"
#include "engine/base/file_access.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"

namespace {

// Stores the picture's origin in the record; false when it cannot be kept.
bool RecordSource(GraphRecord* record, const char* fileName, int mirror, int sourceX, int sourceY) {
  // Starts as an empty string, so the record gets a terminated directory even if nothing is
  // written here.
  char directory[kPathMax] = {};
  FileAccessGetDir(directory);
  return SetGraphSource(record, fileName != nullptr ? fileName : "", directory, mirror, sourceX, sourceY) == 0;
}

// A graph for a file that no picture loader read: its movie's frames.
int LoadMovieGraph(const char* path, int use3D, int movieSurfaceMode) {
  // These creation settings are shared state. They are saved here, changed for this one graph and
  // put back afterwards; the early returns below come before the first change.
  const int alphaChFlag = GetAlphaChFlag();
  const int colorBitDepth = GetCreateColorBitDepth();
  const int videoMemory = GetUseVideoMemory();
  const int textureGraphs = UsesTextureGraphs();

  // Opened just to tell a missing file from one that cannot be played, as the two are logged
  // differently.
  void* file = FileAccessOpen(path, 0, 1);
  if (file == nullptr) {
    WriteAppLogFormat("グラフィックファイル %s がありません", path);
    return -1;
  }
  FileAccessClose(file);
  int width = 0;
  int height = 0;
  const int movie = OpenMovieToGraph(path, &width, &height, movieSurfaceMode);
  if (movie < 0) {
    WriteAppLogFormat("右記のグラフィックファイルのロードに失敗しました：%s \n", path);
    return -1;
  }
  if (GetMovieSurfaceMode(movie) != 0) SetUse3DGraphs(0);
  SetNewGraphColorBitDepth(GetScreenBitDepth());
  SetNewGraphAlphaChFlag(0);
  SetUseVideoMemory(0);  // the graph lives in system memory
  const int graph = CreateGraphHandle(width, height, use3D, 0);
  if (graph == -1) {
    WriteAppLogFormat("右記のグラフィックファイルの格納用グラフィック領域の作成に失敗しました：%s", path);
  }
  // Restored before the result is tested, so a failed creation does not leave the movie's settings
  // behind for later graphs.
  SetNewGraphColorBitDepth(colorBitDepth);
  SetNewGraphAlphaChFlag(alphaChFlag);
  SetUseVideoMemory(videoMemory);
  SetUse3DGraphs(textureGraphs);
  if (graph == -1) {
    CloseMovie(movie);  // no graph holds it, so nothing else would
    return -1;
  }
  // Drawing looks for a movie through this handle; a negative one means the graph shows none.
  GetGraphRecord(graph)->movieHandle = movie;
  return graph;
}

// The rows of an opened PNG converted into a new graph a band at a time.
int TransferPngBands(PngRows* png, const char* path, int use3D, size_t bandBytes) {
  const size_t rowBytes = png->rowBytes();
  // With 65536 band bytes and rows of 4000 bytes a band holds 16 rows. A row longer than the band
  // gives 0, raised to 1, and a picture of 10 rows needs no more than 10.
  const int bandRows =
      static_cast<int>(std::clamp<size_t>(bandBytes / rowBytes, 1, static_cast<size_t>(png->height())));
  // The loop below moves on a band at a time, so a band holds a row at least.
  if (bandRows < 1) return kNotBanded;
  // Running out of memory here becomes kNotBanded, which lets LoadGraphFile go on to the ordinary
  // loader.
  std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[rowBytes * static_cast<size_t>(bandRows)]);
  if (rows == nullptr) return kNotBanded;
  GraphImage band{};
  band.format = png->format();
  band.width = png->width();
  band.height = bandRows;
  band.pitch = static_cast<int>(rowBytes);
  band.pixels = rows.get();
  // The first band is read before the graph is made: the colour key may need its top-left pixel,
  // and a failure here leaves nothing to undo.
  if (!png->ReadRows(rows.get(), rowBytes, bandRows)) return kNotBanded;

  DrawScreenState* screen = GetDrawScreenState();
  const int transparentColor = screen->transparentColor;
  // The key is replaced for this load and restored at the end, so the returns above must stay
  // ahead of this change. The mask keeps the low 24 bits of the pixel.
  if (GraphicsManager().colorKeyFromTopLeftPixel == 1) {
    screen->transparentColor = static_cast<int>(GetImagePixel(&band, 0, 0) & 0xFFFFFF);
  }
  // Its pixels still cover one band, which is enough because CreateGraphForImage reads the size
  // and format alone.
  GraphImage whole = band;  // the size and format of the graph to make
  whole.height = png->height();
  int graph = CreateGraphForImage(&whole, nullptr, use3D);
  bool broken = false;  // the picture broke after the graph was made
  // For 100 rows in bands of 40, `top` runs 0, 40, 80 and the last band is cut to 20 rows. If the
  // graph could not be made, the loop is skipped and -1 is returned.
  for (int top = 0; graph != -1;) {
    const Rect rect{0, 0, band.width, band.height};
    // A failed transfer ends in -1, unlike a picture that breaks midway, which ends in kNotBanded
    // so that another loader can try it.
    if (TransferImagePartToGraph(nullptr, nullptr, nullptr, path, 0, &band, nullptr, &rect, 0, top, graph, 0) == -1) {
      DeleteGraphHandle(graph, 0);
      graph = -1;
      break;
    }
    top += band.height;
    // Finish runs once the last row is transferred; if it fails, the completed graph is still
    // thrown away below.
    if (top == png->height()) {
      broken = !png->Finish();
      break;
    }
    band.height = std::min(bandRows, png->height() - top);
    if (!png->ReadRows(rows.get(), rowBytes, band.height)) {
      broken = true;
      break;
    }
  }
  if (broken) {
    DeleteGraphHandle(graph, 0);
    graph = kNotBanded;
  }
  screen->transparentColor = transparentColor;
  return graph;
}

// Tests for a companion alpha picture by opening it; the contents are not read.
bool HasAlphaPicture(const char* path) {
  void* file = FileAccessOpen(MakeAlphaPicturePath(path).c_str(), 0, 1);
  if (file != nullptr) FileAccessClose(file);
  return file != nullptr;
}

}  // namespace

// Takes just the plain case: no mirroring, no dithering, not interlaced and no companion alpha
// picture. Everything else returns kNotBanded, with the stream closed again if it was opened.
int LoadPngGraphInBands(const char* path, int use3D, int mirror, size_t bandBytes) {
  if (path == nullptr || mirror != 0 || GetDitherMode() != kDitherNone) return kNotBanded;
  // A copy, so the stream can be stored in it without changing the set that GetFileStreamFuncs
  // points to.
  StreamFunctionSet set = *GetFileStreamFuncs();
  if (set.read == nullptr || set.seek == nullptr || set.close == nullptr) return kNotBanded;
  set.stream = FileAccessOpen(path, 0, 1);
  if (set.stream == nullptr) return kNotBanded;
  int graph = kNotBanded;
  {
    // The inner scope destroys the reader before the stream it reads from is closed.
    PngRows png;
    if (png.Open(&set) && !png.interlaced() && !HasAlphaPicture(path)) {
      graph = TransferPngBands(&png, path, use3D, bandBytes);
    }
  }
  set.close(set.stream);
  return graph;
}

int CreateGraphForImage(const GraphImage* image, const GraphImage* alphaImage, int use3D) {
  EndD3DScene();
  WaitWhileInactive();
  // Tested after the wait, so a stop that happened meanwhile is noticed.
  if (IsGraphicsStopped()) return -1;
  if (alphaImage != nullptr && (alphaImage->width != image->width || alphaImage->height != image->height)) {
    return -1;
  }
  // Either alpha bits in the picture's own format or a separate alpha picture asks for a graph
  // with alpha.
  const int alphaFlag = image->format.alphaWidth != 0 || alphaImage != nullptr ? 1 : 0;
  return CreateGraphHandle(image->width, image->height, use3D, alphaFlag);
}

int TransferImageToGraph(const PixelFormat* bitmapFormat, platform::gdi::Bitmap* colorBitmap,
                         platform::gdi::Bitmap* alphaBitmap, const char* fileName, int sourceKind,
                         const GraphImage* image, const GraphImage* alphaImage, int sourceX, int sourceY, int graph,
                         int mirror) {
  // Being stopped counts as success here, so callers do not delete the graph as they would on -1.
  if (IsGraphicsStopped()) return 0;
  GraphRecord* record = GetGraphRecord(graph);
  if (record == nullptr) return -1;
  if (!RecordSource(record, fileName, mirror, sourceX, sourceY)) return -1;
  return DrawOps(record->settings.backEnd)
      .TransferImageToGraph(bitmapFormat, colorBitmap, alphaBitmap, sourceX, sourceY, record, sourceKind, image,
                            alphaImage);
}

int TransferImagePartToGraph(const PixelFormat* bitmapFormat, platform::gdi::Bitmap* colorBitmap,
                             platform::gdi::Bitmap* alphaBitmap, const char* fileName, int sourceKind,
                             const GraphImage* image, const GraphImage* alphaImage, const Rect* sourceRect, int destX,
                             int destY, int graph, int mirror) {
  if (IsGraphicsStopped()) return 0;
  GraphRecord* record = GetGraphRecord(graph);
  if (record == nullptr) return -1;
  // The rectangle's corner is recorded as the origin, so `sourceRect` must not be null. The banded
  // loader passes 0, 0 each time, and repeated calls therefore record the same source.
  if (!RecordSource(record, fileName, mirror, sourceRect->left, sourceRect->top)) return -1;
  return DrawOps(record->settings.backEnd)
      .TransferImagePartToGraph(bitmapFormat, colorBitmap, alphaBitmap, sourceRect, destX, destY, record, sourceKind,
                                image, alphaImage);
}

// Tries the banded PNG route, then the picture loaders, then a movie. Any banded result other than
// kNotBanded is final, including a failure.
int LoadGraphFile(const char* path, int use3D, int mirror, int movieSurfaceMode) {
  if (IsGraphicsStopped()) return -1;
  EndD3DScene();
  WaitWhileInactive();
  const int banded = LoadPngGraphInBands(path, use3D, mirror);
  if (banded != kNotBanded) return banded;
  GraphImage image{};
  GraphImage alpha{};
  // -1 means no loader read the file, and 0 means `alpha` holds a separate alpha picture; with
  // other results it is not used.
  const int read = LoadImageWithAlpha(path, nullptr, 0, 0, nullptr, 0, 0, &image, &alpha, mirror);
  if (read == -1) return LoadMovieGraph(path, use3D, movieSurfaceMode);

  DrawScreenState* screen = GetDrawScreenState();
  const int transparentColor = screen->transparentColor;
  // Set before the graph is made and filled, and put back below on success and failure alike.
  if (GraphicsManager().colorKeyFromTopLeftPixel == 1) {
    screen->transparentColor = static_cast<int>(GetImagePixel(&image, 0, 0) & 0xFFFFFF);
  }
  const GraphImage* alphaImage = read == 0 ? &alpha : nullptr;
  int graph = CreateGraphForImage(&image, alphaImage, use3D);
  if (graph != -1 &&
      TransferImageToGraph(nullptr, nullptr, nullptr, path, 0, &image, alphaImage, 0, 0, graph, mirror) == -1) {
    DeleteGraphHandle(graph, 0);
    graph = -1;
  }
  // The transfer is over, so the loaded pixels are released even when no graph came of them.
  FreeGraphImagePixels(&image);
  FreeGraphImagePixels(&alpha);
  screen->transparentColor = transparentColor;
  return graph;
}

int LoadGraphDefault(const char* path) { return LoadGraphFile(path, 1, 0, 0); }
