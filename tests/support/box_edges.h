// Whether a drawing kept to a clip box: a figure centred on a corner of
// the box, reaching past it both ways, must touch the box's edge column
// and edge row at that corner and change nothing outside the box.
#pragma once

#include <gtest/gtest.h>

#include "platform/geometry.h"

namespace testsupport {

// Where a corner of the clip box lies: the box's last column and row
// (right - 1, bottom - 1), or its first (left, top).
enum class Corner { BottomRight, TopLeft };

inline const char* NameOf(Corner c) { return c == Corner::BottomRight ? "bottom right" : "top left"; }

// The pixel at the corner of `box` (right and bottom exclusive).
inline int CornerX(const platform::Rect& box, Corner c) { return c == Corner::BottomRight ? box.right - 1 : box.left; }
inline int CornerY(const platform::Rect& box, Corner c) { return c == Corner::BottomRight ? box.bottom - 1 : box.top; }

// Checks a drawing centred on the corner of `box` that `corner` names:
// `changed(x, y)` tells whether pixel (x, y) of the surface of `width` x
// `height` changed.  Nothing outside the box changed; inside it, the
// drawing reached the box's edge column and edge row (`columnShort` pixels
// short of the last column, for a drawing whose rows stop short of it).
template <class Changed>
void ExpectKeptToTheBox(const platform::Rect& box, Corner corner, int width, int height, Changed changed,
                        int columnShort = 0) {
  int outside = 0, edgeColumn = 0, edgeRow = 0;
  const int column = CornerX(box, corner) - (corner == Corner::BottomRight ? columnShort : 0);
  const int row = CornerY(box, corner);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!changed(x, y)) continue;
      if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) {
        if (outside++ == 0) ADD_FAILURE() << "changed outside the box at " << x << "," << y;
        continue;
      }
      edgeColumn += x == column;
      edgeRow += y == row;
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(edgeColumn, 0) << "nothing in column " << column;
  EXPECT_GT(edgeRow, 0) << "nothing in row " << row;
}

}  // namespace testsupport
