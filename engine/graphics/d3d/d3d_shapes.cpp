// Untextured shapes of the Direct3D half: the shape colour, lines cut to
// the draw area along their own slope, rectangle outlines, triangles
// filled or outlined, single points, point and line lists, and circles and ellipses stepped in
// integers into point lists and one line per filled row.  While the target
// is a graph in system memory each hands its call to its DirectDraw twin.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/screen_color.h"
#include "platform/shapes/circle_walk.h"
#include "platform/shapes/ellipse_figures.h"
#include "engine/system/fatal_error.h"

namespace {

using platform::Primitive3D;

// Size of the point block inside each Curve. Plot sends the block when it reaches this count and
// the destructor sends what is left, so the size changes only the number of device calls, not what
// is drawn.
constexpr int kCirclePointBlock = 40;
// SendRecords compares its count with this size only after a whole record, so the size has to
// divide evenly by the vertices per record; otherwise the count would step past it and write
// beyond the array.
constexpr int kPointBlock = 1000;

// The DirectDraw half of the operation table, which draws when the target is a graph in system
// memory.
const DrawOpTable& Twin() { return DrawOps(kDrawOpHalfDirectDraw); }

// Callers add the window offset in double before the call, so two large ints cannot overflow; the
// narrowing to float happens only here. Depth 0 and rhw 1 mark a point that is already in screen
// space.
ShapeVertex At(double x, double y, uint32_t colour) {
  return ShapeVertex{static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f, colour};
}

// The count is of vertices, not primitives. The device's answer is dropped, and with no usable
// device the call does nothing, so a slot still returns 0 in both cases.
void Draw(Primitive3D type, const ShapeVertex* v, int count) {
  CallD3DDevice(GetUsableD3DDevice(Direct3D().currentDevice),
                [&](platform::Device3D& d) { return d.drawPrimitive(type, platform::kVertexScreenColor, v, count); });
}

// The viewport and the pending batch, before any shape but the box.
void OpenShape() {
  // The slots call this before their own check of the object, so it has to make the check itself.
  if (Direct3D().object == nullptr) return;
  ApplyD3DViewport();
  // Quads still queued were asked for earlier, so they go out first; otherwise the shape would
  // land beneath them.
  FlushD3DDeviceBatch(Direct3D().currentDevice);
}

// The scene, no texture.
void BeginShape() {
  const int device = Direct3D().currentDevice;
  BeginD3DDeviceScene(device);
  // ShapeVertex has no texture coordinates, so a texture left from an image draw must not stay
  // bound.
  SetD3DDeviceTexture(nullptr, device);
}

// Unless each draw is to end its scene, the scene stays open for the next one. The 0 is the
// success value the slots pass on.
int EndShape() {
  Direct3DState& d3d = Direct3D();
  if (d3d.endSceneAfterEachDraw) EndD3DDeviceScene(d3d.currentDevice);
  return 0;
}

// A double as an int, held to the int range (NaN gives 0).
int ToInt(double v) {
  // NaN is the one value that does not equal itself.
  if (!(v == v)) return 0;
  // Converting a double outside the int range is undefined, so both limits are tested before the
  // cast.
  if (v <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

// The right and bottom of this area are exclusive; Curve takes 1 off each to get its inclusive
// box.
Rect DrawArea() {
  const DrawScreenState* s = Direct3D().drawScreen;
  return s != nullptr ? s->drawArea : Rect{};
}

}  // namespace

void GetD3DWindowFrontOffset(int* x, int* y) {
  const DrawScreenState* s = Direct3D().drawScreen;
  *x = *y = 0;
  // Both outputs are already zero here, so callers may pass uninitialised ints and add the result
  // unconditionally.
  if (s == nullptr || IsDrawingOnWindowFront() == 0) return;
  *x = s->windowOffset.left;
  *y = s->windowOffset.top;
}

uint32_t D3DShapeColor(int color) {
  const DrawScreenState* s = Direct3D().drawScreen;
  int red = 0, green = 0, blue = 0;
  SplitScreenColor(color, &red, &green, &blue);
  const uint32_t modulate = s != nullptr ? s->modulateColor : kModulateNone;
  // Multiplies a channel by the matching byte of the modulate colour and divides by 255,
  // truncating: 200 with a modulate byte of 128 gives 25600 / 255 = 100. The same shift picks the
  // byte and puts the result back in place.
  auto scaled = [&](int channel, int shift) {
    return static_cast<uint32_t>(((modulate >> shift) & 0xFF) * static_cast<uint32_t>(channel) / 255u) << shift;
  };
  // With BlendNone or no draw screen the shape is opaque; in the other modes the blend parameter
  // is the alpha, held to 0..255, so 300 becomes 255.
  const uint32_t alpha =
      s == nullptr || s->blendMode == BlendNone ? 255u : static_cast<uint32_t>(std::clamp(s->blendParam, 0, 255));
  return alpha << 24 | scaled(red, 16) | scaled(green, 8) | scaled(blue, 0);
}

int G_D3D_DrawLine(int x1, int y1, int x2, int y2, int color) {
  OpenShape();
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr) return -1;
  if (d3d.softwareTarget) return Twin().DrawLine(x1, y1, x2, y2, color);
  if (D3DDrawAreaEmpty()) return 0;
  // Both coordinates swap together, which keeps the line itself but may leave one of them running
  // backwards: (0,10)-(5,0) becomes (5,0)-(0,10). The rejection test therefore takes the minimum
  // and maximum of the ends.
  if (x1 > x2 || y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const Rect a = DrawArea();
  if (a.left > std::max(x1, x2) || a.top > std::max(y1, y2) || a.right < std::min(x1, x2) ||
      a.bottom < std::min(y1, y2)) {
    return 0;
  }
  // Each slope and intercept only where its divisor is not 0: a vertical
  // line is cut only in y, a horizontal one only in x.
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  const double m = dx != 0.0 ? dy / dx : 0.0, k = dy != 0.0 ? dx / dy : 0.0;
  // The intercepts are truncated before use, which fixes the pixel a cut end lands on. For
  // (-10,0)-(10,5) the slope is 0.25 and the intercept 2.5 becomes 2, so a cut at x = 0 gives y =
  // 2.
  const double by = dx != 0.0 ? std::trunc(y1 - x1 * m) : 0.0;
  const double bx = dy != 0.0 ? std::trunc(x1 - y1 * k) : 0.0;
  auto yAt = [&](int x) { return ToInt(std::trunc(x * m + by)); };
  auto xAt = [&](int y) { return ToInt(std::trunc(y * k + bx)); };
  if (dx != 0.0) {
    // The pairs hold pointers, so a cut end is written back into the arguments and the pass over y
    // sees it.
    for (auto [x, y] : {std::pair<int*, int*>{&x1, &y1}, std::pair<int*, int*>{&x2, &y2}}) {
      if (*x < a.left) {
        *x = a.left;
        *y = yAt(a.left);
      } else if (*x >= a.right) {
        *x = a.right;
        *y = yAt(a.right);
      }
    }
  }
  // This pass starts from the ends the x pass left, but its slope and intercept come from the
  // uncut line, so the rounding of the first cut does not tilt the second.
  if (dy != 0.0) {
    for (auto [x, y] : {std::pair<int*, int*>{&x1, &y1}, std::pair<int*, int*>{&x2, &y2}}) {
      if (*y < a.top) {
        *y = a.top;
        *x = xAt(a.top);
      } else if (*y >= a.bottom) {
        *y = a.bottom;
        *x = xAt(a.bottom);
      }
    }
  }
  // A line that passes a corner without touching the area shrinks to one point. With an area of
  // 0..10 each way, (-4,8)-(4,16) is first cut to (0,12)-(4,16), then both ends become (-2,10). A
  // line of zero length also ends here, before a scene is begun.
  if (x1 == x2 && y1 == y2) return 0;
  BeginShape();
  const uint32_t colour = D3DShapeColor(color);
  int ox, oy;
  GetD3DWindowFrontOffset(&ox, &oy);
  const ShapeVertex v[2] = {At(static_cast<double>(x1) + ox, static_cast<double>(y1) + oy, colour),
                            At(static_cast<double>(x2) + ox, static_cast<double>(y2) + oy, colour)};
  Draw(Primitive3D::LineStrip, v, 2);
  return EndShape();
}

int G_D3D_DrawRectOutline(int x1, int y1, int x2, int y2, int color) {
  OpenShape();
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr) return -1;
  if (d3d.softwareTarget) return Twin().DrawRectOutline(x1, y1, x2, y2, color);
  if (D3DDrawAreaEmpty()) return 0;
  BeginShape();
  const uint32_t colour = D3DShapeColor(color);
  if (x1 > x2 || y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  int ox, oy;
  GetD3DWindowFrontOffset(&ox, &oy);
  const double l = static_cast<double>(x1) + ox, t = static_cast<double>(y1) + oy, r = static_cast<double>(x2) + ox,
               b = static_cast<double>(y2) + oy;
  // Four separate lines: top, right, bottom, left. Direct3D leaves out the last pixel of a line,
  // so each end is covered by the start of another, and the bottom runs on to r to light the lower
  // right corner. A box 0,0-10,5 has its corners at (0,0), (9,0), (9,4) and (0,4), with the bottom
  // line ending at (10,4).
  const ShapeVertex v[8] = {At(l, t, colour),     At(r - 1, t, colour), At(r - 1, t, colour), At(r - 1, b - 1, colour),
                            At(l, b - 1, colour), At(r, b - 1, colour), At(l, t, colour),     At(l, b - 1, colour)};
  Draw(Primitive3D::LineList, v, 8);
  return EndShape();
}

int G_D3D_DrawTriangleShape(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill) {
  OpenShape();
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr) return -1;
  if (d3d.softwareTarget) return Twin().DrawTriangleShape(x1, y1, x2, y2, x3, y3, color, fill);
  if (D3DDrawAreaEmpty()) return 0;
  BeginShape();
  const uint32_t colour = D3DShapeColor(color);
  int ox, oy;
  GetD3DWindowFrontOffset(&ox, &oy);
  // Clockwise on the screen, worked out exactly in 128 bits.
  const __int128 c = static_cast<__int128>(int64_t{x2} - x1) * (int64_t{y3} - y1) -
                     static_cast<__int128>(int64_t{y2} - y1) * (int64_t{x3} - x1);
  // Exchanging two corners reverses the winding, so either order reaches the device the same way
  // round. (0,0), (0,10), (10,0) gives c = -100 and is swapped; with y pointing down, a positive c
  // is clockwise.
  if (c <= 0) {
    std::swap(x2, x3);
    std::swap(y2, y3);
  }
  const ShapeVertex p1 = At(static_cast<double>(x1) + ox, static_cast<double>(y1) + oy, colour);
  // The fourth vertex repeats the first to close the outline's strip; the filled triangle uses
  // only the first three.
  const ShapeVertex v[4] = {p1, At(static_cast<double>(x2) + ox, static_cast<double>(y2) + oy, colour),
                            At(static_cast<double>(x3) + ox, static_cast<double>(y3) + oy, colour), p1};
  if (fill != 0) {
    Draw(Primitive3D::TriangleList, v, 3);
  } else {
    Draw(Primitive3D::LineStrip, v, 4);
  }
  return EndShape();
}

int G_D3D_DestPixel(int x, int y, int color) {
  OpenShape();
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr) return -1;
  if (d3d.softwareTarget) return Twin().DestPixel(x, y, color);
  if (D3DDrawAreaEmpty()) return 0;
  BeginShape();
  int ox, oy;
  GetD3DWindowFrontOffset(&ox, &oy);
  // The colour goes through the modulate colour and blend mode here, unlike the points of
  // G_D3D_DrawPixel, which carry their own alpha and skip both.
  const ShapeVertex v = At(static_cast<double>(x) + ox, static_cast<double>(y) + oy, D3DShapeColor(color));
  Draw(Primitive3D::PointList, &v, 1);
  return EndShape();
}

