// The SDL host's joypads: SDL's joysticks by device index, opened on demand
// and read raw, the hat positions turned into directions.
#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/sdl/sdl_host.h"

namespace platform {

namespace {

uint32_t HatDirection(uint8_t sdlHat) {
  switch (sdlHat) {
    case SDL_HAT_UP:
      return 0;
    case SDL_HAT_RIGHTUP:
      return 4500;
    case SDL_HAT_RIGHT:
      return 9000;
    case SDL_HAT_RIGHTDOWN:
      return 13500;
    case SDL_HAT_DOWN:
      return 18000;
    case SDL_HAT_LEFTDOWN:
      return 22500;
    case SDL_HAT_LEFT:
      return 27000;
    case SDL_HAT_LEFTUP:
      return 31500;
    default:
      return input::kHatCentred;
  }
}

}  // namespace

bool SdlHost::joystickReady() {
  if (!joystickReady_) {
    // Joypads are read (and looked for) only when asked, not at every pump
    // of the window's events: a program without joypads pays nothing.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    joystickReady_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  }
  return joystickReady_;
}

std::vector<input::JoypadInstance> SdlHost::joypads() {
  std::vector<input::JoypadInstance> out;
  if (!joystickReady()) return out;
  SDL_JoystickUpdate();  // finds joypads plugged in since the last look
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
    const char* name = SDL_JoystickNameForIndex(i);
    input::JoypadInstance j;
    j.id = i;
    j.instanceName = name != nullptr ? name : "";
    j.productName = j.instanceName;
    out.push_back(j);
  }
  return out;
}

int SdlHost::openJoypad(int instanceId) {
  if (!joystickReady()) return -1;
  SDL_Joystick* joystick = SDL_JoystickOpen(instanceId);
  if (joystick == nullptr) return -1;
  const int handle = nextJoypad_++;
  joysticks_[handle] = joystick;
  return handle;
}

bool SdlHost::readJoypad(int handle, input::RawJoypadState& out) {
  auto it = joysticks_.find(handle);
  if (it == joysticks_.end()) return false;
  SDL_Joystick* joystick = it->second;
  SDL_JoystickUpdate();
  out = input::RawJoypadState{};
  const int axes = std::min(SDL_JoystickNumAxes(joystick), input::kJoypadAxes);
  for (int i = 0; i < axes; ++i) out.axes[i] = SDL_JoystickGetAxis(joystick, i);
  const int buttons = std::min(SDL_JoystickNumButtons(joystick), input::kJoypadButtons);
  for (int i = 0; i < buttons; ++i) out.buttons[i] = SDL_JoystickGetButton(joystick, i) != 0;
  const int hats = std::min(SDL_JoystickNumHats(joystick), input::kJoypadHats);
  for (int i = 0; i < hats; ++i) out.hats[i] = HatDirection(SDL_JoystickGetHat(joystick, i));
  return true;
}

void SdlHost::closeJoypad(int handle) {
  auto it = joysticks_.find(handle);
  if (it == joysticks_.end()) return;
  SDL_JoystickClose(it->second);
  joysticks_.erase(it);
}

void SdlHost::closeJoypads() {
  for (auto& [handle, joystick] : joysticks_) SDL_JoystickClose(joystick);
  joysticks_.clear();
  if (joystickReady_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  joystickReady_ = false;
}

}  // namespace platform
