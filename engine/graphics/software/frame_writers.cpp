// The rows of the filled figures.
#include "engine/graphics/software/frame_writers.h"

#include <cstdlib>

FilledRows::FilledRows(const SoftwareFrame& frame) : frame_(frame) {
  int rows = frame.clip.bottom - frame.clip.top;
  rows_ = reinterpret_cast<FlatRowSpan*>(
      AllocateFrameTable(frame, rows > 0 ? static_cast<size_t>(rows) * sizeof(FlatRowSpan) : 0));
  first_ = rows;
  last_ = -1;
}

FilledRows::~FilledRows() { std::free(rows_); }

void FilledRows::Draw() {
  if (first_ > last_) return;
  const Rect& c = frame_.clip;
  const int top = c.top + first_;
  const ptrdiff_t readPitch = frame_.copied ? frame_.workPitch : frame_.destPitch;
  DrawFlatRows(frame_.blend, rows_ + first_, last_ - first_ + 1, frame_.Dest(c.left, top), frame_.destPitch,
               frame_.Read(c.left, top), readPitch);
  first_ = 0;
  last_ = -1;
}
