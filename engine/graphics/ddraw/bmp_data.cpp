// Graph pieces: the records that place a rectangle of a graph in a surface of
// the surface table, their creation and deletion, the transfer of pictures
// (in-memory pictures or device-independent bitmaps) into a piece's surface
// and its alpha plane, the locks of pieces and of the screens for direct
// pixel access, and the copy of a movie frame into a graph.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/movie/movie.h"
#include "engine/graphics/gdi_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/pixel_convert.h"
#include "engine/graphics/surface_table.h"
#include "engine/base/app_log.h"
#include "engine/system/fatal_error.h"
#include "platform/bitmap.h"
#include "platform/display_device.h"
#include "platform/surface_dc.h"

namespace {

using platform::SurfaceResult;

// The table lives inside the renderer's state, so pieces are reached through DirectDraw() and
// share its lifetime.
BmpDataTable& Pieces() { return DirectDraw().bmpData; }

// The format of a top-down bitmap's pixels.
bool BitmapFormat(const platform::gdi::Bitmap& bitmap, PixelFormat* out) {
  // Without bit fields a 16-bit bitmap is read as 5:5:5 (0x7C00, 0x3E0, 0x1F) and a 32-bit one as
  // 8:8:8 with an unused top byte. The alpha mask passed is 0 in each case, so a bitmap never
  // brings alpha of its own; that comes from a separate alpha bitmap. Depths other than 16, 24 and
  // 32 give false.
  const platform::gdi::BitmapInfo& info = bitmap.info();
  switch (info.bitCount) {
    case 16:
      if (info.compression == platform::gdi::BitmapCompression::BitFields) {
        return BuildPixelFormatFromMasks(out, 16, info.redMask, info.greenMask, info.blueMask, 0) == 0;
      }
      return BuildPixelFormatFromMasks(out, 16, 0x7C00, 0x3E0, 0x1F, 0) == 0;
    case 24:
      return SetPixelFormat24(out) == 0;
    case 32:
      if (info.compression == platform::gdi::BitmapCompression::BitFields) {
        return BuildPixelFormatFromMasks(out, 32, info.redMask, info.greenMask, info.blueMask, 0) == 0;
      }
      return BuildPixelFormatFromMasks(out, 32, 0xFF0000, 0xFF00, 0xFF, 0) == 0;
    default:
      return false;
  }
}

// Copies the picture through a device context: the path of 8-bit screens.
int TransferThroughDeviceContext(SurfaceRecord* surface, platform::gdi::Bitmap* colorBitmap, int mode,
                                 const GraphImage* image, const Rect& r, int dx, int dy) {
  // In mode 1 the caller's bitmap is used and stays the caller's. In other modes a temporary
  // bitmap is built from the picture and belongs to this function.
  platform::gdi::Bitmap* bitmap = colorBitmap;
  if (mode != 1) {
    platform::gdi::BitmapInfo info;
    void* pixels = nullptr;
    int converted = ConvertImageToBitmap(image, &info, &pixels, 0);
    if (converted == -1) FatalErrorExit("GraphImage を BMP に変換する処理が失敗しました");
    bitmap = CreateDIBGraphFromBitmapInfo(&info, pixels, 0, nullptr);
    // A result of 1 means the conversion allocated the pixel block, so it is freed here once the
    // bitmap has been created from it. For other results the pixels are not ours to free.
    if (converted == 1) std::free(pixels);
    if (bitmap == nullptr) FatalErrorExit("ＢＭＰデータからＢＭＰハンドルを作成する処理が失敗しました");
  }
  if (bitmap == nullptr) return -1;
  int result = 0;
  platform::gdi::DeviceContext* memory = platform::gdi::createMemoryDC();
  {
    // The inner block ends the surface's device context before the memory context and the
    // temporary bitmap are deleted.
    platform::SurfaceDC surfaceDC(*surface->surface, DirectDraw().palette);
    if (memory == nullptr || !surfaceDC.ok()) {
      result = -1;
    } else {
      // The bitmap selected before is kept and put back after the copy, because GDI does not allow
      // a bitmap to be deleted while it is selected into a context.
      platform::gdi::Bitmap* old = memory->select(bitmap);
      platform::gdi::bitBlt(surfaceDC.dc(), dx, dy, r.width(), r.height(), memory, r.left, r.top);
      memory->select(old);
    }
  }
  delete memory;
  // The temporary bitmap made from the picture goes with the copy.
  if (mode != 1) delete bitmap;
  return result;
}

// Sets whole rows from the top of the plane to 255. The row count is cut to the surface's height
// so the fill stays inside the buffer: a piece 100 high on a surface 64 high with an alpha pitch
// of 128 fills 64 * 128 = 8192 bytes.
void FillAlphaOpaque(SurfaceRecord* surface, int rows) {
  size_t bytes = static_cast<size_t>(std::min<int>(rows, surface->height)) * static_cast<size_t>(surface->alphaPitch);
  std::memset(surface->alphaBuffer, 255, bytes);
}

// Fills the piece's alpha plane from the first source that exists. In mode 1 that is the alpha
// bitmap; otherwise it is the picture's own alpha channel, then the alpha picture's red channel.
// With no source at all the piece becomes opaque. The caller has already clipped r against the
// picture and against the alpha source it found.
void TransferAlpha(SurfaceRecord* surface, const BmpData* piece, platform::gdi::Bitmap* alphaBitmap, int mode,
                   const GraphImage* image, const GraphImage* alphaImage, const Rect& r, int dx, int dy) {
  if (mode == 1) {
    if (alphaBitmap == nullptr) {
      FillAlphaOpaque(surface, piece->height);
      return;
    }
    int pitch = alphaBitmap->rowBytes();
    // The alpha bitmap is read as 24 bits per pixel, and the first byte of each pixel is taken as
    // the alpha value. With r.left = 10 and r.top = 2 reading starts at 2 * pitch + 30.
    const uint8_t* first =
        alphaBitmap->bits() + static_cast<size_t>(r.top) * static_cast<size_t>(pitch) + static_cast<size_t>(r.left) * 3;
    CopyEveryThirdByte(surface->alphaBuffer, surface->alphaPitch, first, pitch, r.width(), r.height());
    return;
  }
  PixelFormat plane;
  SetPixelFormat8(&plane);
  if (image->format.alphaWidth != 0) {
    ConvertPixelBlock(surface->alphaBuffer, surface->alphaPitch, &plane, image->pixels, image->pitch, &image->format,
                      nullptr, 0, nullptr, dx, dy, &r, 0, 0, 0, kDitherNone, 1);
  } else if (alphaImage != nullptr && alphaImage->pixels != nullptr) {
    // The alpha picture's red channel becomes the alpha value.
    PixelFormat redAsAlpha = alphaImage->format;
    // Only the local copy of the format is changed: its alpha fields are pointed at the red bits,
    // so the converter reads red where it looks for alpha and the picture itself stays untouched.
    redAsAlpha.alphaWidth = redAsAlpha.redWidth;
    redAsAlpha.alphaShift = redAsAlpha.redShift;
    redAsAlpha.alphaMask = redAsAlpha.redMask;
    ConvertPixelBlock(surface->alphaBuffer, surface->alphaPitch, &plane, alphaImage->pixels, alphaImage->pitch,
                      &redAsAlpha, nullptr, 0, nullptr, dx, dy, &r, 0, 0, 0, kDitherNone, 1);
  } else {
    FillAlphaOpaque(surface, piece->height);
  }
}

// Maps a screen constant to its lock record and gives -1 for other values. LockBmpData and
// UnlockBmpData use that sign to tell a screen from a piece handle.
int ScreenLockIndex(int target) {
  switch (target) {
    case kFrontScreen:
      return kScreenLockFront;
    case kWorkScreen:
      return kScreenLockWork;
    case kBackScreen:
      return kScreenLockBack;
    default:
      return -1;
  }
}

// An index that is neither front nor back gives the work surface, so callers must pass a value
// that ScreenLockIndex returned as 0 or above. The result is null while that surface does not
// exist.
platform::Surface* ScreenSurface(int index) {
  DirectDrawState& s = DirectDraw();
  return index == kScreenLockFront ? s.primary : index == kScreenLockBack ? s.backBuffer : s.work1;
}

}  // namespace

