// The steps of a line, whole or inside a rectangle: which steps fall inside
// is found from the line's own stepping rule, so that a walk starts and ends
// there and no pixel outside is ever visited.
#include "platform/shapes/line_steps.h"

#include <algorithm>

namespace platform::linesteps {

namespace {

// ceil(a / b) for b > 0, held below 2^62 (beyond any line's step count).
// A product of on-screen coordinates fits 64 bits: one hardware division
// then, instead of the 128-bit library calls every line would pay for.
int64_t CeilDiv(__int128 a, int64_t b) {
  constexpr int64_t kLimit = int64_t{1} << 62;
  if (a >= -kLimit && a <= kLimit) {
    const int64_t n = static_cast<int64_t>(a);
    const int64_t q = n / b;
    return q + (n > 0 && q * b != n ? 1 : 0);
  }
  __int128 q = a / b;
  if (a > 0 && q * b != a) ++q;
  const __int128 limit = static_cast<__int128>(kLimit);
  return static_cast<int64_t>(q > limit ? limit : q < -limit ? -limit : q);
}

// The steps k (from 0) whose coordinate start + step x k lies in [low, high).
void AxisSteps(int64_t start, int step, int64_t low, int64_t high, int64_t* first, int64_t* end) {
  if (step > 0) {
    *first = low - start;
    *end = high - start;
  } else {
    *first = start - high + 1;
    *end = start - low + 1;
  }
}

}  // namespace

Steps inside(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Rect& clip) {
  for (int64_t v : {x1, y1, x2, y2}) {
    if (v < -kCoordinateLimit || v > kCoordinateLimit) return Steps{};
  }
  if (clip.empty()) return Steps{};
  Steps w = whole(x1, y1, x2, y2);
  if (w.major == 0) return w;
  const int64_t aLow = w.xMajor ? clip.left : clip.top, aHigh = w.xMajor ? clip.right : clip.bottom;
  const int64_t bLow = w.xMajor ? clip.top : clip.left, bHigh = w.xMajor ? clip.bottom : clip.right;
  // The pixels lie between the first and the last, which is floor((major -
  // 1) x minor / major) = minor - 1 minor steps along (none when minor is
  // 0): when both are inside, so is every step, found without a division.
  const int64_t aLast = w.a0 + w.sa * (w.major - 1), bLast = w.b0 + w.sb * (w.minor > 0 ? w.minor - 1 : 0);
  auto held = [](int64_t v, int64_t low, int64_t high) { return v >= low && v < high; };
  if (held(w.a0, aLow, aHigh) && held(aLast, aLow, aHigh) && held(w.b0, bLow, bHigh) && held(bLast, bLow, bHigh)) {
    return w;
  }
  w.end = 0;

  int64_t first = 0, end = w.major;
  int64_t f, e;
  AxisSteps(w.a0, w.sa, aLow, aHigh, &f, &e);
  first = std::max(first, f);
  end = std::min(end, e);
  // The minor coordinate takes floor(k x minor / major) steps: its range of
  // step counts [qFirst, qEnd) holds for k from ceil(qFirst x major / minor)
  // up to ceil(qEnd x major / minor).
  int64_t qFirst, qEnd;
  AxisSteps(w.b0, w.sb, bLow, bHigh, &qFirst, &qEnd);
  if (w.minor == 0) {
    if (!(qFirst <= 0 && 0 < qEnd)) return w;
  } else {
    if (qFirst > 0) first = std::max(first, CeilDiv(static_cast<__int128>(qFirst) * w.major, w.minor));
    if (qEnd <= 0) return w;
    end = std::min(end, CeilDiv(static_cast<__int128>(qEnd) * w.major, w.minor));
  }
  w.first = first;
  w.end = end;
  return w;
}

}  // namespace platform::linesteps
