// Seeds of the draw-call harness: scripts that reach every family of drawing
// slots on both halves, on 16- and 32-bit screens, on the front screen of a
// moved window and on the graph targets, with blend modes, modulation, draw
// areas and values at the ends of their ranges.  They keep to inputs every draw must take in its stride (the
// explorer finds the rest).
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "../support/value_reader.h"
#include "seed_maker.h"

namespace seeds {

namespace {

// The harness's steps per input.
constexpr int kMaxSteps = 64;
constexpr int kDirectDraw = 0;
constexpr int kDirect3D = 1;
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The graphs of each half as the harness lists them, and its draw targets.
enum Graph { kPlain = 0, kAlpha = 1, kWide = 2, kPiece = 3, kDerived = 7, kOwnTarget = 8 };
enum TargetPick { kBack = 0, kFront = 64, kCanvas = 81, kVideo = 82, kSystem = 83 };
enum Shape { kDot, kPoints, kBox, kLine, kOutline, kCircle, kOval, kTriangle, kLineList };
enum Image { kGraph, kExtend, kRota, kModi, kModiFloat, kTileFill };

// A script of the draw-call harness's steps, written in the order it reads
// them.
class DrawScript {
 public:
  // With `graphs`, as many graphs of sizes from the input are made before
  // the steps (up to 7), each written by Graph next.
  explicit DrawScript(int bits, int graphs = 0) { w_.Byte((bits == 32 ? 1 : 0) | graphs << 1); }

  // A graph made by `call` (0 blank, 1 blank for the font cache, 2 for a
  // picture, 3 derived) of the half, with the call's bytes (the alpha flag;
  // the parent graph) and ints (the place in the parent).
  DrawScript& GraphOfSize(int half, int call, int width, int height, std::initializer_list<int> bytes,
                          std::initializer_list<int> values) {
    w_.Byte(half).Byte(call).Int(width).Int(height);
    Bytes(bytes);
    return Ints(values);
  }

  DrawScript& Clip(int x1, int y1, int x2, int y2) {
    Step(0).Byte(0);
    return Ints({x1, y1, x2, y2});
  }
  DrawScript& Target(TargetPick pick) {
    Step(0).Byte(1).Byte(pick);
    return *this;
  }
  DrawScript& Blend(int mode, int param) {
    Step(0).Byte(2).Byte(1).Byte(mode).Int(param);
    return *this;
  }
  DrawScript& HalfBlend(int half, int mode, int param) {
    Step(0).Byte(3).Byte(half).Byte(1).Byte(mode).Int(param);
    return *this;
  }
  DrawScript& Modulate(int color) {
    Step(0).Byte(4).Byte(1).Int(color);
    return *this;
  }
  DrawScript& FastBlend(int on) {
    Step(0).Byte(5).Int(on);
    return *this;
  }

  // Moves the window's client area (16-bit screens are windows).
  DrawScript& MoveWindow(int x, int y) {
    Step(0).Byte(7);
    return Ints({x, y});
  }

  DrawScript& Draw(int half, Shape shape, std::initializer_list<int> values) {
    Step(1).Byte(half).Byte(shape);
    return Ints(values);
  }
  // Points (x, y, colour, alpha) or lines (x1, y1, x2, y2, colour, alpha).
  DrawScript& List(int half, Shape shape, int count, std::initializer_list<int> values) {
    Step(1).Byte(half).Byte(shape).Byte(1).Byte(count);
    return Ints(values);
  }

  DrawScript& Picture(int half, Graph graph, Image kind) {
    Step(3).Byte(half).Byte(graph).Byte(kind);
    return *this;
  }
  DrawScript& Ints(std::initializer_list<int> values) {
    for (int v : values) w_.Int(v);
    return *this;
  }
  DrawScript& Floats(std::initializer_list<float> values) {
    for (float v : values) w_.Float(v);
    return *this;
  }
  DrawScript& Doubles(std::initializer_list<double> values) {
    for (double v : values) w_.Double(v);
    return *this;
  }