// Creates a piece and returns its handle, or -1. With a parent the new piece adds a reference to
// the parent's surface and shares its pixels; without one it gets a new surface of the given size.
// Positions and sizes are stored in 16 bits, so they must lie between 0 and 65535.
int AddBmpData(int width, int height, int graphX, int graphY, int owner, const BmpData* parent, int surfaceX,
               int surfaceY, const GraphCreateSettings* settings) {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr) {
    WriteAppLog("Ｖｏｒｌｉｘライブラリが初期化されていません\n");
    return -1;
  }
  BmpDataTable& table = Pieces();
  if (table.count >= kBmpDataMax) {
    WriteAppLog("２Ｄグラフィックの量が許容量を越えました\n");
    return -1;
  }
  // A negative slot and a failed allocation end on the same error path. calloc leaves the fields
  // not set below at zero.
  int slot = table.ChooseSlot();
  auto* piece = slot < 0 ? nullptr : static_cast<BmpData*>(std::calloc(1, sizeof(BmpData)));
  if (piece == nullptr) {
    WriteAppLog("メモリの確保に失敗しました in AddBmpData \n");
    return -1;
  }
  int surface = -1;
  if (parent != nullptr) {
    // The surface number is taken over only when the reference was added; otherwise it stays -1
    // and the creation fails below.
    if (AddSurfaceRef(parent->surface) != -1) surface = parent->surface;
  } else {
    // A new surface takes the transparent colour of the current draw screen as its colour key, or
    // 0 while there is no draw screen.
    int key = s.drawScreen != nullptr ? s.drawScreen->transparentColor : 0;
    surface = AddSurfaceData(1, width, height, key, settings);
  }
  if (surface == -1) {
    WriteAppLog("メモリの確保に失敗しました in AddBmpData \n");
    std::free(piece);
    return -1;
  }
  piece->graphX = static_cast<uint16_t>(graphX);
  piece->graphY = static_cast<uint16_t>(graphY);
  piece->surfaceX = static_cast<uint16_t>(surfaceX);
  piece->surfaceY = static_cast<uint16_t>(surfaceY);
  piece->width = static_cast<uint16_t>(width);
  piece->height = static_cast<uint16_t>(height);
  piece->owner = owner;
  piece->surface = surface;
  piece->deleteNotify = nullptr;
  // The piece enters the table only once it is completely filled in, so the failure paths above
  // have no slot to give back.
  return table.Insert(slot, piece);
}

