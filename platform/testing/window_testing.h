// What tests do to the windows: keep the instance locks in a folder of their
// own and forget every window between tests.
#pragma once

#include <string_view>

#include "platform/window.h"

namespace platform {

// Where the instance locks live (default: the user's runtime directory).
void setInstanceLockDirectory(std::string_view directory);
// Forgets every window, class and message.
void resetWindows();

}  // namespace platform
