// What tests read of the debugger's output: while capturing, the text goes
// here instead of standard error.
#pragma once

#include <string_view>

#include "platform/process.h"

namespace platform::debug {

// On: an empty capture starts; off: standard error again.
void setCapture(bool on);
// The text written since the capture started.
std::string_view captured();

}  // namespace platform::debug