// Without a screen format the three colour channels are 0 and only the alpha remains.
uint32_t D3DRecordColor(uint32_t color, int alpha) {
  const PixelFormat* f = GetScreenPixelFormat();
  auto channel = [&](uint32_t mask, int shift, int width) -> uint32_t {
    // A width of 0 would make the divisor below 0, so such a channel reads as 0, as does one wider
    // than 16 bits.
    if (width <= 0 || width > 16) return 0;
    const int64_t max = (int64_t{1} << width) - 1;
    // The scaling below takes a 5-bit 16 to (4096 - 1) / 31 = 132, and leaves an 8-bit channel
    // unchanged: 200 gives 51199 / 255 = 200.
    const int64_t v = (color & mask) >> shift;
    // (v x 256 - 1) / max truncated toward zero: 0 for 0, 255 for max.
    return static_cast<uint32_t>(std::clamp<int64_t>((v * 256 - 1) / max, 0, 255));
  };
  const uint32_t r = f != nullptr ? channel(f->redMask, f->redShift, f->redWidth) : 0;
  const uint32_t g = f != nullptr ? channel(f->greenMask, f->greenShift, f->greenWidth) : 0;
  const uint32_t b = f != nullptr ? channel(f->blueMask, f->blueShift, f->blueWidth) : 0;
  return (static_cast<uint32_t>(alpha) & 0xFF) << 24 | r << 16 | g << 8 | b;
}

