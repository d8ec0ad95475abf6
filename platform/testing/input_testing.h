// What tests do to the input state beyond what a host's events do.
#pragma once

#include "platform/input.h"

namespace platform::input {

// Every acquired device loses its acquisition, as when another program takes
// the device away.
void loseDevices();
// Releases the input system and forgets every device, key, button and
// composition.
void resetForTests();

}  // namespace platform::input
