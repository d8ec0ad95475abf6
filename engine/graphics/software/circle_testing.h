// Test access to the circle's work (see circle_work.h).  Defined beside the
// tests, not in the program.
#pragma once

#include "engine/graphics/software/circle_work.h"

CircleWork LastCircleWork();