namespace {

// Records sent as vertices of their own colours, `perRecord` vertices each,
// in blocks of 1000 vertices from the stack.
template <class Record, int perRecord, class Ends>
int SendRecords(Primitive3D type, const Record* records, int count, Ends ends) {
  // An empty list returns before the scene is begun or the texture changed.
  if (records == nullptr || count <= 0) return 0;
  BeginShape();
  int ox, oy;
  GetD3DWindowFrontOffset(&ox, &oy);
  ShapeVertex block[kPointBlock];
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const Record& r = records[i];
    const uint32_t colour = D3DRecordColor(r.color, r.alpha);
    const auto points = ends(r);
    for (int k = 0; k < perRecord; ++k) {
      block[n++] = At(static_cast<double>(points[k].first) + ox, static_cast<double>(points[k].second) + oy, colour);
    }
    // Sends a full block and starts over: 1200 lines make 2400 vertices, drawn as 1000, 1000 and
    // 400. A total that fills the last block exactly leaves n at 0, and no empty draw follows.
    if (n == kPointBlock) {
      Draw(type, block, n);
      n = 0;
    }
  }
  if (n > 0) Draw(type, block, n);
  return EndShape();
}

}  // namespace

int G_D3D_DrawPixel(const PointRecord* points, int count) {
  OpenShape();
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr) return -1;
  // On a system-memory target the points go to the DirectDraw twin, not
  // into the device's render target.
  if (d3d.softwareTarget) return Twin().DrawPixel(points, count);
  if (D3DDrawAreaEmpty()) return 0;
  return SendRecords<PointRecord, 1>(Primitive3D::PointList, points, count, [](const PointRecord& p) {
    return std::array<std::pair<int, int>, 1>{{{p.x, p.y}}};
  });
}

