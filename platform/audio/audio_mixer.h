// The software mixer behind a sound device: it owns the device's buffers and
// sums the playing ones, resampled to the output rate, into 16-bit stereo.
// Everything in it is guarded by its mutex, which the output thread takes
// for each mix.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio.h"

namespace platform::audio {

// Sample bytes come from malloc, so that a buffer can take a block decoded
// elsewhere as its own.
struct FreeSamples {
  void operator()(uint8_t* bytes) const { std::free(bytes); }
};
struct Buffer {
  Device* device = nullptr;
  bool primary = false;
  PcmFormat format;
  std::unique_ptr<uint8_t, FreeSamples> data;
  uint32_t bytes = 0;  // the size of `data`
  uint32_t frames = 0;
  // Position in frames, 32.32 fixed point, and the step per output frame.
  uint64_t position = 0;
  uint64_t step = 0;
  bool playing = false;
  bool looping = false;
  // A lock: of the buffer's own bytes when it was idle (the mixer leaves
  // the buffer alone until the unlock), else of the copy in `staging`,
  // written back at unlock.
  bool locked = false;
  bool lockedInPlace = false;
  uint32_t lockOffset = 0;
  uint32_t lockBytes = 0;
  std::vector<uint8_t> staging;
  // Every byte of `data` is silence (0, or 0x80 at 8 bits), as a new
  // buffer's are: the mixer then only moves the buffer on.  Kept at each
  // unlock; a buffer that held sound stays unmarked even when silenced.
  bool silent = true;

  // Whether the mixer takes frames from the buffer now.
  bool sounding() const { return playing && !primary && frames > 0 && !lockedInPlace; }
};

class Mixer {
 public:
  explicit Mixer(int outputRate) : outputRate_(outputRate) {}

  int outputRate() const { return outputRate_; }
  std::mutex& mutex() { return mutex_; }

  // Under the mutex.
  Buffer* add(std::unique_ptr<Buffer> buffer);
  void remove(Buffer* buffer);
  uint64_t stepFor(int sampleRate) const;

  // Take the mutex themselves.
  void mix(int16_t* out, int frames);
  void advance(uint64_t frames);

 private:
  void skip(uint64_t frames);

  int outputRate_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::vector<int32_t> sums_;
};

}  // namespace platform::audio
