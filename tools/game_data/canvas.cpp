// Floating-point RGB pictures with anti-aliased shapes (see canvas.h).
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace gamedata {

namespace {

// Builds shapes and paints as functions of a point, then samples them once per pixel to colour a
// grid of floating-point colours. Shape builders return signed distances, which the combining
// functions wrap using max, min and negation. The canvas methods evaluate shape and paint at x +
// 0.5, y + 0.5 and turn the distance into coverage or a hard in-or-out choice. Lambdas capture by
// value, so a returned function outlives its builder's arguments. Channels stay in floating point
// until bgrRows rounds them to bytes.
double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0)); }

}  // namespace

Color Hex(uint32_t rgb) {
  return Color{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

Color Mix(const Color& a, const Color& b, double t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Shrinks the box by the radius, measures to that inner box, then subtracts the radius to round
// the corners. For a 0 to 10 square with radius 2, hx and hy are 3; the centre gives 0 + (-3) - 2
// = -5, its depth below the nearest side.
Distance RoundedRect(double left, double top, double right, double bottom, double radius) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
  return [=](double x, double y) {
    const double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
  };
}

Distance Circle(double cx, double cy, double radius) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) - radius; };
}

Distance Capsule(double x0, double y0, double x1, double y1, double radius) {
  return [=](double x, double y) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    // Projects the point onto the segment and clamps to its ends, which makes the caps round.
    // Coinciding ends give t = 0, so the capsule becomes a circle instead of dividing by zero.
    const double t = len2 > 0 ? Clamp01(((x - x0) * dx + (y - y0) * dy) / len2) : 0.0;
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - radius;
  };
}

Distance Ellipse(double cx, double cy, double rx, double ry) {
  // Distance scaled by the smaller radius: close enough for smooth edges.
  return [=](double x, double y) {
    const double k = std::hypot((x - cx) / rx, (y - cy) / ry);
    return (k - 1.0) * std::min(rx, ry);
  };
}

Distance ConvexPolygon(std::vector<std::pair<double, double>> corners) {
  double area = 0;
  for (size_t i = 0; i < corners.size(); ++i) {
    const auto& [x0, y0] = corners[i];
    const auto& [x1, y1] = corners[(i + 1) % corners.size()];
    area += x0 * y1 - x1 * y0;
  }
  // The sign of the summed cross products (twice the area) tells the turning order; multiplying by
  // it keeps the outer side positive for either order.
  const double turn = area >= 0 ? 1.0 : -1.0;
  return [corners, turn](double x, double y) {
    double d = -1e9;
    for (size_t i = 0; i < corners.size(); ++i) {
      const auto& [x0, y0] = corners[i];
      const auto& [x1, y1] = corners[(i + 1) % corners.size()];
      const double len = std::hypot(x1 - x0, y1 - y0);
      // A repeated corner makes an edge of no length, which has no direction and would divide by
      // zero.
      if (len == 0) continue;
      // Distance to the edge's line, positive on the outer side.
      d = std::max(d, turn * ((x - x0) * (y1 - y0) - (y - y0) * (x1 - x0)) / len);
    }
    return d;
  };
}

Distance Intersect(Distance a, Distance b) {
  return [a, b](double x, double y) { return std::max(a(x, y), b(x, y)); };
}

Distance Union(Distance a, Distance b) {
  return [a, b](double x, double y) { return std::min(a(x, y), b(x, y)); };
}

Distance Subtract(Distance a, Distance b) {
  return [a, b](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}

Distance Outline(Distance shape, double width) {
  return [shape, width](double x, double y) {
    const double d = shape(x, y);
    // Inside the band both terms are negative. With width 2, d = -1 gives max(-1, -1) = -1, while
    // d = -3 gives max(-3, 1) = 1, outside.
    return std::max(d, -d - width);
  };
}

Paint Solid(const Color& c) {
  return [c](double, double) { return c; };
}

Paint VerticalGradient(double top, double bottom, const Color& topColor, const Color& bottomColor) {
  return [=](double, double y) { return Mix(topColor, bottomColor, Clamp01((y - top) / (bottom - top))); };
}

Canvas::Canvas(int width, int height, const Color& fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

void Canvas::blend(int x, int y, const Color& c, double alpha) {
  // Skipping here lets callers draw over the border; set() has no such check and needs a pixel
  // within the canvas.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Color& p = pixels_[Index(x, y)];
  p = Mix(p, c, Clamp01(alpha));
}

void Canvas::fill(const Paint& paint) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) set(x, y, paint(x + 0.5, y + 0.5));
  }
}

void Canvas::fillShape(const Distance& shape, const Paint& paint, double opacity) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // Coverage falls linearly over one pixel across the edge: distance -0.5 gives 1, 0 gives
      // 0.5, and 0.5 gives 0.
      const double coverage = Clamp01(0.5 - shape(cx, cy));
      if (coverage > 0) blend(x, y, paint(cx, cy), coverage * opacity);
    }
  }
}

void Canvas::fillShapeHard(const Distance& shape, const Paint& paint) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      if (shape(cx, cy) < 0) set(x, y, paint(cx, cy));
    }
  }
}

void Canvas::shadow(const Distance& shape, const Color& c, double opacity, double spread) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const double d = shape(x + 0.5, y + 0.5);
      // Smooth fall-off from the edge outwards.
      const double t = Clamp01(1.0 - (d + spread * 0.25) / spread);
      if (t > 0) blend(x, y, c, opacity * t * t);
    }
  }
}

Canvas Canvas::crop(int x, int y, int width, int height) const {
  Canvas out(width, height);
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      // Coordinates beyond the canvas take the nearest border pixel, so a crop reaching outside
      // repeats the edge.
      const int sx = std::clamp(x + i, 0, width_ - 1), sy = std::clamp(y + j, 0, height_ - 1);
      out.set(i, j, at(sx, sy));
    }
  }
  return out;
}

std::vector<uint8_t> Canvas::bgrRows() const {
  std::vector<uint8_t> out;
  out.reserve(pixels_.size() * 3);
  for (const Color& c : pixels_) {
    out.push_back(ToByte(c.b));
    out.push_back(ToByte(c.g));
    out.push_back(ToByte(c.r));
  }
  return out;
}

}  // namespace gamedata
