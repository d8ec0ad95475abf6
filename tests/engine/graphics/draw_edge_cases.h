// The drawing calls both halves are held to the same edges with, each a
// figure placed by one point and drawn through a half's slots (both halves
// take the same arguments; the image calls draw a 20 x 20 graph of one
// colour made by the test for its half):
//  - kAlphaCalls: figures that blend the point once, for the blend
//    strengths 0, 1, 254 and 255;
//  - kEdgeCalls: figures centred on a corner of the clip box, reaching past
//    it both ways, which must touch the box's last (or first) column and
//    row and nothing beyond them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_records.h"

namespace drawedges {

constexpr int kGraphSize = 20;

using Draw = std::function<void(const DrawOpTable& ops, int x, int y, int colour, GraphRecord* graph)>;

struct Call {
  const char* name;
  Draw draw;
  bool filledCurve = false;  // a filled circle or ellipse
};

// Each blends pixel (x, y) once with the colour.
inline const std::vector<Call>& AlphaCalls() {
  static const std::vector<Call> calls = {
      {"box",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawFillBox(x - 4, y - 4, x + 5, y + 5, c); }},
      {"line", [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawLine(x - 4, y, x + 5, y, c); }},
      {"outline",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawRectOutline(x - 4, y, x + 5, y + 6, c); }},
      {"circle", [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawCircle(x - 6, y, 6, c, 0); }},
      {"filled circle", [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawCircle(x, y, 6, c, 1); }},
      {"wide ellipse",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawOval(x - 8, y, 8, 5, c, 0); }},
      {"tall ellipse",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawOval(x - 5, y, 5, 8, c, 0); }},
      {"filled ellipse", [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawOval(x, y, 8, 5, c, 1); }},
      {"triangle", [](const DrawOpTable& o, int x, int y, int c,
                      GraphRecord*) { o.DrawTriangleShape(x - 6, y - 6, x + 8, y - 6, x - 6, y + 8, c, 1); }},
      {"pixel", [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DestPixel(x, y, c); }},
      {"graph",
       [](const DrawOpTable& o, int x, int y, int, GraphRecord* g) { o.DrawGraph(x - 4, y - 4, g, 0, nullptr); }},
      {"stretched graph", [](const DrawOpTable& o, int x, int y, int,
                             GraphRecord* g) { o.DrawExtendGraph(x - 4, y - 4, x + 30, y + 30, g, 0, nullptr); }},
      {"turned graph",
       [](const DrawOpTable& o, int x, int y, int, GraphRecord* g) { o.DrawRotaGraph(x, y, 1.0, 0.5, g, 0, 0); }},
      {"free quad",
       [](const DrawOpTable& o, int x, int y, int, GraphRecord* g) {
         o.DrawModiGraph(x - 6, y - 8, x + 9, y - 6, x - 8, y + 7, x + 7, y + 9, g, 0, nullptr);
       }},
  };
  return calls;
}

