// The null output of the headless host: it mixes nothing and moves every
// buffer on by the frames that the layer clock says have been played, so a
// manual clock drives playback in tests.
#include <memory>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_output.h"
#include "platform/clock.h"

namespace platform::audio {

namespace {

constexpr int kNullOutputRate = 44100;
constexpr uint64_t kNsPerSecond = 1000000000ull;

// Frames of the output played in `ns` nanoseconds, without overflow.
uint64_t framesIn(uint64_t ns, uint64_t rate) {
  return ns / kNsPerSecond * rate + ns % kNsPerSecond * rate / kNsPerSecond;
}

class NullOutput : public Output {
 public:
  explicit NullOutput(const DeviceCaps& caps) : caps_(caps) {}

  int sampleRate() const override { return kNullOutputRate; }
  DeviceCaps caps() const override { return caps_; }
  std::vector<DeviceEntry> devices() const override { return {DeviceEntry{"null", "null output"}}; }

  void start(Mixer* mixer) override {
    mixer_ = mixer;
    startNs_ = lastNs_ = clock::counter();
    framesDone_ = 0;
  }

  void catchUp() override {
    if (mixer_ == nullptr) return;
    const uint64_t now = clock::counter();
    if (now < lastNs_) {
      // The clock was set back (a test resets it): count from here.
      startNs_ = now;
      framesDone_ = 0;
    }
    lastNs_ = now;
    const uint64_t due = framesIn(now - startNs_, kNullOutputRate);
    if (due > framesDone_) {
      mixer_->advance(due - framesDone_);
      framesDone_ = due;
    }
  }

 private:
  DeviceCaps caps_;
  Mixer* mixer_ = nullptr;
  uint64_t startNs_ = 0;
  uint64_t lastNs_ = 0;
  uint64_t framesDone_ = 0;
};

}  // namespace

std::unique_ptr<Output> makeNullOutput(const DeviceCaps& caps) { return std::make_unique<NullOutput>(caps); }

}  // namespace platform::audio