// An unknown or already deleted handle is not an error and gives 0. The surface goes only when its
// last reference does: with two pieces sharing one surface, the first deletion leaves it in place
// and the second removes it.
int DeleteBmpData(int handle) {
  BmpDataTable& table = Pieces();
  BmpData* piece = table.Get(handle);
  if (piece == nullptr) return 0;
  if (ReleaseSurfaceRef(piece->surface) == 0) DeleteSurfaceHandle(piece->surface);
  table.Remove(EngineHandleSlot(handle));
  // Tells the registered owner that the handle is dead. This has to come before the free, since
  // the pointer is held in the piece.
  if (piece->deleteNotify != nullptr) *piece->deleteNotify = 1;
  std::free(piece);
  return 0;
}

// Needs the display object and gives -1 without it, so it has to run before that object is
// deleted. Without a draw screen it does nothing and returns 0.
int DeleteAllBmpData() {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr) return -1;
  if (s.drawScreen == nullptr) return 0;
  BmpDataTable& table = Pieces();
  // The upper bound is read once before the loop, so deletions during the walk cannot shorten it.
  int highWater = table.highWater;
  for (int slot = 0; slot < highWater; ++slot) {
    if (table.slots[slot] != nullptr) DeleteBmpData(table.HandleAt(slot));
  }
  return 0;
}

