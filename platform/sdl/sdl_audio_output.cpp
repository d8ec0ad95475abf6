// The real output: SDL's default audio device at 44100 Hz, 16-bit stereo.
// SDL's audio thread calls the mixer and does nothing else.
#include <SDL2/SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_output.h"
#include "platform/sdl/sdl_host.h"
#include "platform/posix/stderr_capture.h"
#include "platform/text.h"

namespace platform::audio {

namespace {

constexpr int kOutputRate = 44100;
constexpr int kOutputFrames = 1024;

class SdlOutput : public Output {
 public:
  ~SdlOutput() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystemReady_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // On failure says so in one line; the sound libraries' own reports of
  // their search (a line for each card and setting tried) are held back.
  bool open() {
    StandardErrorCapture quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      quiet.release();
      std::fprintf(stderr, "no sound device: playing silently (%s)\n", SDL_GetError());
      return false;
    }
    subsystemReady_ = true;
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kOutputFrames;
    want.callback = &SdlOutput::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      const std::string why = SDL_GetError();
      const int devices = SDL_GetNumAudioDevices(0);
      quiet.release();
      // Without any device SDL's reason says nothing more than the line.
      if (devices > 0) {
        std::fprintf(stderr, "no sound device: playing silently (%s)\n", why.c_str());
      } else {
        std::fprintf(stderr, "no sound device: playing silently\n");
      }
      return false;
    }
    return true;
  }

  int sampleRate() const override { return kOutputRate; }
  DeviceCaps caps() const override { return DeviceCaps{}; }

  std::vector<DeviceEntry> devices() const override {
    const char* driver = SDL_GetCurrentAudioDriver();
    const std::string module = text::utf8ToSjis(driver != nullptr ? driver : "");
    std::vector<DeviceEntry> out;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
      const char* name = SDL_GetAudioDeviceName(i, 0);
      out.push_back(DeviceEntry{module, text::utf8ToSjis(name != nullptr ? name : "")});
    }
    if (out.empty()) out.push_back(DeviceEntry{module, "default"});
    return out;
  }

  void start(Mixer* mixer) override {
    SDL_LockAudioDevice(device_);
    mixer_ = mixer;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
  }

  void catchUp() override {}

 private:
  static void fill(void* self, Uint8* stream, int len) {
    auto* output = static_cast<SdlOutput*>(self);
    const int frames = len / 4;
    if (output->mixer_ == nullptr) {
      SDL_memset(stream, 0, static_cast<size_t>(len));
      return;
    }
    output->mixer_->mix(reinterpret_cast<int16_t*>(stream), frames);
  }

  bool subsystemReady_ = false;
  SDL_AudioDeviceID device_ = 0;
  Mixer* mixer_ = nullptr;
};

}  // namespace

std::unique_ptr<Output> openSdlOutput() {
  auto output = std::make_unique<SdlOutput>();
  if (!output->open()) return nullptr;
  return output;
}

}  // namespace platform::audio

namespace platform {

std::unique_ptr<audio::Output> SdlHost::openAudioOutput() { return audio::openSdlOutput(); }

}  // namespace platform