int G_D3D_DrawLineList(const LineRecord* lines, int count) {
  OpenShape();
  Direct3DState& d3d = Direct3D();
  if (d3d.object == nullptr) return -1;
  // Likewise the lines.
  if (d3d.softwareTarget) return Twin().DrawLineList(lines, count);
  if (D3DDrawAreaEmpty()) return 0;
  static_assert(kPointBlock % 2 == 0, "a block holds whole lines");
  // The two ends of a record are stored next to each other, as a line list pairs its vertices, so
  // lines do not join up with their neighbours.
  return SendRecords<LineRecord, 2>(Primitive3D::LineList, lines, count, [](const LineRecord& l) {
    return std::array<std::pair<int, int>, 2>{{{l.x1, l.y1}, {l.x2, l.y2}}};
  });
}

// --- circles and ellipses -------------------------------------------------------------

namespace {

// What a circle or ellipse draws into: its colour, the inclusive clip box
// moved by the window offset, the block of outline points and the table of
// filled rows.  All stepping is in 64 bits.
class Curve {
 public:
  // The exclusive right and bottom become inclusive: a right edge of 640 with an offset of 8 gives
  // cr_ = 647. The box holds the window offset, so centres passed to the walks must hold it too.
  Curve(int color, const Rect& area, int ox, int oy) : colour_(D3DShapeColor(color)) {
    cl_ = int64_t{area.left} + ox;
    ct_ = int64_t{area.top} + oy;
    cr_ = int64_t{area.right} - 1 + ox;
    cb_ = int64_t{area.bottom} - 1 + oy;
  }
  // Sends the points that did not fill a block, so a Curve has to be destroyed while the scene is
  // still open. For an outline rows_ stays null, which delete[] accepts.
  ~Curve() {
    if (count_ > 0) Draw(Primitive3D::PointList, points_, count_);
    delete[] rows_;
  }
  // A copy would send the remaining points twice and free the row table twice.
  Curve(const Curve&) = delete;
  Curve& operator=(const Curve&) = delete;

