// PNG pictures through libpng, read through the engine's stream; library
// errors jump back and answer -1, and the library's messages go to the log.
// Pictures come out as 8-bit grey, 24-bit blue-green-red, or 32-bit with
// alpha (grey with alpha becomes colour).
// Nothing with a destructor lives across the jump, and what is set after
// the jump point is volatile.
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/loaders/image_loaders.h"
#include "engine/graphics/loaders/loader_stream.h"
#include "engine/base/app_log.h"

namespace {

constexpr int kSignatureSize = 8;

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  WriteAppLogFormat("PNG の読み込みに失敗しました：%s\n", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp message) {
  WriteAppLogFormat("PNG の読み込みで問題がありました：%s\n", message);
}

// The stream is read ahead in blocks: the library asks for every chunk's
// header, data and check value apart, and a read of a file stream is a call
// to the system.
constexpr size_t kReadAhead = 32768;

struct PngReadState {
  const StreamFunctionSet* stream;
  int64_t unread;  // bytes of the stream not yet read into the buffer
  size_t at;       // the next byte of the buffer to deliver
  size_t filled;
  png_byte buffer[kReadAhead];
};

void PngReadCallback(png_structp png, png_bytep destination, png_size_t length) {
  auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
  while (length > 0) {
    if (state->at == state->filled) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(kReadAhead, state->unread));
      if (want == 0 || !ReadExact(state->stream, state->buffer, want)) png_error(png, "Read Error");
      state->unread -= static_cast<int64_t>(want);
      state->at = 0;
      state->filled = want;
    }
    const size_t part = std::min(length, state->filled - state->at);
    std::memcpy(destination, state->buffer + state->at, part);
    state->at += part;
    destination += part;
    length -= part;
  }
}

void SetPngStreamReader(png_structp png, PngReadState* state, const StreamFunctionSet* set) {
  state->stream = set;
  state->unread = std::max<int64_t>(StreamBytesLeft(set), 0);
  state->at = 0;
  state->filled = 0;
  png_set_read_fn(png, state, PngReadCallback);
}

}  // namespace

int LoadPngImage(const StreamFunctionSet* set, GraphImage* image) {
  // Other files are refused before the library sees them.
  png_byte signature[kSignatureSize];
  if (!ReadExact(set, signature, sizeof signature) || png_sig_cmp(signature, 0, sizeof signature) != 0) {
    return -1;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return -1;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return -1;
  }
  PngReadState state;
  png_bytep volatile pixels = nullptr;
  png_bytepp volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    std::free(pixels);
    return -1;
  }
  SetPngStreamReader(png, &state, set);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_sig_bytes(png, kSignatureSize);
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  if (!IsPictureSizeAllowed(width, height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return -1;
  }

  png_set_strip_16(png);
  png_set_packing(png);
  png_set_packswap(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  const bool grey = (colorType & PNG_COLOR_MASK_COLOR) == 0;
  if (grey && bitDepth <= 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (transparency) png_set_tRNS_to_alpha(png);
  // Grey with alpha has no layout of its own here: it becomes colour.
  if (grey && (transparency || (colorType & PNG_COLOR_MASK_ALPHA) != 0)) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const png_size_t rowBytes = png_get_rowbytes(png, info);
  const int channels = png_get_channels(png, info);
  if (rowBytes == 0 || (channels != 1 && channels != 3 && channels != 4) ||
      static_cast<uint64_t>(rowBytes) * height > INT32_MAX) {
    png_destroy_read_struct(&png, &info, nullptr);
    return -1;
  }
  pixels = static_cast<png_bytep>(AllocatePixels(static_cast<int64_t>(rowBytes) * height));
  rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * height));
  if (pixels == nullptr || rows == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    std::free(pixels);
    return -1;
  }
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + rowBytes * y;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  std::free(rows);
  rows = nullptr;

  *image = GraphImage{};
  if (channels == 1) {
    SetPixelFormat8(&image->format);
  } else if (channels == 4) {
    BuildPixelFormatFromMasks(&image->format, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  } else {
    SetPixelFormat24(&image->format);
  }
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->pitch = static_cast<int>(rowBytes);
  image->pixels = pixels;
  png_destroy_read_struct(&png, &info, nullptr);
  return 0;
}
