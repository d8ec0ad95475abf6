// The circle's test hook, built into the tests only.
#include "engine/graphics/software/circle_testing.h"

CircleWork LastCircleWork() { return g_lastCircleWork; }
