// What tests change in the 3D device: what it offers, so that a renderer's
// fall-backs can run (larger limits, missing formats), and which loops it
// takes; and what they read of each device: the calls it accepted and its
// counts.  A program that links these watches every device from its start.
#pragma once

#include <string>
#include <vector>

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

// What a device did since it was made.
struct Device3DCounters {
  int scenes = 0;
  int draws = 0;              // accepted draw calls
  int drawsOutsideScene = 0;  // refused because no scene was open
  int triangles = 0;          // triangles handed to the rasteriser
  int lines = 0;
  int points = 0;
  int loads = 0;
};
Device3DCounters device3DCounters(const Device3D& device);

// Switches the device's call log on or off, emptied.  While on, it keeps one
// line for each state change, draw and load the device accepts ("renderState
// sourceBlend one", "draw triangleList 0x144 6", ...).
void setDevice3DCallLog(const Device3D& device, bool on);
const std::vector<std::string>& device3DCallLog(const Device3D& device);

}  // namespace platform