// Registers an int that DeleteBmpData sets to 1; it is cleared here so that it reads 0 while the
// piece lives. The int must outlive the piece or be unregistered with null first. A later call
// replaces the earlier pointer.
int SetBmpDataDeleteNotify(int handle, int* notify) {
  BmpData* piece = Pieces().Get(handle);
  if (piece == nullptr) return 0;
  piece->deleteNotify = notify;
  if (notify != nullptr) *notify = 0;
  return 0;
}

BmpData* GetBmpData(int handle) { return Pieces().Get(handle); }

// Gives a surface only when the graph is a single piece that covers the surface from its origin to
// its full size. A graph cut into several pieces, or a piece that is part of a larger surface,
// gives null, because drawing straight to the surface would then miss or overrun the graph.
SurfaceRecord* DrawTargetSurfaceOf(const GraphRecord* graph) {
  if (graph == nullptr || graph->subHandleCount != 1) return nullptr;
  const BmpData* piece = GetBmpData(graph->subHandles[0]);
  SurfaceRecord* surface = piece != nullptr ? GetSurfaceRecord(piece->surface) : nullptr;
  if (surface == nullptr) return nullptr;
  const bool whole = piece->surfaceX == 0 && piece->surfaceY == 0 && piece->width == surface->width &&
                     piece->height == surface->height;
  return whole ? surface : nullptr;
}

int TransferImageToBmpDataAt(const PixelFormat* colorFormat, platform::gdi::Bitmap* colorBitmap,
                             platform::gdi::Bitmap* alphaBitmap, int x, int y, int piece, int mode,
                             const GraphImage* image, const GraphImage* alphaImage) {
  BmpData* p = Pieces().Get(piece);
  if (p == nullptr) return -1;
  // The source rectangle takes the piece's size: a 32 by 32 piece at x = 64, y = 0 reads from (64,
  // 0) to (96, 32). Parts outside the picture are clipped in TransferImageToBmpData.
  Rect source{x, y, x + p->width, y + p->height};
  return TransferImageToBmpData(colorFormat, colorBitmap, alphaBitmap, &source, 0, 0, piece, mode, image, alphaImage);
}