  // A tile map of `columns` x `rows` cells of the pieces.
  DrawScript& TileMap(int half, int columns, int rows, int x, int y) {
    Step(4).Byte(0).Byte(half);
    for (Graph g : {kPiece, Graph(kPiece + 1), Graph(kPiece + 2), Graph(kPiece + 3)}) w_.Byte(g);
    w_.Byte(1).Byte(columns).Byte(1).Byte(rows).Byte(1);  // pitch: columns + 1
    for (int cell = 0; cell < 48; ++cell) w_.Byte(cell % 5);
    return Ints({x, y, 0, 1});
  }
  // A vertex list of pre-transformed vertices (x, y, z, rhw, colour, u, v)
  // or, with `scene`, of vertices through the matrices (x, y, z, nx, ny,
  // nz, colour, u, v); with `indexed`, drawn through the indices 0, 1, 2, ...;
  // textured from the plain graph when `textured`.
  struct Vertex {
    float x, y, z, rhw;
    int color;
    float u, v;
  };
  struct SceneVertex {
    float x, y, z, nx, ny, nz;
    int color;
    float u, v;
  };
  DrawScript& Vertices(int half, bool textured, int type, bool indexed, std::initializer_list<Vertex> vertices) {
    ListHead(half, textured, type, static_cast<int>(vertices.size()), false);
    for (const Vertex& v : vertices) Floats({v.x, v.y, v.z, v.rhw}).Ints({v.color}).Floats({v.u, v.v});
    w_.Byte(indexed ? 1 : 0);
    return *this;
  }
  DrawScript& Vertices(int half, bool textured, int type, bool indexed, std::initializer_list<SceneVertex> vertices) {
    ListHead(half, textured, type, static_cast<int>(vertices.size()), true);
    for (const SceneVertex& v : vertices) Floats({v.x, v.y, v.z, v.nx, v.ny, v.nz}).Ints({v.color}).Floats({v.u, v.v});
    w_.Byte(indexed ? 1 : 0);
    return *this;
  }

  DrawScript& Text(int half, const std::string& text, int x, int y) {
    Step(5).Byte(0).Text(text);
    Ints({x, y, 0xFFFFFF, 0x000080});
    w_.Byte(0).Byte(1).Byte(half);  // the standard font
    return Ints({0});
  }
  DrawScript& PublicText(const std::string& text, int x, int y, int vertical) {
    Step(5).Byte(0).Text(text);
    Ints({x, y, 0x00FF00, 0});
    w_.Byte(1).Byte(1);
    return Ints({vertical});
  }
  DrawScript& Number(const std::string& label, int x, int y, int value, int radix) {
    Step(5).Byte(0).Text(label);
    Ints({x, y, 0xFFFF00, 0});
    w_.Byte(2).Int(value).Byte(1).Byte(radix);
    return *this;
  }
  // A public image call (0 plain, 1 stretched, 2 mirrored, 3 a part) on
  // graph `pick` of every graph, or on `handle` when pick is 224 or more.
  DrawScript& PublicImage(int pick, int kind, std::initializer_list<int> values, int handle = 0) {
    Step(5).Byte(1).Byte(pick);
    if (pick >= 224) w_.Int(handle);
    w_.Byte(kind);
    return Ints(values);
  }

  DrawScript& Scene(int half, int kind) {
    Step(6).Byte(half).Byte(kind);
    return *this;
  }
  DrawScript& Clear() {
    Step(7).Byte(0);
    return *this;
  }
  // Fills graph `pick` of every graph, or `handle` when pick is 224 or more.
  DrawScript& FillGraph(int pick, std::initializer_list<int> rgba, int handle = 0) {
    Step(7).Byte(1).Byte(pick);
    if (pick >= 224) w_.Int(handle);
    return Ints(rgba);
  }
  DrawScript& Capture(int half, Graph graph, int x1, int y1, int x2, int y2) {
    Step(7).Byte(2).Byte(half).Byte(graph);
    return Ints({x1, y1, x2, y2, 0});
  }
  DrawScript& LockScreen(int half, int screen) {
    Step(7).Byte(3).Byte(half).Byte(1).Byte(0).Byte(screen);
    return *this;
  }
  DrawScript& Bytes(std::initializer_list<int> bytes) {
    for (int b : bytes) w_.Byte(b);
    return *this;
  }

