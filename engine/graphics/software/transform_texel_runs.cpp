// The texels of a stretched walk's rows (transform_texel_runs.h).
#include "engine/graphics/software/transform_texel_runs.h"

#include <algorithm>

namespace transformkernel {

// Each pixel takes 0x10000 from the accumulator and each texel adds stepX, which must be above 0:
// it is a divisor, and the inner loop ends only by lifting acc past 0.
std::vector<TexelRun> RunsOf(const StretchWalk& w) {
  std::vector<TexelRun> runs;
  runs.reserve(static_cast<size_t>(std::min<int64_t>(w.width, (int64_t{w.width} << 16) / w.stepX + 2)));
  int64_t acc = w.startX;
  int32_t texel = 0;
  for (int x = 0;;) {
    // The pixels that show this texel: until the accumulator reaches 0.
    int64_t run = (acc + 0xFFFF) >> 16;
    int n = run < w.width - x ? static_cast<int>(run) : w.width - x;
    runs.push_back({texel, n});
    x += n;
    if (x >= w.width) break;
    // With startX and stepX both 0x18000, acc goes to -0x8000, 0x10000, 0, 0x18000: runs of 2, 1,
    // 2 pixels.
    acc -= run << 16;
    do {
      // A step below 0x10000 may pass over texels; those get no run.
      ++texel;
      acc += w.stepX;
    } while (acc <= 0);
  }
  return runs;
}

std::vector<ptrdiff_t> OffsetsOf(const std::vector<TexelRun>& runs, int step) {
  std::vector<ptrdiff_t> at;
  // Texel 2 over 3 pixels, step 4, gives 8, 8, 8.
  for (const TexelRun& run : runs) at.insert(at.end(), static_cast<size_t>(run.pixels), ptrdiff_t{run.texel} * step);
  return at;
}

SpreadBuffers::SpreadBuffers(const StretchWalk& walk, int bytes, bool plane) {
  const std::vector<TexelRun> runs = RunsOf(walk);
  texelAt_ = OffsetsOf(runs, walk.texelStep);
  texels_.resize(texelAt_.size() * static_cast<size_t>(bytes));
  if (plane) {
    alphaAt_ = OffsetsOf(runs, walk.alphaStep);
    alpha_.resize(alphaAt_.size());
  }
  // Taken after the last resize, which could move the storage.
  texelAt = texelAt_.data();
  alphaAt = plane ? alphaAt_.data() : nullptr;
  texels = texels_.data();
  alpha = plane ? alpha_.data() : nullptr;
}

SpreadBuffers::~SpreadBuffers() = default;

}  // namespace transformkernel
