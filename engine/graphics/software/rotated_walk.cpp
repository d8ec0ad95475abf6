// The set-up of the turned picture and its inverse mapping.
#include "engine/graphics/software/rotated_walk.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kOne = 262144.0;                   // 1 << 18
constexpr double kHalfSizeLimit = 4398046511104.0;  // 2^42: corners stay far inside 64 bits
constexpr double kPlaneLimit = 1073741824.0;        // 2^30: row starts and steps stay inside 32 bits

// A double truncated toward zero, when it lies strictly inside +-limit.
bool Truncated(double value, double limit, int64_t* out) {
  // The range test must precede the cast, since converting a double that int64_t can't hold is
  // undefined.
  if (!(std::fabs(value) < limit)) return false;  // also NaN
  *out = static_cast<int64_t>(value);
  return true;
}

// Has no range check of its own, so it is for sines and cosines only, whose results stay within
// +-262144; 0.5 becomes 131072.
int32_t Fixed(double value) { return static_cast<int32_t>(value * kOne); }

}  // namespace

bool SetUpRotatedPicture(int x, int y, double scale, double angle, int width, int height, RotatedPicture* out) {
  if (!std::isfinite(scale) || !std::isfinite(angle) || scale == 0.0) return false;
  const int64_t sa = Fixed(std::sin(angle)), ca = Fixed(std::cos(angle)), sn = Fixed(std::sin(-angle));
  int64_t hw = 0, hh = 0, dudx = 0, dvdx = 0;
  // Half sizes are whole pixels, the fraction dropped: width 5 at scale 1 gives 2. The steps
  // divide by the scale, so at angle 0 and scale 2 dudx is 131072, half a texel per pixel. A
  // negative scale flips the signs of both.
  if (!Truncated(width * scale * 0.5, kHalfSizeLimit, &hw) || !Truncated(height * scale * 0.5, kHalfSizeLimit, &hh) ||
      !Truncated(static_cast<double>(ca) / scale, 2147483648.0, &dudx) ||
      !Truncated(static_cast<double>(sn) / scale, 2147483648.0, &dvdx)) {
    return false;
  }
  RotatedPicture p{};
  const int64_t cx = int64_t{x} * (int64_t{1} << 18), cy = int64_t{y} * (int64_t{1} << 18);
  // Whole pixels times 18-bit fractions give 14.18 directly. Each product stays within 2^60, so
  // the sums fit 64 bits. A 4 x 2 graph at (10, 10), unscaled and unturned, has corners from (8,
  // 9) to (12, 11), and its box runs from (6, 7) to (16, 15).
  p.corners[0] = {cx - hw * ca + hh * sa, cy - hw * sa - hh * ca};
  p.corners[1] = {cx - hw * ca - hh * sa, cy - hw * sa + hh * ca};
  p.corners[2] = {cx + hw * ca - hh * sa, cy + hw * sa + hh * ca};
  p.corners[3] = {cx + hw * ca + hh * sa, cy + hw * sa - hh * ca};
  // Division rounds toward zero, so a corner at -0.5 counts as 0, not -1; the margin of 2 still
  // keeps it inside the box.
  int64_t minX = p.corners[0].x / (1 << 18), maxX = minX;
  int64_t minY = p.corners[0].y / (1 << 18), maxY = minY;
  for (const FixedPoint64& c : p.corners) {
    minX = std::min(minX, c.x / (1 << 18));
    maxX = std::max(maxX, c.x / (1 << 18));
    minY = std::min(minY, c.y / (1 << 18));
    maxY = std::max(maxY, c.y / (1 << 18));
  }
  p.boxLeft = minX - 2;
  p.boxTop = minY - 2;
  p.boxRight = maxX + 4;
  p.boxBottom = maxY + 4;
  p.dudx = static_cast<int32_t>(dudx);
  p.dvdx = static_cast<int32_t>(dvdx);
  *out = p;
  return true;
}

bool SetUpRotatedPlane(int x, int y, double scale, double angle, int width, int height, const RotatedPicture& picture,
                       const Rect& box, RotatedPlane* out) {
  const int64_t sn = Fixed(std::sin(-angle)), cn = Fixed(std::cos(-angle));
  const int64_t uCentre = int64_t{width >> 1} << 18, vCentre = int64_t{height >> 1} << 18;
  auto at = [&](int px, int py, int64_t* u, int64_t* v) {
    const int64_t dx = int64_t{px} - x, dy = int64_t{py} - y;
    int64_t uq = 0, vq = 0;
    if (!Truncated(static_cast<double>(dx * cn - dy * sn) / scale, kPlaneLimit, &uq) ||
        !Truncated(static_cast<double>(dy * cn + dx * sn) / scale, kPlaneLimit, &vq)) {
      return false;
    }
    *u = uq + uCentre;
    *v = vq + vCentre;
    return true;
  };
  int64_t uTop = 0, vTop = 0, uBottom = 0, vBottom = 0, unused = 0;
  // u and v are linear in the pixel position, so their extremes over the box lie at its corners,
  // and testing these four covers every pixel between them.
  if (!at(box.left, box.top, &uTop, &vTop) || !at(box.left, box.bottom, &uBottom, &vBottom) ||
      !at(box.right, box.top, &unused, &unused) || !at(box.right, box.bottom, &unused, &unused)) {
    return false;
  }
  // Divides the steps below, hence the need for a box that isn't empty.
  const int64_t rows = int64_t{box.bottom} - box.top;
  // Negative values wrap into unsigned form, where the walk's additions are defined modulo 2^32.
  out->u = static_cast<uint32_t>(uTop);
  out->v = static_cast<uint32_t>(vTop);
  out->dudx = static_cast<uint32_t>(picture.dudx);
  out->dvdx = static_cast<uint32_t>(picture.dvdx);
  // The row step is the left edge's whole change shared over the rows and truncated: 1000 over 3
  // rows steps by 333, so the drift stays under one unit of 2^-18 texel per row.
  out->dudy = static_cast<uint32_t>((uBottom - uTop) / rows);
  out->dvdy = static_cast<uint32_t>((vBottom - vTop) / rows);
  return true;
}
