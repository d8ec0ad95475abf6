// PNG pictures through libpng, read through the engine's stream, whole or a
// band of rows at a time.  Library errors jump back to the reader's call,
// which answers false; the library's messages go to the log.  Nothing with a
// destructor lives in a frame that the jump leaves.
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/base/app_log.h"
#include "engine/graphics/loaders/image_loaders.h"
#include "engine/graphics/loaders/loader_stream.h"
#include "engine/graphics/loaders/png_rows.h"

// The stream is read ahead in blocks: the library asks for every chunk's
// header, data and check value apart, and a read of a file stream is a call
// to the system.  (PngRows::Library holds the state, so its type is not
// internal to this file.)
constexpr size_t kReadAhead = 32768;

struct PngReadState {
  const StreamFunctionSet* stream;
  int64_t unread;  // bytes of the stream not yet read into the buffer
  size_t at;       // the next byte of the buffer to deliver
  size_t filled;
  png_byte buffer[kReadAhead];
};

namespace {

constexpr int kSignatureSize = 8;

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  WriteAppLogFormat("PNG の読み込みに失敗しました：%s\n", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp message) {
  WriteAppLogFormat("PNG の読み込みで問題がありました：%s\n", message);
}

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

}  // namespace

struct PngRows::Library {
  ~Library() {
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    std::free(rowPointers);
  }
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytepp rowPointers = nullptr;
  PngReadState state;
};

PngRows::PngRows() = default;
PngRows::~PngRows() = default;

bool PngRows::Fail() {
  library_.reset();
  return false;
}

bool PngRows::Open(const StreamFunctionSet* set) {
  library_.reset();
  // Other files are refused before the library sees them.
  png_byte signature[kSignatureSize];
  if (!ReadExact(set, signature, sizeof signature) || png_sig_cmp(signature, 0, sizeof signature) != 0) {
    return false;
  }
  library_.reset(new (std::nothrow) Library());
  if (library_ == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  library_->png = png;
  if (png == nullptr) return Fail();
  png_infop info = png_create_info_struct(png);
  library_->info = info;
  if (info == nullptr) return Fail();
  if (setjmp(png_jmpbuf(png)) != 0) return Fail();

  PngReadState& state = library_->state;
  state.stream = set;
  state.unread = std::max<int64_t>(StreamBytesLeft(set), 0);
  state.at = 0;
  state.filled = 0;
  png_set_read_fn(png, &state, PngReadCallback);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_sig_bytes(png, kSignatureSize);
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  if (!IsPictureSizeAllowed(width, height)) return Fail();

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
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const png_size_t rowBytes = png_get_rowbytes(png, info);
  const int channels = png_get_channels(png, info);
  if (rowBytes == 0 || (channels != 1 && channels != 3 && channels != 4) ||
      static_cast<uint64_t>(rowBytes) * height > INT32_MAX) {
    return Fail();
  }
  format_ = PixelFormat{};
  if (channels == 1) {
    SetPixelFormat8(&format_);
  } else if (channels == 4) {
    BuildPixelFormatFromMasks(&format_, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  } else {
    SetPixelFormat24(&format_);
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  rowBytes_ = rowBytes;
  interlaced_ = passes > 1;
  rowsRead_ = 0;
  return true;
}

bool PngRows::ReadRows(uint8_t* rows, size_t pitch, int count) {
  if (library_ == nullptr || interlaced_ || count < 0 || count > height_ - rowsRead_) return false;
  png_structp png = library_->png;
  if (setjmp(png_jmpbuf(png)) != 0) return Fail();
  for (int y = 0; y < count; ++y) png_read_row(png, rows + pitch * static_cast<size_t>(y), nullptr);
  rowsRead_ += count;
  return true;
}

bool PngRows::ReadAll(uint8_t* rows, size_t pitch) {
  if (library_ == nullptr || rowsRead_ != 0) return false;
  Library& library = *library_;
  library.rowPointers = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(height_)));
  if (library.rowPointers == nullptr) return Fail();
  for (int y = 0; y < height_; ++y) library.rowPointers[y] = rows + pitch * static_cast<size_t>(y);
  if (setjmp(png_jmpbuf(library.png)) != 0) return Fail();
  png_read_image(library.png, library.rowPointers);
  rowsRead_ = height_;
  return true;
}

bool PngRows::Finish() {
  if (library_ == nullptr || rowsRead_ != height_) return false;
  if (setjmp(png_jmpbuf(library_->png)) != 0) return Fail();
  png_read_end(library_->png, nullptr);
  return true;
}

int LoadPngImage(const StreamFunctionSet* set, GraphImage* image) {
  PngRows png;
  if (!png.Open(set)) return -1;
  auto* pixels = static_cast<uint8_t*>(AllocatePixels(static_cast<int64_t>(png.rowBytes()) * png.height()));
  if (pixels == nullptr) return -1;
  if (!png.ReadAll(pixels, png.rowBytes()) || !png.Finish()) {
    std::free(pixels);
    return -1;
  }
  *image = GraphImage{};
  image->format = png.format();
  image->width = png.width();
  image->height = png.height();
  image->pitch = static_cast<int>(png.rowBytes());
  image->pixels = pixels;
  return 0;
}