  // The row table of a filled shape, one byte per row from 0 to the box's
  // bottom.
  void AllocateRows() {
    const int64_t n = std::max<int64_t>(cb_ + 1, 0);
    // The trailing parentheses zero the table, which marks every row as not yet drawn. With cb_ at
    // 479 it holds 481 bytes, and a box wholly above row 0 still gets one.
    rows_ = new (std::nothrow) uint8_t[static_cast<size_t>(n) + 1]();
    if (rows_ == nullptr) FatalErrorExit("メモリの確保に失敗しました in G_D3D_DrawCircle");
  }
  ellipsefigure::Clip clip() const { return ellipsefigure::Clip{cl_, ct_, cb_}; }
  circlewalk::Box box() const { return circlewalk::Box{cl_, ct_, cr_, cb_}; }

  // Points outside the box are dropped before they take room in the block.
  void Plot(int64_t x, int64_t y) {
    if (x < cl_ || x > cr_ || y < ct_ || y > cb_) return;
    points_[count_++] = At(static_cast<double>(x), static_cast<double>(y), colour_);
    if (count_ == kCirclePointBlock) {
      Draw(Primitive3D::PointList, points_, count_);
      count_ = 0;
    }
  }

  // Needs AllocateRows first. The row is tested against the box and against 0 before it indexes
  // the table, so the order of these tests matters. The first span given for a row is the one
  // drawn and later ones are ignored, which keeps a blended figure from being blended twice on a
  // row.
  void Span(int64_t row, int64_t xa, int64_t xb) {
    if (xb < cl_ || xa > cr_ || row < ct_ || row > cb_ || row < 0 || rows_[row] != 0) return;
    rows_[row] = 1;
    // The line ends one past the last pixel because its end pixel is not lit: with the box
    // starting at 0, a span from -5 to 40 runs from 0 to 41 and fills 0..40.
    const int64_t a = std::max(xa, cl_), b = std::min(xb, cr_ - 1) + 1;
    const ShapeVertex v[2] = {At(static_cast<double>(a), static_cast<double>(row), colour_),
                              At(static_cast<double>(b), static_cast<double>(row), colour_)};
    Draw(Primitive3D::LineList, v, 2);
  }

