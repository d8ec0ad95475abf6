// An RGB picture in floating point for the game's generated artwork: fills,
// gradients and anti-aliased shapes given by signed distances, alpha
// blending, crops and copies, and the 24-bit pixels a BMP file stores.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace gamedata {

struct Color {
  double r = 0;
  double g = 0;
  double b = 0;
};

// Colour from 0xRRGGBB.
Color Hex(uint32_t rgb);
Color Mix(const Color& a, const Color& b, double t);

// Signed distance of a pixel centre to a shape's edge: negative inside.
using Distance = std::function<double(double x, double y)>;
// The colour of a shape at a pixel centre (for gradients).
using Paint = std::function<Color(double x, double y)>;

// Shapes as signed distances.
Distance RoundedRect(double left, double top, double right, double bottom, double radius);
Distance Circle(double cx, double cy, double radius);
Distance Capsule(double x0, double y0, double x1, double y1, double radius);
Distance Ellipse(double cx, double cy, double rx, double ry);
// A convex polygon (corners in either turning order).
Distance ConvexPolygon(std::vector<std::pair<double, double>> corners);
// Both shapes at once, either shape, and the first without the second.
Distance Intersect(Distance a, Distance b);
Distance Union(Distance a, Distance b);
Distance Subtract(Distance a, Distance b);
// The band between the shape's edge and `width` inside it.
Distance Outline(Distance shape, double width);

Paint Solid(const Color& c);
Paint VerticalGradient(double top, double bottom, const Color& topColor, const Color& bottomColor);

class Canvas {
 public:
  Canvas(int width, int height, const Color& fill = Color{});

  int width() const { return width_; }
  int height() const { return height_; }
  Color at(int x, int y) const { return pixels_[Index(x, y)]; }
  void set(int x, int y, const Color& c) { pixels_[Index(x, y)] = c; }
  // Mixes a colour into a pixel by `alpha` (0 to 1); outside pixels are skipped.
  void blend(int x, int y, const Color& c, double alpha);

  void fill(const Paint& paint);
  // Paints the shape with anti-aliased edges, at `opacity`.
  void fillShape(const Distance& shape, const Paint& paint, double opacity = 1.0);
  // Paints the shape with hard edges (every pixel fully in or out).
  void fillShapeHard(const Distance& shape, const Paint& paint);
  // A soft shadow: the shape blurred over `spread` pixels.
  void shadow(const Distance& shape, const Color& c, double opacity, double spread);

  Canvas crop(int x, int y, int width, int height) const;
  // 24-bit rows top-down, each pixel blue, green, red.
  std::vector<uint8_t> bgrRows() const;

 private:
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }

  int width_;
  int height_;
  std::vector<Color> pixels_;
};

}  // namespace gamedata
