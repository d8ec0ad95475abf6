// The image loader chain, the loading core with its output forms and
// mirroring, and the alpha picture rule.  Relies on the stream sets and the
// file-access table of the application frame.
#include "engine/graphics/picture_load.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/base/shift_jis.h"
#include "engine/graphics/gdi_picture.h"
#include "engine/graphics/loaders/image_loaders.h"
#include "engine/graphics/pixel_convert.h"
#include "engine/base/file_access.h"
#include "platform/bitmap.h"

// Decodes a picture by offering one stream to a list of loaders until one accepts it, then brings
// the result into the form the caller asked for. LoadImageCore is the centre: it opens the stream,
// runs RunImageLoaders, falls back to RunUserFallbackLoaders, and only then mirrors and converts
// between picture and bitmap. ReadGraphImage narrows it to pictures, and LoadImageWithAlpha calls
// that once for the picture and once for its alpha picture. Pixel blocks may change hands at a
// conversion, so the converters' result codes decide what is freed here.
const ImageLoader ImageLoaderTable[] = {
    LoadBmpImage, LoadJpegImage, LoadPngImage, LoadBgraImage, LoadTgaImage, LoadDdsImage, nullptr,
};

namespace {

namespace gdi = platform::gdi;

constexpr int kUserFallbackMax = 10;

// Loaders a program may add: stream loaders tried before the built-in ones,
// and three forms of fallback loaders tried when every stream loader failed.
// Nothing in this program adds one, so the tables stay empty.
using UserFallbackLoader1 = int (*)(const void* source, int size, int fromMemory, int outputForm, GraphImage* image,
                                    gdi::BitmapInfo** info, void** pixels);
using UserFallbackLoader2 = int (*)(const void* source, int size, int fromMemory, gdi::BitmapInfo** info,
                                    void** pixels);
using UserFallbackLoader3 = int (*)(void* file, gdi::BitmapInfo** info, void** pixels);

const ImageLoader UserImageLoaderTable[] = {nullptr};

// In each of the three tables only the entries below count are called, so count must not pass
// kUserFallbackMax.
struct {
  UserFallbackLoader1 loaders[kUserFallbackMax];
  int count;
} g_userFallback1;
struct {
  UserFallbackLoader2 loaders[kUserFallbackMax];
  int count;
} g_userFallback2;
struct {
  UserFallbackLoader3 loaders[kUserFallbackMax];
  int count;
} g_userFallback3;

// What the user fallback loaders delivered.
struct FallbackResult {
  GraphImage image{};
  // Tells which half is valid: image when true, info and pixels when false.
  bool isImage = false;
  gdi::BitmapInfo* info = nullptr;
  void* pixels = nullptr;
};

// Tries the three forms in order and stops at the first loader that returns 0. The file is rewound
// after each failure, so the next loader starts at its first byte. The third form takes only a
// file and is skipped for memory sources.
bool RunUserFallbackLoaders(const void* source, int size, bool fromMemory, int outputForm, FallbackResult* out) {
  void* file = fromMemory ? nullptr : const_cast<void*>(source);
  for (int i = 0; i < g_userFallback1.count; ++i) {
    if (g_userFallback1.loaders[i](source, size, fromMemory, outputForm, &out->image, &out->info, &out->pixels) == 0) {
      // The first form is told the output form, so it fills the image for picture output and the
      // bitmap pair otherwise.
      out->isImage = outputForm == kImageOutputPicture;
      return true;
    }
    if (file != nullptr) FileAccessSeek(file, 0, 0);
  }
  for (int i = 0; i < g_userFallback2.count; ++i) {
    if (g_userFallback2.loaders[i](source, size, fromMemory, &out->info, &out->pixels) == 0) {
      return true;
    }
    if (file != nullptr) FileAccessSeek(file, 0, 0);
  }
  for (int i = 0; file != nullptr && i < g_userFallback3.count; ++i) {
    if (g_userFallback3.loaders[i](file, &out->info, &out->pixels) == 0) return true;
    FileAccessSeek(file, 0, 0);
  }
  return false;
}

// Turns a bitmap result into a picture; the bitmap's blocks are gone after.
bool BitmapToPicture(FallbackResult* r) {
  GraphImage image{};
  const int result = ConvertBitmapToImage(r->info, r->pixels, &image, 0);
  // Result 0 means the picture took over the bitmap's pixel block, so freeing it then would leave
  // the picture with a dangling pointer. With any other result the block is still owned here.
  if (result != 0) std::free(r->pixels);
  delete r->info;
  r->info = nullptr;
  r->pixels = nullptr;
  if (result == -1) return false;
  r->image = image;
  r->isImage = true;
  return true;
}

// Reverses every row of the picture into a new pixel block.
bool MirrorPicture(GraphImage* image) {
  const int64_t bytes = int64_t{image->pitch} * image->height;
  // At least one byte is asked for, so a null result means a failed allocation and not an empty
  // picture. The block starts zeroed, which gives row padding a fixed value.
  void* mirrored = std::calloc(static_cast<size_t>(bytes > 0 ? bytes : 1), 1);
  if (mirrored == nullptr) return false;
  const Rect whole{0, 0, image->width, image->height};
  // Source and destination share one format and pitch, and the 1 after the rectangle asks for
  // mirroring. The old block can be freed only after this call has read it.
  ConvertPixelBlock(mirrored, image->pitch, &image->format, image->pixels, image->pitch, &image->format, nullptr, 0,
                    nullptr, 0, 0, &whole, 1, 0, 0, 0, 0);
  std::free(image->pixels);
  image->pixels = mirrored;
  return true;
}

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

int RunImageLoaders(const StreamFunctionSet* set, GraphImage* image) {
  for (const ImageLoader* loader = UserImageLoaderTable; *loader != nullptr; ++loader) {
    // A loader that refused the data may have moved the stream, so each one starts from a rewound
    // position.
    set->seek(set->stream, 0, 0);
    if ((*loader)(set, image) == 0) return 0;
  }
  for (const ImageLoader* loader = ImageLoaderTable; *loader != nullptr; ++loader) {
    set->seek(set->stream, 0, 0);
    if ((*loader)(set, image) == 0) return 0;
  }
  return -1;
}

int LoadImageCore(const char* path, const void* data, int size, int fromMemory, int outputForm, int mirror,
                  GraphImage* image, gdi::BitmapInfo** info, void** pixels) {
  // The function set is copied, because its stream member is filled in for this call and the
  // shared set must stay unchanged.
  StreamFunctionSet set = fromMemory == 0 ? *GetFileStreamFuncs() : *GetMemStreamFuncs();
  if (set.read == nullptr || set.seek == nullptr || set.close == nullptr) return -1;
  void* file = nullptr;
  if (fromMemory == 0) {
    if (path == nullptr) return -1;
    file = FileAccessOpen(path, 0, 1);
    if (file == nullptr) return -1;
    set.stream = file;
  } else {
    set.stream = CreateMemoryStream(data, size);
    if (set.stream == nullptr) return -1;
  }

  FallbackResult result;
  if (RunImageLoaders(&set, &result.image) == 0) {
    result.isImage = true;
    set.close(set.stream);
    // The close above also ended the file, as the stream is the file handle. Clearing the pointer
    // keeps the close at the end from running a second time.
    file = nullptr;
  } else {
    bool found = false;
    if (fromMemory == 0) {
      // The file is still open here, since the fallback loaders read it through its handle. They
      // are tried only under the default file access.
      if (IsDefaultFileAccess()) found = RunUserFallbackLoaders(file, 0, false, outputForm, &result);
    } else {
      // The memory fallbacks get the raw block and not the stream, so the stream can be closed
      // before they run.
      set.close(set.stream);
      found = RunUserFallbackLoaders(data, size, true, outputForm, &result);
    }
    if (!found) {
      if (file != nullptr) FileAccessClose(file);
      return -1;
    }
  }

  bool ok = true;
  // Mirroring works on pictures only. A bitmap result that must be mirrored is therefore turned
  // into a picture here and back into a bitmap below, even when the caller wants a bitmap.
  if (!result.isImage && (mirror == 1 || outputForm == kImageOutputPicture)) {
    ok = BitmapToPicture(&result);
  }
  if (ok && mirror == 1 && !MirrorPicture(&result.image)) {
    FreeGraphImagePixels(&result.image);
    ok = false;
  }
  if (ok && outputForm == kImageOutputPicture) {
    *image = result.image;
  } else if (ok && result.isImage) {
    auto* header = new (std::nothrow) gdi::BitmapInfo();
    void* block = nullptr;
    // A failed header allocation is treated like a failed conversion, so the picture's pixels are
    // freed by the same path.
    const int converted = header != nullptr ? ConvertImageToBitmap(&result.image, header, &block, 0) : -1;
    if (converted == 0) {
      result.image.pixels = nullptr;  // handed out as the bitmap's pixels
    }
    // After result 0 the pointer is already null and the block lives on as the bitmap's pixels. In
    // the other cases the picture's own block is released.
    FreeGraphImagePixels(&result.image);
    if (converted == -1) {
      delete header;
      ok = false;
    } else {
      *info = header;
      *pixels = block;
    }
  } else if (ok) {
    *info = result.info;
    *pixels = result.pixels;
  }
  if (file != nullptr) FileAccessClose(file);
  return ok ? 0 : -1;
}

int ReadGraphImage(const char* path, const void* data, int size, int fromMemory, GraphImage* image, int mirror) {
  return LoadImageCore(path, data, size, fromMemory, kImageOutputPicture, mirror, image, nullptr, nullptr);
}

// For example "face.png" gives "face_a.png", while "a.b/face" gives "a.b/face_a", because the
// separator cancels the earlier dot.
std::string MakeAlphaPicturePath(const char* path) {
  const std::string whole(path);
  // Only a '.' after the last separator counts; a byte after a lead byte is
  // the second half of a double-byte character, never a separator.
  size_t dot = std::string::npos;
  for (size_t i = 0; i < whole.size(); ++i) {
    const char c = whole[i];
    // A lead byte at the very end has no second half and is handled as an ordinary character.
    if (IsShiftJisLeadByte(static_cast<unsigned char>(c)) && i + 1 < whole.size()) {
      ++i;
      continue;
    }
    if (IsPathSeparator(c)) {
      dot = std::string::npos;
    } else if (c == '.') {
      dot = i;
    }
  }
  if (dot == std::string::npos) return whole + "_a";
  return whole.substr(0, dot) + "_a" + whole.substr(dot);
}

int LoadImageWithAlpha(const char* path, const void* data, int size, int fromMemory, const void* alphaData,
                       int alphaSize, int alphaFromMemory, GraphImage* image, GraphImage* alphaImage, int mirror) {
  if (ReadGraphImage(path, data, size, fromMemory, image, mirror) == -1) return -1;
  // The picture is already loaded at this point, so an unusable alpha request yields 1 and not an
  // error.
  if ((alphaFromMemory != 0 && alphaFromMemory != 1) || alphaImage == nullptr) return 1;
  if (alphaFromMemory == 0) {
    if (path == nullptr) return 1;
    // The alpha path comes from path even when the picture itself was read from memory, so path
    // must be given for this case.
    const std::string alphaPath = MakeAlphaPicturePath(path);
    return ReadGraphImage(alphaPath.c_str(), nullptr, 0, 0, alphaImage, mirror) == 0 ? 0 : 1;
  }
  return ReadGraphImage(nullptr, alphaData, alphaSize, 1, alphaImage, mirror) == 0 ? 0 : 1;
}
