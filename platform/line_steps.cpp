// The steps of a line, whole or inside a rectangle: which steps fall inside
// is found from the line's own stepping rule, so that a walk starts and ends
// there and no pixel outside is ever visited.
#include "platform/line_steps.h"

#include <algorithm>

namespace platform::linesteps {

namespace {

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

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

Steps whole(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  Steps s{};
  const int64_t dx = x2 - x1, dy = y2 - y1;
  s.xMajor = Abs(dx) >= Abs(dy);
  s.major = s.xMajor ? Abs(dx) : Abs(dy);
  s.minor = s.xMajor ? Abs(dy) : Abs(dx);
  s.a0 = s.xMajor ? x1 : y1;
  s.b0 = s.xMajor ? y1 : x1;
  s.sa = (s.xMajor ? dx : dy) < 0 ? -1 : 1;
  s.sb = (s.xMajor ? dy : dx) < 0 ? -1 : 1;
  s.first = 0;
  s.end = s.major;
  return s;
}

Steps inside(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Rect& clip) {
  for (int64_t v : {x1, y1, x2, y2}) {
    if (v < -kCoordinateLimit || v > kCoordinateLimit) return Steps{};
  }
  if (clip.empty()) return Steps{};
  Steps w = whole(x1, y1, x2, y2);
  if (w.major == 0) return w;
  w.end = 0;
  const int64_t aLow = w.xMajor ? clip.left : clip.top, aHigh = w.xMajor ? clip.right : clip.bottom;
  const int64_t bLow = w.xMajor ? clip.top : clip.left, bHigh = w.xMajor ? clip.bottom : clip.right;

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