 private:
  uint32_t colour_;
  int64_t cl_, ct_, cr_, cb_;
  ShapeVertex points_[kCirclePointBlock];
  int count_ = 0;
  uint8_t* rows_ = nullptr;
};

// Widens before negating, since the lowest int has no positive counterpart in 32 bits.
int64_t Abs64(int v) { return v < 0 ? -int64_t{v} : int64_t{v}; }

}  // namespace

int G_D3D_DrawCircle(int x, int y, int r, int color, int fill) {
  Direct3DState& d3d = Direct3D();
  // Only the batch is flushed here and the viewport is left as it is; Curve cuts the figure to the
  // draw area by itself.
  if (d3d.object != nullptr) FlushD3DDeviceBatch(d3d.currentDevice);
  if (d3d.object == nullptr) return -1;
  if (d3d.softwareTarget) return Twin().DrawCircle(x, y, r, color, fill);
  if (D3DDrawAreaEmpty()) return 0;
  BeginShape();
  int ox, oy;
  GetD3DWindowFrontOffset(&ox, &oy);
  const int64_t cx = int64_t{x} + ox, cy = int64_t{y} + oy;
  {
    // The inner block ends the Curve's life before EndShape, so its last points are drawn before
    // the scene can be closed.
    Curve k(color, DrawArea(), ox, oy);
    // The software circle's walks: only the steps that reach the clip box.
    if (fill != 0) {
      k.AllocateRows();
      circlewalk::WalkFilled(k.box(), cx, cy, r, [&](int64_t row, int64_t x1, int64_t x2) { k.Span(row, x1, x2); });
    } else {
      circlewalk::WalkOutline(k.box(), cx, cy, r, [&](int64_t px, int64_t py) { k.Plot(px, py); });
    }
  }
  return EndShape();
}

int G_D3D_DrawOval(int x, int y, int rx, int ry, int color, int fill) {
  Direct3DState& d3d = Direct3D();
  if (d3d.object != nullptr) FlushD3DDeviceBatch(d3d.currentDevice);
  if (d3d.object == nullptr) return -1;
  // Tested ahead of the twin, so a zero radius gives -1 on both kinds of target; it also keeps a
  // zero divisor away from the ratio of the radii.
  if (rx == 0 || ry == 0) return -1;
  if (d3d.softwareTarget) return Twin().DrawOval(x, y, rx, ry, color, fill);
  // A negative radius draws the same figure as its positive value.
  const int64_t a = Abs64(rx), b = Abs64(ry);
  // This limit holds only for the device's own drawing, as the twin has already taken its calls.
  // Refusing here leaves the scene and texture untouched.
  if (!ellipsefigure::Scannable(a, b)) return -1;
  if (D3DDrawAreaEmpty()) return 0;
  BeginShape();
  int ox, oy;
  GetD3DWindowFrontOffset(&ox, &oy);
  const int64_t cx = int64_t{x} + ox, cy = int64_t{y} + oy;
  {
    Curve k(color, DrawArea(), ox, oy);
    // Only Span reads the row table, so an outline goes without it.
    if (fill != 0) k.AllocateRows();
    // The parameter is auto& because WithScan chooses the scan's type from the radii, and one body
    // has to serve each type.
    ellipsefigure::WithScan(a, b, [&](auto& scan) {
      if (fill != 0) {
        ellipsefigure::Filled<ellipsefigure::FinalRows::Upper>(
            scan, cx, cy, k.clip(), [&](int64_t row, int64_t l, int64_t r) { k.Span(row, l, r); });
      } else {
        ellipsefigure::Outline(scan, cx, cy, k.clip(), [&](int64_t px, int64_t py) { k.Plot(px, py); });
      }
    });
  }
  return EndShape();
}
