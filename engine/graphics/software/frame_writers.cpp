// The row-done bytes of the filled figures.
#include "engine/graphics/software/frame_writers.h"

#include <cstdlib>

FilledRows::FilledRows(const SoftwareFrame& frame) : frame_(frame) {
  int rows = frame.clip.bottom - frame.clip.top;
  done_ = AllocateFrameTable(frame, rows > 0 ? static_cast<size_t>(rows) : 0);
}

FilledRows::~FilledRows() { std::free(done_); }
