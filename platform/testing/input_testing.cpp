// The tests' changes to the input state (see input_testing.h).
#include "platform/testing/input_testing.h"

#include "platform/window/input_state.h"

namespace platform::input {

void loseDevices() {
  for (auto& [handle, device] : inputState().devices) device.acquired = false;
}

void resetForTests() {
  releaseSystem();
  inputState() = InputState{};
}

}  // namespace platform::input
