// Where the sound device's mix goes.  The host opens one output per device:
// the SDL host an output on SDL's audio thread, the headless host a null
// output that mixes nothing but moves the buffers on with the layer clock.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio.h"

namespace platform::audio {

class Mixer;

class Output {
 public:
  virtual ~Output() = default;

  // Frames per second of the output (16-bit stereo).
  virtual int sampleRate() const = 0;
  virtual DeviceCaps caps() const = 0;
  virtual std::vector<DeviceEntry> devices() const = 0;

  // Starts taking frames from the mixer, which outlives the output.
  virtual void start(Mixer* mixer) = 0;
  // Brings the mixer up to the present before a buffer is looked at or
  // changed: the null output advances it by the time passed; an output
  // that pulls by itself has nothing to do.
  virtual void catchUp() = 0;
};

// An output that reports `caps` (the headless host's tests choose them).
std::unique_ptr<Output> makeNullOutput(const DeviceCaps& caps = DeviceCaps{});
// SDL's default audio device; null when it cannot be opened.
std::unique_ptr<Output> openSdlOutput();

}  // namespace platform::audio
