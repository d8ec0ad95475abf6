// How the shape walkers hand their pixels to the kernel of a locked software
// frame: single points gathered in order into small batches (each point
// tested against the clip box by itself), the cut lines (their steps inside
// the clip box found once, their pixels addressed step by step), and spans
// of the filled figures
// on rows that are written at most once per call.  Coordinates are 64-bit so
// that a walker may step far outside the draw area without overflow; only
// what lies inside the clip box is ever addressed.
#pragma once

#include <cstdint>

#include "engine/graphics/software/line_walker.h"
#include "engine/graphics/software/software_frame.h"

class PointBatch {
 public:
  explicit PointBatch(const SoftwareFrame& frame) : frame_(frame) {}
  ~PointBatch() { Flush(); }
  PointBatch(const PointBatch&) = delete;
  PointBatch& operator=(const PointBatch&) = delete;

  void Add(int64_t x, int64_t y) {
    const Rect& c = frame_.clip;
    if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return;
    dest_[count_] = frame_.Dest(static_cast<int>(x), static_cast<int>(y));
    read_[count_] = frame_.Read(static_cast<int>(x), static_cast<int>(y));
    if (++count_ == kSize) Flush();
  }

  void Flush() {
    DrawFlatPoints(frame_.blend, dest_, read_, count_);
    count_ = 0;
  }

 private:
  static constexpr int kSize = 64;
  const SoftwareFrame& frame_;
  int count_ = 0;
  uint8_t* dest_[kSize];
  const uint8_t* read_[kSize];
};

// Draws the pixels of a cut line that lie inside the clip box, in the walk's
// order, each read and written in place: for a frame locked without the
// blend-read copy (a line writes each pixel once).
void DrawLineInClip(const SoftwareFrame& frame, const LineWalk& walk);

// The rows of a filled figure: a span reaches a row only when no span was
// taken there before in the same call, so every pixel of the figure is
// blended once.  The spans are kept per row and drawn by Draw, top row
// first, so that the kernel walks the figure in memory order.
class FilledRows {
 public:
  // Allocates the table of the clip box's rows (a failed allocation ends
  // the program naming the frame's operation).
  explicit FilledRows(const SoftwareFrame& frame);
  ~FilledRows();
  FilledRows(const FilledRows&) = delete;
  FilledRows& operator=(const FilledRows&) = delete;

  // Columns x1..x2 (both included) of row y, cut to the clip box; skipped
  // when nothing of it is inside or the row was taken already.  kInside:
  // the caller knows the span to lie inside the clip box (see Hold), so it
  // is neither tested nor cut.
  template <bool kInside = false>
  void Span(int64_t y, int64_t x1, int64_t x2) {
    if constexpr (!kInside) {
      if (x2 < left_ || x1 >= right_ || y < top_ || y >= bottom_) return;
    }
    FlatRowSpan& row = rows_[y - top_];
    if (row.count != 0) return;
    if constexpr (kInside) {
      row = {static_cast<int32_t>(x1 - left_), static_cast<int32_t>(x2 - x1 + 1)};
    } else {
      const int64_t from = x1 < left_ ? left_ : x1;
      const int64_t to = x2 >= right_ ? right_ - 1 : x2;
      row = {static_cast<int32_t>(from - left_), to < from ? -1 : static_cast<int32_t>(to - from + 1)};
    }
  }

  // Whether the clip box holds columns x1..x2 of rows y1..y2 (all included).
  bool Hold(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const {
    return x1 >= left_ && x2 < right_ && y1 >= top_ && y2 < bottom_;
  }

  // Draws the rows taken, top to bottom.
  void Draw();

 private:
  const SoftwareFrame& frame_;
  // Per row of the clip box, its span's first column from the clip box's
  // left and its pixel count; a count of 0: no span yet, -1: an empty one.
  FlatRowSpan* rows_;
  // The clip box (right and bottom exclusive), kept in 64 bits: no store to
  // the table can change it, so it stays in registers through a walk.
  int64_t left_, top_, right_, bottom_;
};
