// The drawing calls both halves are held to the same edges with, each a
// figure placed by one point and drawn through a half's slots (both halves
// take the same arguments; the image calls draw a 20 x 20 graph of one
// colour made by the test for its half):
//  - AlphaCalls: figures that blend the point once, for every blend mode
//    at the strengths kStrengths (and the image calls for the alpha planes
//    0, 1, 254 and 255);
//  - EdgeCalls: figures centred on a corner of the clip box, reaching past
//    it both ways, for testsupport::ExpectKeptToTheBox;
//  - ClippedCalls: the same for the image calls given their own clip box.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_records.h"
#include "engine/graphics/draw_state.h"
#include "support/box_edges.h"

namespace drawedges {

constexpr int kGraphSize = 20;

// The blend modes that draw, and the strengths that tell each mode's terms
// apart: 0 and 255 (the ends), 1, 2 and 14 (below the sixteen-level gate, 1
// too weak to add a term), 15 (the gate's first level), 128 and 254.
inline constexpr int kBlendModes[] = {BlendNone, BlendAlpha, BlendAdd, BlendSub, BlendMul};
inline constexpr int kStrengths[] = {0, 1, 2, 14, 15, 128, 254, 255};

using Draw = std::function<void(const DrawOpTable& ops, int x, int y, int colour, GraphRecord* graph)>;

struct Call {
  const char* name;
  Draw draw;
  bool filledCurve = false;  // a filled circle or ellipse
  bool image = false;        // draws the graph
};

inline Call ImageCall(const char* name, Draw draw) { return Call{name, std::move(draw), false, true}; }
inline Call FilledCurveCall(const char* name, Draw draw) { return Call{name, std::move(draw), true, false}; }

// Each blends pixel (x, y) once with the colour (the image calls with a
// texel of the graph away from the diagonal a free quad's triangles share).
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
      ImageCall("graph", [](const DrawOpTable& o, int x, int y, int,
                            GraphRecord* g) { o.DrawGraph(x - 4, y - 4, g, 0, nullptr); }),
      ImageCall("stretched graph",
                [](const DrawOpTable& o, int x, int y, int, GraphRecord* g) {
                  o.DrawExtendGraph(x - 4, y - 4, x + 30, y + 30, g, 0, nullptr);
                }),
      ImageCall("turned graph", [](const DrawOpTable& o, int x, int y, int,
                                   GraphRecord* g) { o.DrawRotaGraph(x, y, 1.0, 0.5, g, 0, 0); }),
      ImageCall("free quad",
                [](const DrawOpTable& o, int x, int y, int, GraphRecord* g) {
                  o.DrawModiGraph(x - 4, y - 4, x + 16, y - 5, x - 5, y + 16, x + 15, y + 15, g, 0, nullptr);
                }),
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
      // Lines whose last or first pixel lies just past the corner.
      {"short lines",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) {
         o.DrawLine(x, y - 3, x, y + 2, c);
         o.DrawLine(x - 3, y, x + 2, y, c);
         o.DrawLine(x, y - 1, x, y + 4, c);
         o.DrawLine(x - 1, y, x + 4, y, c);
       }},
      {"outline",
       [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) {
         o.DrawRectOutline(x - 10, y - 10, x + 11, y + 11, c);
         o.DrawRectOutline(x, y, x + 11, y + 11, c);
         o.DrawRectOutline(x - 10, y - 10, x + 1, y + 1, c);
       }},
      {"circle", [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawCircle(x, y, 9, c, 0); }},
      FilledCurveCall("filled circle",
                      [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawCircle(x, y, 9, c, 1); }),
      {"wide ellipse", [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawOval(x, y, 12, 8, c, 0); }},
      {"tall ellipse", [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawOval(x, y, 8, 12, c, 0); }},
      FilledCurveCall("filled wide ellipse",
                      [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawOval(x, y, 12, 8, c, 1); }),
      FilledCurveCall("filled tall ellipse",
                      [](const DrawOpTable& o, int x, int y, int c, GraphRecord*) { o.DrawOval(x, y, 8, 12, c, 1); }),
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
       [](const DrawOpTable& o, int x, int y, int,
          GraphRecord*
              g) { o.DrawModiGraph(x - 10, y - 12, x + 12, y - 10, x - 12, y + 10, x + 10, y + 12, g, 0, nullptr); }},
  };
  return calls;
}

// The image calls that take the rectangle they are cut to, each centred on
// (x, y) and cut to `clip`.
using ClippedDraw = std::function<void(const DrawOpTable& ops, int x, int y, GraphRecord* graph, const Rect* clip)>;

struct ClippedCall {
  const char* name;
  ClippedDraw draw;
};

inline const std::vector<ClippedCall>& ClippedCalls() {
  static const std::vector<ClippedCall> calls = {
      {"graph", [](const DrawOpTable& o, int x, int y, GraphRecord* g,
                   const Rect* clip) { o.DrawGraph(x - 10, y - 10, g, 0, clip); }},
      {"stretched graph", [](const DrawOpTable& o, int x, int y, GraphRecord* g,
                             const Rect* clip) { o.DrawExtendGraph(x - 10, y - 10, x + 13, y + 13, g, 0, clip); }},
      {"free quad",
       [](const DrawOpTable& o, int x, int y, GraphRecord* g, const Rect* clip) {
         o.DrawModiGraph(x - 10, y - 12, x + 12, y - 10, x - 12, y + 10, x + 10, y + 12, g, 0, clip);
       }},
  };
  return calls;
}

}  // namespace drawedges