  void Save(const std::string& name) const {
    if (steps_ > kMaxSteps) {
      std::fprintf(stderr, "make_fuzz_seeds: draw_calls/%s has %d steps, more than the harness takes\n", name.c_str(),
                   steps_);
      std::exit(1);
    }
    AddSeed("draw_calls", name, w_.bytes());
  }

 private:
  fuzz::ValueWriter& Step(int call) {
    ++steps_;
    return w_.Byte(call);
  }
  void ListHead(int half, bool textured, int type, int count, bool scene) {
    Step(4).Byte(1).Byte(half).Byte(textured ? 1 : 0);
    if (textured) w_.Byte(kPlain);
    w_.Byte(1).Byte(type).Byte(1).Byte(count).Byte(1).Byte(count);
    for (int i = 0; i < count; ++i) w_.Byte(1).Byte(i);
    w_.Int(1).Byte(scene ? 1 : 0);
  }

  fuzz::ValueWriter w_;
  int steps_ = 0;
};

// Every shape on both halves, in the screen and across its edges.
void AllShapes(DrawScript& s) {
  for (int half : {kDirectDraw, kDirect3D}) {
    s.Draw(half, kDot, {5, 6, 0xFFFFFF})
        .List(half, kPoints, 3, {1, 1, 0xFF0000, 0, -1, 5, 0xFF, 0, 95, 71, 0xFF00, 0})
        .Draw(half, kBox, {-10, 4, 30, 20, 0x123456})
        .Draw(half, kLine, {-8, 54, 120, -36, 0xFFFFFF})
        .Draw(half, kOutline, {3, 3, 90, 60, 0xFF00FF})
        .Draw(half, kCircle, {40, 30, 20, 0x00FF00, 0})
        .Draw(half, kCircle, {90, 70, 33, 0x0000FF, 1})
        .Draw(half, kOval, {48, 36, 40, 10, 0xFFFF00, 0})
        .Draw(half, kOval, {0, 0, 7, 50, 0x00FFFF, 1})
        .Draw(half, kTriangle, {0, 0, 8, 0, 0, 8, 0xFFFFFF, 1})
        .Draw(half, kTriangle, {-20, 80, 50, -5, 120, 60, 0x808080, 0})
        .List(half, kLineList, 2, {0, 0, 95, 71, 0xFFFF, 255, -8, 54, 12, -36, 0xF0F0, 0});
  }
}

// Values at the ends of their ranges that every draw takes promptly.
void ExtremeShapes(DrawScript& s, int half) {
  s.Draw(half, kDot, {INT_MIN, INT_MAX, -1})
      .Draw(half, kBox, {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFFFFFF})
      .Draw(half, kLine, {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFFFFFF})
      .Draw(half, kLine, {INT_MAX, 0, INT_MIN, 71, 0xFFFFFF})
      .Draw(half, kOutline, {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFFFFFF})
      .Draw(half, kCircle, {INT_MIN, INT_MIN, INT_MAX, 0xFFFFFF, 0})
      .Draw(half, kCircle, {48, 36, -1, 0xFFFFFF, 1})
      .Draw(half, kOval, {48, 36, -2048, 2048, 0xFFFFFF, 0})
      .Draw(half, kOval, {INT_MAX, INT_MIN, 0, 5, 0xFFFFFF, 1})
      .Draw(half, kTriangle, {INT_MIN, INT_MIN, INT_MAX, 0, 0, INT_MAX, 0xFFFFFF, 1})
      .List(half, kLineList, 1, {INT_MIN, 0, INT_MAX, 71, 0xFFFFFF, 0});
}

void ShapeSeeds() {
  DrawScript low(16);
  low.Blend(1, 128);
  AllShapes(low);
  low.Blend(0, 0);
  ExtremeShapes(low, kDirectDraw);
  ExtremeShapes(low, kDirect3D);
  low.Draw(kDirectDraw, kOval, {48, 36, 46341, 46341, 0xFFFFFF, 0});  // refused
  low.Save("shapes16");

  // Modulated and added on a 32-bit screen; the DirectDraw half inside an
  // empty draw area and a narrow one.
  DrawScript high(32);
  high.Blend(2, 200).Modulate(0x00FF8040).FastBlend(1);
  AllShapes(high);
  high.Clip(5, 5, 5, 100);
  high.Draw(kDirectDraw, kBox, {0, 0, 60, 60, 0xFFFFFF})
      .Draw(kDirectDraw, kLine, {0, 0, 60, 60, 0xFFFFFF})
      .Draw(kDirectDraw, kCircle, {5, 50, 40, 0xFFFFFF, 1})
      .Draw(kDirectDraw, kTriangle, {0, 0, 60, 0, 5, 90, 0xFFFFFF, 1});
  high.Clip(90, -5, 200, 100).Blend(4, 255);
  AllShapes(high);
  high.Save("shapes32");
}

// The image slots of one half on its plain, alpha, tiled, piece and derived
// graphs.
void AllImages(DrawScript& s, int half, Graph own) {
  s.Picture(half, kPlain, kGraph)
      .Ints({10, 10, 1})
      .Picture(half, kAlpha, kExtend)
      .Ints({90, 5, -20, 60, 0})
      .Picture(half, kWide, kRota)
      .Ints({48, 36})
      .Doubles({0.5, 3.14159265358979323846 / 3})
      .Ints({1, 1})
      .Picture(half, Graph(kPiece + 1), kModi)
      .Ints({0, 0, 50, 10, 60, 60, -5, 40, 1})
      .Picture(half, kDerived, kModiFloat)
      .Floats({0.5f, 0.25f, 95.5f, 0, 80, 71.5f, 0, 60})
      .Ints({0})
      .Picture(half, kPlain, kTileFill)
      .Ints({0, 0, 96, 72, 3, -2})
      .Doubles({1.5, 0.3})
      .Ints({1})
      .Picture(half, own, kGraph)
      .Ints({-3, -4, 0});
}

void ImageSeeds() {
  DrawScript low(16);
  AllImages(low, kDirectDraw, kOwnTarget);
  AllImages(low, kDirect3D, kOwnTarget);
  low.Blend(1, 100);
  AllImages(low, kDirect3D, kAlpha);
  low.Blend(3, 255);  // subtraction: three passes on the Direct3D half
  AllImages(low, kDirect3D, kWide);
  // Floats and angles at the ends of their ranges.
  for (int half : {kDirectDraw, kDirect3D}) {
    low.Picture(half, kPlain, kRota)
        .Ints({48, 36})
        .Doubles({kNaN, kInf})
        .Ints({0, 0})
        .Picture(half, kAlpha, kRota)
        .Ints({INT_MIN, INT_MAX})
        .Doubles({1e300, -1e-300})
        .Ints({1, 0})
        .Picture(half, kWide, kModiFloat)
        .Floats({kNaNf, 0, kInfF, 0, FLT_MAX, -FLT_MAX, 0, 1e30f})
        .Ints({1})
        .Picture(half, kPlain, kModi)
        .Ints({INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, 0})
        .Picture(half, kPlain, kExtend)
        .Ints({INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1})
        .Picture(half, kPiece, kTileFill)
        .Ints({0, 0, 96, 72, INT_MIN, INT_MAX})
        .Doubles({0.0, kNaN})
        .Ints({1});
  }
  low.Save("images16");

  // Every graph target, drawn into by both halves; the front screen.
  struct {
    TargetPick target;
    int bits;
    const char* name;
  } targets[] = {{kCanvas, 32, "canvas32"}, {kVideo, 16, "video16"}, {kSystem, 32, "system32"}};
  // The front screen of a window moved partly off the desktop, left and
  // above, then right and below.
  DrawScript front(16);
  front.Target(kFront).MoveWindow(-40, -30);
  AllShapes(front);
  AllImages(front, kDirect3D, kPlain);
  front.MoveWindow(120, 90).Blend(1, 128);
  AllImages(front, kDirectDraw, kAlpha);
  for (int half : {kDirectDraw, kDirect3D}) {
    front.Draw(half, kTriangle, {-20, 80, 50, -5, 120, 60, 0x808080, 1}).Draw(half, kBox, {-10, 4, 300, 200, 0xFF});
  }
  front.Save("front16");

  for (const auto& t : targets) {
    DrawScript s(t.bits);
    s.Target(t.target).Clip(2, 3, 40, 25).Blend(1, 160);
    AllShapes(s);
    AllImages(s, kDirectDraw, kPlain);
    AllImages(s, kDirect3D, kPlain);
    s.Clear().Target(kFront).Blend(0, 0);
    AllImages(s, kDirect3D, kAlpha);
    s.Save(t.name);
  }
}

// Graphs of sizes no graph holds, and some that fit, by every call that
// makes one on both halves; then tile fills with infinite angles and scales
// and over the whole int range.
void GraphSizeSeeds() {
  DrawScript s(16, 7);
  s.GraphOfSize(kDirectDraw, 0, 0, 0, {0}, {})
      .GraphOfSize(kDirect3D, 0, -5, -5, {1}, {})
      .GraphOfSize(kDirectDraw, 1, 65536, 1, {}, {})
      .GraphOfSize(kDirect3D, 1, INT_MAX, INT_MAX, {}, {})
      .GraphOfSize(kDirectDraw, 2, INT_MIN, 10, {}, {})
      .GraphOfSize(kDirect3D, 3, 20, 12, {kWide}, {120, 20})
      .GraphOfSize(kDirectDraw, 3, 8, 8, {kPlain}, {20, 0});  // past the parent's right edge
  for (int half : {kDirectDraw, kDirect3D}) {
    s.Picture(half, kPlain, kTileFill)
        .Ints({159, -125, -37, 117, 117, 60})
        .Doubles({0.203, kInf})
        .Ints({1})
        .Picture(half, kAlpha, kTileFill)
        .Ints({INT_MIN, INT_MIN, INT_MAX, INT_MAX, 3, 5})
        .Doubles({1.0, 0.3})
        .Ints({0})
        .Picture(half, kWide, kTileFill)
        .Ints({0, 0, 96, 72, 0, 0})
        .Doubles({kInf, 0.0})
        .Ints({0});
  }
  s.Save("graph_sizes16");
}

void ListSeeds() {
  using V = DrawScript::Vertex;
  using S = DrawScript::SceneVertex;
  DrawScript s(16);
  for (int half : {kDirectDraw, kDirect3D}) {
    s.TileMap(half, 6, 6, -3, 5).TileMap(half, 3, 2, INT_MAX - 4, INT_MIN);
    // A textured triangle strip, a coloured fan and points at the ends of
    // the float range.
    s.Vertices(
        half, true, 5, false,
        {V{0, 0, 0, 1, -1, 0, 0}, V{40, 0, 0, 1, -1, 1, 0}, V{0, 30, 0, 1, -1, 0, 1}, V{40, 30, 0, 1, -1, 1, 1}});
    s.Vertices(half, false, 6, true,
               {V{48, 36, 0, 1, 0xFF00FF, 0, 0}, V{90, 0, 0, 1, 0xFF00FF, 0, 0}, V{90, 70, 0, 1, 0xFF00FF, 0, 0}});
    s.Vertices(half, false, 1, false, {V{kNaNf, kInfF, 0, 1, -1, 0, 0}, V{1e30f, -1e30f, 0, 0, -1, 0, 0}});
    s.Vertices(half, false, 3, false,
               {V{-5, 5, 0, 1, -1, 0, 0}, V{90, 40, 0, 1, 0xFF, 0, 0}, V{20, 80, 0, 1, 0xFF00, 0, 0}});
  }
  // Through the matrices: a projection, a light and a material first.
  s.Scene(kDirect3D, 0).Bytes({1}).Floats({0.5f, 0.5f, 48, 36}).Bytes({2});
  s.Scene(kDirect3D, 1).Bytes({1, 3});
  for (int i = 0; i < 12; ++i) s.Floats({1});
  s.Floats({0, 0, -1, 0, 0, 1, 100, 1, 1, 0, 0, 0.5f, 1}).Ints({0});
  s.Scene(kDirect3D, 2).Ints({0, 1});
  s.Scene(kDirect3D, 3);
  for (int i = 0; i < 17; ++i) s.Floats({0.75f});
  s.Scene(kDirect3D, 4).Ints({1}).Scene(kDirect3D, 5).Ints({0x404040}).Scene(kDirect3D, 6).Ints({1});
  for (int half : {kDirectDraw, kDirect3D}) {
    s.Vertices(
        half, true, 4, true,
        {S{-10, -10, 0, 0, 0, -1, -1, 0, 0}, S{10, -10, 0, 0, 0, -1, -1, 1, 0}, S{-10, 10, 0, 0, 0, -1, -1, 0, 1}});
    s.Vertices(half, false, 3, false,
               {S{kNaNf, 0, 0, 0, 0, 1, 0, 0, 0}, S{FLT_MAX, -FLT_MAX, 1e30f, 0, 0, 0, 0, 0, 0}});
  }
  s.Save("lists16");
}

void TextSeeds() {
  DrawScript s(32);
  s.Text(kDirectDraw, "Score \x93\xbe\x93\x5f", 2, 2)
      .Text(kDirect3D, "\x83\x65\x83\x58\x83\x67 text", 80, 60)
      .Text(kDirect3D, "\x81", INT_MIN, INT_MAX)
      .PublicText("abc \x82\xa0", -10, 30, 0)
      .PublicText("\x8a\xbf\x8e\x9a", 40, -8, 1)
      .Number("value", 0, 50, INT_MIN, 10)
      .Number("", 60, 0, -1, 16)
      .Blend(1, 90)
      .Text(kDirect3D, "blended", 10, 40)
      .Blend(0, 0)
      .Draw(kDirect3D, kBox, {0, 0, 20, 20, 0xFFFFFF})
      .PublicImage(0, 0, {10, 10, 1})
      .PublicImage(9, 1, {95, 71, -1, -1, 0})
      .PublicImage(11, 2, {50, 30, 1})
      .PublicImage(2, 3, {20, 20, 100, 10, 30, 25, 1, 1})
      .PublicImage(4, 3, {INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX, 0, 0})
      .PublicImage(224, 0, {0, 0, 0}, -1)
      .PublicImage(224, 1, {0, 0, 10, 10, 0}, INT_MAX)
      .FillGraph(13, {255, 0, 128, 255})
      .FillGraph(224, {1, 2, 3, 4}, INT_MIN)
      .FillGraph(0, {INT_MAX, -1, 256, INT_MIN})
      .Capture(kDirectDraw, kPlain, 0, 0, 24, 20)
      .Capture(kDirect3D, kWide, INT_MIN, INT_MIN, INT_MAX, INT_MAX)
      .LockScreen(kDirectDraw, 0)
      .LockScreen(kDirect3D, 0)
      .Clear();
  s.Save("text32");
}

}  // namespace

void MakeDrawSeeds() {
  ShapeSeeds();
  ImageSeeds();
  GraphSizeSeeds();
  ListSeeds();
  TextSeeds();
}

}  // namespace seeds