// Mode 1 reads colorBitmap and alphaBitmap; other modes read image and alphaImage. Colour goes
// into the locked surface and alpha into the record's separate plane. Returns -1 for missing input
// or a lost surface, and 0 without copying while graphics are stopped.
int TransferImageToBmpData(const PixelFormat* colorFormat, platform::gdi::Bitmap* colorBitmap,
                           platform::gdi::Bitmap* alphaBitmap, const Rect* sourceRect, int destX, int destY, int piece,
                           int mode, const GraphImage* image, const GraphImage* alphaImage) {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr) return -1;
  if (IsGraphicsStopped()) return 0;
  BmpData* p = Pieces().Get(piece);
  if (p == nullptr || sourceRect == nullptr) return -1;
  SurfaceRecord* surface = GetSurfaceRecord(p->surface);
  if (surface == nullptr || surface->surface == nullptr) return -1;

  // What the copy may read: the picture (or bitmap) and its alpha source.
  Rect sourceBounds;
  if (mode == 1) {
    if (colorBitmap == nullptr) return -1;
    sourceBounds = Rect{0, 0, colorBitmap->width(), colorBitmap->height()};
  } else {
    if (image == nullptr || image->pixels == nullptr) return -1;
    sourceBounds = Rect{0, 0, image->width, image->height};
  }
  Rect alphaBounds;
  const Rect* alphaLimit = nullptr;
  // The alpha source limits the copy only when TransferAlpha would read it. An alpha picture
  // beside a picture that has its own alpha channel is ignored, so its size must not cut the area.
  if (mode == 1 && alphaBitmap != nullptr) {
    alphaBounds = Rect{0, 0, alphaBitmap->width(), alphaBitmap->height()};
    alphaLimit = &alphaBounds;
  } else if (mode != 1 && alphaImage != nullptr && alphaImage->pixels != nullptr && image->format.alphaWidth == 0) {
    alphaBounds = Rect{0, 0, alphaImage->width, alphaImage->height};
    alphaLimit = &alphaBounds;
  }
  // The clip works on copies and moves the rectangle and the destination together, so each
  // remaining pixel still lands where the caller asked.
  Rect r = *sourceRect;
  int dx = destX;
  int dy = destY;
  int pieceWidth = std::min<int>(p->width, surface->width);
  int pieceHeight = std::min<int>(p->height, surface->height);
  // Nothing left to copy counts as success, and the colour key is still set so the surface is
  // ready for drawing.
  if (!ClipPixelBlock(&r, &dx, &dy, pieceWidth, pieceHeight, sourceBounds, alphaLimit)) {
    SetSurfaceColorKey(p->surface);
    return 0;
  }

  // An 8-bit screen needs its palette applied, so the copy goes through a device context there.
  // That path writes no alpha plane.
  if (GetScreenBitDepth() == 8) {
    if (TransferThroughDeviceContext(surface, colorBitmap, mode, image, r, dx, dy) == -1) return -1;
  } else {
    int pitch = 0;
    void* pixels = nullptr;
    SurfaceResult locked = surface->surface->lock(&pitch, &pixels);
    if (locked == SurfaceResult::Lost) return -1;
    if (locked != SurfaceResult::Ok) FatalErrorExit("ＢＭＰサーフェスのロックに失敗しました");
    if (mode == 1) {
      PixelFormat format;
      // A negative height marks a top-down bitmap, whose first row in memory is the top one.
      // Bottom-up bitmaps and unknown depths are refused, and the surface must be unlocked before
      // that return.
      bool known = colorBitmap->info().height < 0 && BitmapFormat(*colorBitmap, &format);
      if (!known) {
        surface->surface->unlock();
        return -1;
      }
      ConvertPixelBlock(pixels, pitch, &s.screenFormat, colorBitmap->bits(), colorBitmap->rowBytes(), &format, nullptr,
                        0, nullptr, dx, dy, &r, 0, 0, 0, GetDitherMode(), 0);
    } else {
      ConvertPixelBlock(pixels, pitch, &s.screenFormat, image->pixels, image->pitch, &image->format, nullptr, 0,
                        nullptr, dx, dy, &r, 0, 0, 0, kDitherNone, 0);
    }
    surface->surface->unlock();
    // The alpha plane is ordinary memory in the surface's record, so it is written after the
    // surface has been unlocked.
    if (surface->alphaBuffer != nullptr && surface->settings.alphaChFlag) {
      TransferAlpha(surface, p, alphaBitmap, mode, image, alphaImage, r, dx, dy);
    }
  }
  (void)colorFormat;  // a bitmap describes its own pixels
  SetSurfaceColorKey(p->surface);
  return 0;
}

int CopyEveryThirdByte(uint8_t* dest, int, const uint8_t* source, int sourcePitch, int width, int height) {
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by the source pitch rather than width * 3, because bitmap rows are padded
    // to four bytes: 5 pixels take 15 bytes in a row of 16. Within a row the bytes 0, 3, 6 and so
    // on are read.
    const uint8_t* from = source + static_cast<ptrdiff_t>(y) * sourcePitch;
    for (int x = 0; x < width; ++x) *dest++ = from[static_cast<size_t>(x) * 3];
  }
  return 0;
}

// Locks a screen or a piece for direct pixel access; each successful lock must be matched by
// UnlockBmpData with the same target. For screens both output pointers may be null, and the lock
// is then still taken.
int LockBmpData(int target, int* pitch, void** pixels) {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr) return -1;
  int index = ScreenLockIndex(target);
  if (index >= 0) {
    ScreenLockRecord& lock = s.screenLocks[index];
    bool outputs = pitch != nullptr && pixels != nullptr;
    // A second lock of the same screen returns -1 and does not add to the count, but it still
    // hands out the pointer and pitch of the lock already held. The caller must not unlock for it.
    if (lock.locked) {
      if (outputs) {
        *pitch = lock.pitch;
        *pixels = lock.pixels;
      }
      return -1;
    }
    platform::Surface* surface = ScreenSurface(index);
    if (surface == nullptr) return -1;
    int p = 0;
    void* bits = nullptr;
    SurfaceResult r = surface->lock(&p, &bits);
    if (r == SurfaceResult::Lost) return -1;
    if (r != SurfaceResult::Ok) FatalErrorExit("グラフィックのロックに失敗しました");
    if (outputs) {
      *pitch = p;
      *pixels = bits;
    }
    lock.pitch = p;
    lock.pixels = bits;
    lock.locked = 1;
    // Graphics stay stopped as long as a screen is locked. TransferImageToBmpData checks for that
    // state and skips its copy.
    ++s.screenLockCount;
    SetGraphicsStopped(1);
    return 0;
  }
  BmpData* piece = Pieces().Get(target);
  if (piece == nullptr) return -1;
  return LockSurface(piece->surface, pitch, pixels);
}