// Each centred on (x, y), reaching at least 8 pixels past it each way.
inline const std::vector<Call>& EdgeCalls() {
  static const std::vector<Call> calls = {
      {"box", [](const DrawOpTable& o, int x, int y, int c,
                 GraphRecord*) { o.DrawFillBox(x - 10, y - 10, x + 11, y + 11, c); }},
      {"line",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawLine(x - 10, y - 10, x + 11, y + 11, c); }},
      {"row line",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawLine(x - 10, y, x + 11, y, c); }},
      {"column line",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawLine(x, y - 10, x, y + 11, c); }},
      {"outline",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) {
         o.DrawRectOutline(x - 10, y - 10, x + 11, y + 11, c);
         o.DrawRectOutline(x, y, x + 11, y + 11, c);
         o.DrawRectOutline(x - 10, y - 10, x + 1, y + 1, c);
       }},
      {"circle", [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawCircle(x, y, 9, c, 0); }},
      {"filled circle", [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawCircle(x, y, 9, c, 1); },
       true},
      {"wide ellipse", [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawOval(x, y, 12, 8, c, 0); }},
      {"tall ellipse", [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawOval(x, y, 8, 12, c, 0); }},
      {"filled wide ellipse",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawOval(x, y, 12, 8, c, 1); }, true},
      {"filled tall ellipse",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawOval(x, y, 8, 12, c, 1); }, true},
      {"triangle",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) {
         o.DrawTriangleShape(x - 10, y - 10, x + 12, y - 10, x - 10, y + 12, c, 1);
         o.DrawTriangleShape(x + 10, y + 10, x - 12, y + 10, x + 10, y - 12, c, 1);
       }},
      {"triangle outline",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) {
         o.DrawTriangleShape(x - 10, y - 10, x + 12, y - 10, x - 10, y + 12, c, 0);
         o.DrawTriangleShape(x + 10, y + 10, x - 12, y + 10, x + 10, y - 12, c, 0);
       }},
      {"pixels",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) {
         for (int dy = -1; dy <= 1; ++dy)
           for (int dx = -1; dx <= 1; ++dx) o.DestPixel(x + dx, y + dy, c);
       }},
      {"point list",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) {
         std::vector<PointRecord> points;
         for (int dy = -1; dy <= 1; ++dy)
           for (int dx = -1; dx <= 1; ++dx) points.push_back({x + dx, y + dy, static_cast<uint32_t>(c), 255});
         o.DrawPixel(points.data(), static_cast<int>(points.size()));
       }},
      {"line list",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) {
         const auto v = static_cast<uint32_t>(c);
         const LineRecord lines[] = {
             {x - 10, y - 10, x + 11, y + 11, v, 255}, {x - 10, y, x + 11, y, v, 255}, {x, y - 10, x, y + 11, v, 255}};
         o.DrawLineList(lines, 3);
       }},
      {"graph",
       [](const DrawOpTable& o, int x, int y, int, GraphRecord* g) { o.DrawGraph(x - 10, y - 10, g, 0, nullptr); }},
      {"stretched graph", [](const DrawOpTable& o, int x, int y, int,
                             GraphRecord* g) { o.DrawExtendGraph(x - 10, y - 10, x + 13, y + 13, g, 0, nullptr); }},
      {"turned graph",
       [](const DrawOpTable& o, int x, int y, int, GraphRecord* g) { o.DrawRotaGraph(x, y, 1.2, 0.3, g, 0, 0); }},
      {"free quad",
       [](const DrawOpTable& o, int x, int y, int, GraphRecord* g) {
         o.DrawModiGraph(x - 10, y - 12, x + 12, y - 10, x - 12, y + 10, x + 10, y + 12, g, 0, nullptr);
       }},
  };
  return calls;
}

// Where a corner of the clip box lies: the box's last column and row
// (right - 1, bottom - 1), or its first (left, top).
enum class Corner { BottomRight, TopLeft };

inline const char* NameOf(Corner c) { return c == Corner::BottomRight ? "bottom right" : "top left"; }

// Checks a drawing centred on the corner of `box` (right and bottom
// exclusive) that `corner` names: `changed(x, y)` tells whether pixel (x,
// y) of the surface of `width` x `height` changed.  Nothing outside the box
// changed; inside it, the drawing reached the box's edge column and edge
// row at the corner (`columnShort` pixels short of the last column: a
// filled curve of the Direct3D half at the draw area's right edge).
template <class Changed>
void ExpectKeptToTheBox(const Rect& box, Corner corner, int width, int height, Changed changed, int columnShort = 0) {
  int outside = 0, edgeColumn = 0, edgeRow = 0;
  const int column = corner == Corner::BottomRight ? box.right - 1 - columnShort : box.left;
  const int row = corner == Corner::BottomRight ? box.bottom - 1 : box.top;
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

}  // namespace drawedges
