// A PNG read through the engine's stream a band of rows at a time, so that a
// caller can convert rows as they come instead of holding the whole picture.
// Rows come out as 8-bit grey, 24-bit blue-green-red, or 32-bit with alpha
// (grey with alpha becomes colour).  Library errors answer false, and the
// library's messages go to the log; after a false the reader is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/base/stream.h"
#include "engine/graphics/pixel_format.h"

class PngRows {
 public:
  PngRows();
  ~PngRows();
  PngRows(const PngRows&) = delete;
  PngRows& operator=(const PngRows&) = delete;

  // Reads the signature and the header from the stream's position and sets
  // the rows' layout; false for a stream that is no PNG, a broken one, or a
  // picture larger than the picture limits.
  bool Open(const StreamFunctionSet* set);

  int width() const { return width_; }
  int height() const { return height_; }
  // Bytes of one row as it comes out.
  size_t rowBytes() const { return rowBytes_; }
  const PixelFormat& format() const { return format_; }
  // An interlaced picture is read only whole.
  bool interlaced() const { return interlaced_; }

  // Decodes the next `count` rows of a picture that is not interlaced into
  // `rows`, each `pitch` bytes after the one before.
  bool ReadRows(uint8_t* rows, size_t pitch, int count);
  // Decodes the whole picture into `rows`, `pitch` bytes apart.
  bool ReadAll(uint8_t* rows, size_t pitch);
  // Reads what follows the last row to the end of the picture.
  bool Finish();

 private:
  struct Library;
  // Lets the library go; answers false.
  bool Fail();

  std::unique_ptr<Library> library_;
  int width_ = 0;
  int height_ = 0;
  size_t rowBytes_ = 0;
  PixelFormat format_{};
  bool interlaced_ = false;
  int rowsRead_ = 0;
};
