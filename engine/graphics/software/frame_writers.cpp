// The lines and the rows of the filled figures.
#include "engine/graphics/software/frame_writers.h"

#include <cstdlib>

FilledRows::FilledRows(const SoftwareFrame& frame)
    : frame_(frame),
      left_(frame.clip.left),
      top_(frame.clip.top),
      right_(frame.clip.right),
      bottom_(frame.clip.bottom) {
  rows_ = reinterpret_cast<FlatRowSpan*>(
      AllocateFrameTable(frame, bottom_ > top_ ? static_cast<size_t>(bottom_ - top_) * sizeof(FlatRowSpan) : 0));
}

FilledRows::~FilledRows() { std::free(rows_); }

void FilledRows::Draw() {
  // The block from the first row taken to the last; the kernel passes over
  // the rows between them that were not.
  const int rows = bottom_ > top_ ? static_cast<int>(bottom_ - top_) : 0;
  int first = 0, last = rows - 1;
  while (first < rows && rows_[first].count == 0) ++first;
  while (last > first && rows_[last].count == 0) --last;
  if (first == rows) return;
  const int top = static_cast<int>(top_) + first;
  DrawFlatRows(frame_.blend, rows_ + first, last - first + 1, frame_.Dest(static_cast<int>(left_), top),
               frame_.destPitch, frame_.Read(static_cast<int>(left_), top), frame_.ReadPitch());
}

void DrawLineInClip(const SoftwareFrame& frame, const LineWalk& walk) {
  namespace linesteps = platform::linesteps;
  // A walk whose first and last pixels lie in the clip box lies in it
  // whole (the last is minor - 1 minor steps along, or none): it needs no
  // search for its steps inside.
  const Rect& c = frame.clip;
  const int64_t lastMajor = walk.major - 1, lastMinor = walk.minor > 0 ? walk.minor - 1 : 0;
  const int64_t lastX = walk.x + int64_t{walk.stepX} * (walk.xMajor ? lastMajor : lastMinor);
  const int64_t lastY = walk.y + int64_t{walk.stepY} * (walk.xMajor ? lastMinor : lastMajor);
  const bool held = walk.major > 0 && walk.x >= c.left && walk.x < c.right && walk.y >= c.top && walk.y < c.bottom &&
                    lastX >= c.left && lastX < c.right && lastY >= c.top && lastY < c.bottom;
  const linesteps::Steps s = held ? WalkSteps(walk) : WalkStepsInside(walk, frame.clip);
  if (s.first >= s.end) return;
  const linesteps::Position start = linesteps::at(s, s.first);
  const int x = static_cast<int>(s.xMajor ? start.a : start.b), y = static_cast<int>(s.xMajor ? start.b : start.a);
  const int64_t count = s.end - s.first;
  if (s.xMajor && s.minor == 0) {
    // A row: the span loop, from its left end (each pixel is written once,
    // so the order does not show).
    const int left = s.sa > 0 ? x : static_cast<int>(x - count + 1);
    uint8_t* dest = frame.Dest(left, y);
    DrawFlatSpan(frame.blend, dest, dest, static_cast<int>(count));
    return;
  }
  const ptrdiff_t across = frame.bytesPerPixel, down = frame.destPitch;
  const ptrdiff_t major = s.sa * (s.xMajor ? across : down), minor = s.sb * (s.xMajor ? down : across);
  DrawFlatLine(frame.blend, frame.Dest(x, y),
               {.count = count,
                .straight = major,
                .diagonal = major + minor,
                .minor = s.minor,
                .major = s.major,
                .remainder = start.remainder});
}
