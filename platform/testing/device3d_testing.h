// What tests change in the 3D device: what it offers, so that a renderer's
// fall-backs can run (larger limits, missing formats), and which loops it
// takes.
#pragma once

#include "platform/device3d.h"

namespace platform {

// Devices opened from now on offer `profile` instead of the default one.
void setDevice3DProfile(const Device3DProfile& profile);
// Devices opened from now on offer the default profile again.
void resetDevice3DProfile();
// With it on, every draw takes the generic pixel path (the reference every
// specialised loop must equal) and no quad is copied by rows.  (The vector
// widths the loops use follow cpu::limitVectors.)
void setDevice3DGenericOnly(bool on);

}  // namespace platform
