// What the 3D device offers and which of its loops it takes, as the tests
// may set them (platform/testing/device3d_testing.h); by default the
// default profile and the fastest loop that fits.
#pragma once

#include <cstdint>

#include "platform/device3d.h"

namespace platform {

// Half the size of each core's second-level cache (of 1 MiB where the
// system does not say).
int64_t defaultStreamedCopyBytes();

struct Device3DSettings {
  bool profileReplaced = false;
  Device3DProfile profile;   // what the device offers while replaced
  bool genericOnly = false;  // every draw takes the generic pixel path
  // Unscaled copies of at least this many bytes are stored past the caches:
  // by default half of what the core's own cache holds, as a copy that
  // large pushes most else out of it and is itself pushed out before it is
  // read again.
  int64_t streamedCopyBytes = defaultStreamedCopyBytes();
};

Device3DSettings& device3DSettings();

}  // namespace platform
