// What the 3D device offers and which of its loops it takes, as the tests
// may set them (platform/testing/device3d_testing.h); by default the
// default profile and the fastest loop that fits.
#pragma once

#include "platform/device3d.h"

namespace platform {

struct Device3DSettings {
  bool profileReplaced = false;
  Device3DProfile profile;   // what the device offers while replaced
  bool genericOnly = false;  // every draw takes the generic pixel path
};

Device3DSettings& device3DSettings();

}  // namespace platform
