// JPEG pictures through libjpeg, read through the engine's stream with a
// source manager of our own; library errors jump back and answer -1, and
// the library's messages go to the log.  What decoding may cost is bounded:
// the picture's pixels, the library's memory and the scans of a
// progressive picture.  Nothing with a destructor lives across the jump,
// and what is set after the jump point is volatile.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "engine/graphics/loaders/image_loaders.h"
#include "engine/graphics/loaders/loader_stream.h"
#include "engine/base/app_log.h"

namespace {

constexpr int kJpegBufferSize = 4096;
// The library's own memory: the whole-picture coefficients of a progressive
// picture at the pixel limit (two bytes for each of three full-size
// components) and its working rows.
constexpr long kJpegMemoryLimit = 6 * kMaxPicturePixels + (long{64} << 20);
// Encoders write ten or so scans; every scan walks the whole picture.
constexpr int kMaxJpegScans = 100;

struct JpegStreamSource {
  jpeg_source_mgr pub;
  JOCTET* buffer;
  boolean startOfFile;
  const StreamFunctionSet* stream;
  int64_t dataEnd;  // stream position of the end of the data
};

struct JpegErrorRecord {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void JpegInitSource(j_decompress_ptr cinfo) { reinterpret_cast<JpegStreamSource*>(cinfo->src)->startOfFile = TRUE; }

boolean JpegFillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
  int64_t n = src->dataEnd - StreamTell(src->stream);
  if (n > kJpegBufferSize) n = kJpegBufferSize;
  if (n > 0) {
    // A short read hands on what arrived; nothing at all counts as the end.
    n = static_cast<int64_t>(src->stream->read(src->buffer, 1, static_cast<size_t>(n), src->stream->stream));
  }
  if (n <= 0) {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = static_cast<size_t>(n);
  src->startOfFile = FALSE;
  return TRUE;
}

void JpegSkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    JpegFillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

void EmptyFunction(j_decompress_ptr) {}

void SetJpegStreamSource(j_decompress_ptr cinfo, const StreamFunctionSet* set) {
  if (cinfo->src == nullptr) {
    auto* src = static_cast<JpegStreamSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegStreamSource)));
    src->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kJpegBufferSize));
    cinfo->src = &src->pub;
  }
  auto* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
  src->pub.init_source = JpegInitSource;
  src->pub.fill_input_buffer = JpegFillInputBuffer;
  src->pub.skip_input_data = JpegSkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = EmptyFunction;
  src->stream = set;
  src->dataEnd = StreamSize(set);
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
}

void JpegErrorExit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  longjmp(reinterpret_cast<JpegErrorRecord*>(cinfo->err)->jump, 1);
}

void JpegLogMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  WriteAppLogFormat("JPEG の読み込みで問題がありました：%s\n", text);
}

// Called before every row of data is taken in: ends a picture that has
// more scans than any encoder writes.
void JpegLimitScans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kMaxJpegScans) return;
  WriteAppLogFormat("JPEG のスキャン数が %d を超えています\n", kMaxJpegScans);
  longjmp(reinterpret_cast<JpegErrorRecord*>(cinfo->err)->jump, 1);
}

// Every JPEG starts with the start-of-image marker; other files are
// refused before the library sees them.
bool StartsLikeJpeg(const StreamFunctionSet* set) {
  uint8_t marker[2];
  const bool jpeg = ReadExact(set, marker, sizeof marker) && marker[0] == 0xFF && marker[1] == 0xD8;
  return SeekTo(set, 0) && jpeg;
}

}  // namespace

int LoadJpegImage(const StreamFunctionSet* set, GraphImage* image) {
  if (!StartsLikeJpeg(set)) return -1;
  jpeg_decompress_struct cinfo;
  JpegErrorRecord error;
  jpeg_progress_mgr progress{};
  uint8_t* volatile pixels = nullptr;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = JpegErrorExit;
  error.pub.output_message = JpegLogMessage;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    std::free(pixels);
    return -1;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kJpegMemoryLimit;
  progress.progress_monitor = JpegLimitScans;
  cinfo.progress = &progress;
  SetJpegStreamSource(&cinfo, set);
  jpeg_read_header(&cinfo, TRUE);
  // Grey or colour pictures only, of the sizes every loader keeps to.
  if ((cinfo.out_color_space != JCS_GRAYSCALE && cinfo.out_color_space != JCS_RGB) ||
      !IsPictureSizeAllowed(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return -1;
  }
#if defined(JCS_EXTENSIONS)
  // The library writes colour rows in the picture's byte order itself.
  const bool bgr = cinfo.out_color_space == JCS_RGB;
  if (bgr) cinfo.out_color_space = JCS_EXT_BGR;
#else
  const bool bgr = false;
#endif
  jpeg_start_decompress(&cinfo);
  const int components = cinfo.output_components;
  if (components != 1 && components != 3) {
    jpeg_destroy_decompress(&cinfo);
    return -1;
  }
  const size_t row = static_cast<size_t>(cinfo.output_width) * static_cast<size_t>(components);
  JSAMPARRAY line =
      (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, static_cast<JDIMENSION>(row), 1);
  pixels = static_cast<uint8_t*>(AllocatePixels(static_cast<int64_t>(row) * cinfo.output_height));
  if (pixels == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return -1;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* out = pixels + row * cinfo.output_scanline;
    JSAMPROW target = components == 1 || bgr ? out : line[0];
    if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) {
      jpeg_destroy_decompress(&cinfo);
      std::free(pixels);
      return -1;
    }
    if (target == out) continue;
    const JSAMPLE* in = line[0];
    for (size_t i = 0; i < row; i += 3) {
      out[i] = in[i + 2];
      out[i + 1] = in[i + 1];
      out[i + 2] = in[i];
    }
  }
  jpeg_finish_decompress(&cinfo);

  *image = GraphImage{};
  if (components == 1) {
    SetPixelFormat8(&image->format);
  } else {
    SetPixelFormat24(&image->format);
  }
  image->width = static_cast<int>(cinfo.output_width);
  image->height = static_cast<int>(cinfo.output_height);
  image->pitch = static_cast<int>(row);
  image->pixels = pixels;
  jpeg_destroy_decompress(&cinfo);
  return 0;
}
