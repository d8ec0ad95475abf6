// The drawing state that both back ends keep a pointer to.
#pragma once

#include "engine/system/engine_types.h"

struct DrawScreenState {
  int drawTarget;
  Rect windowOffset;  // the client area on the desktop, for the front screen
  int maskValid;
};
