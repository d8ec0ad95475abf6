// The one host the layer talks to: the SDL host unless a test installed
// another.
#include "platform/host.h"

#include "platform/audio/audio_output.h"
#include "platform/sdl/sdl_host.h"

namespace platform {

namespace {
// Never destroyed: no program code runs at the process's exit, where a host
// would close its window on a display that may be gone (Xlib exits when the
// X server goes away, and closing the window then waits for ever).
std::unique_ptr<Host>& held() {
  static auto* h = new std::unique_ptr<Host>();
  return *h;
}
}  // namespace

Host& host() {
  if (!held()) held() = std::make_unique<SdlHost>();
  return *held();
}

void setHost(std::unique_ptr<Host> h) { held() = std::move(h); }

bool hasHost() { return held() != nullptr; }

std::unique_ptr<audio::Output> Host::openAudioOutput() { return audio::makeNullOutput(); }

std::vector<input::JoypadInstance> Host::joypads() { return {}; }

int Host::openJoypad(int) { return -1; }

bool Host::readJoypad(int, input::RawJoypadState&) { return false; }

void Host::closeJoypad(int) {}

bool Host::imeCandidates(input::ImeCandidates&) { return false; }

}  // namespace platform