int UnlockBmpData(int target) {
  DirectDrawState& s = DirectDraw();
  int index = ScreenLockIndex(target);
  if (index >= 0) {
    ScreenLockRecord& lock = s.screenLocks[index];
    if (!lock.locked) return -1;
    platform::Surface* surface = ScreenSurface(index);
    // The record is cleared even if the surface has gone in the meantime, so the count cannot stay
    // above zero and keep graphics stopped.
    if (surface != nullptr) surface->unlock();
    lock.locked = 0;
    // Graphics resume only with the last screen lock: with front and back locked the count is 2,
    // and unlocking the front leaves 1 and changes nothing.
    if (--s.screenLockCount <= 0) {
      s.screenLockCount = 0;
      SetGraphicsStopped(0);
    }
    return 0;
  }
  BmpData* piece = Pieces().Get(target);
  if (piece == nullptr) return -1;
  return UnlockSurface(piece->surface);
}

// Converts the current sample of the movie into the surface of the graph's first piece. Both
// surfaces are locked during the conversion, and a lost one gives -1 so the frame is simply not
// copied.
int TransferMovieFrameToGraph(MovieRecord* movie, GraphRecord* graph) {
  DirectDrawState& s = DirectDraw();
  if (movie == nullptr || graph == nullptr || graph->subHandleCount == 0) return -1;
  BmpData* piece = Pieces().Get(graph->subHandles[0]);
  if (piece == nullptr) return -1;
  SurfaceRecord* target = GetSurfaceRecord(piece->surface);
  platform::Surface* sample = nullptr;
  const PixelFormat* sampleFormat = nullptr;
  if (target == nullptr || target->surface == nullptr || GetMovieSampleSurface(movie, &sample, &sampleFormat) != 0 ||
      sample == nullptr || sampleFormat == nullptr) {
    return -1;
  }
  int samplePitch = 0;
  void* samplePixels = nullptr;
  SurfaceResult r = sample->lock(&samplePitch, &samplePixels);
  if (r == SurfaceResult::Lost) return -1;
  if (r != SurfaceResult::Ok) FatalErrorExit("ムービーグラフィックサーフェスのロックに失敗しました");
  int pitch = 0;
  void* pixels = nullptr;
  r = target->surface->lock(&pitch, &pixels);
  if (r != SurfaceResult::Ok) {
    // The sample is already locked here, so it is released before either way out.
    sample->unlock();
    if (r == SurfaceResult::Lost) return -1;
    FatalErrorExit("ムービーグラフィック転送先サーフェスのロックに失敗しました");
  }
  SetMovieSurfaceMode(movie, 2);
  // The frame is cropped, not scaled, to the smallest of graph, sample and target: a 640 by 480
  // graph with a 320 by 240 sample and a 512 by 512 target copies 320 by 240 from the top left
  // corner.
  Rect source{0, 0, std::min<int>({graph->width, sample->width(), target->width}),
              std::min<int>({graph->height, sample->height(), target->height})};
  ConvertPixelBlock(pixels, pitch, &s.screenFormat, samplePixels, samplePitch, sampleFormat, nullptr, 0, nullptr, 0, 0,
                    &source, 0, 0, 0, GetDitherMode(), 0);
  target->surface->unlock();
  sample->unlock();
  return 0;
}
