// The circle's test hook, built into the tests only: it watches every circle
// from the start of the program.
#include "engine/graphics/software/circle_testing.h"

namespace {

CircleWork g_lastWork;
[[maybe_unused]] const bool g_watching = (g_circleWorkWatch = &g_lastWork, true);

}  // namespace

CircleWork LastCircleWork() { return g_lastWork; }
