// The one host the layer talks to: the SDL host unless a test installed
// another.
#include "platform/host.h"

#include "platform/audio_output.h"
#include "platform/sdl_host.h"

namespace platform {

namespace {
std::unique_ptr<Host> g_host;
}

Host& host() {
  if (!g_host) g_host = std::make_unique<SdlHost>();
  return *g_host;
}

void setHost(std::unique_ptr<Host> h) { g_host = std::move(h); }

bool hasHost() { return g_host != nullptr; }

std::unique_ptr<audio::Output> Host::openAudioOutput() { return audio::makeNullOutput(); }

}  // namespace platform
