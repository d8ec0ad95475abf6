// The tests' settings of the 3D device (see device3d_testing.h).
#include "platform/testing/device3d_testing.h"

#include "platform/device3d/device3d_settings.h"

namespace platform {

void setDevice3DProfile(const Device3DProfile& profile) {
  device3DSettings().profileReplaced = true;
  device3DSettings().profile = profile;
}

void resetDevice3DProfile() {
  device3DSettings().profileReplaced = false;
  device3DSettings().profile = Device3DProfile{};
}

void setDevice3DGenericOnly(bool on) { device3DSettings().genericOnly = on; }

}  // namespace platform
