// Where the debugger's output goes instead of standard error: null in the
// program; the tests' capture (platform/testing/debug_testing.h) points it
// at its text.
#pragma once

#include <string>

namespace platform::debug::detail {

extern std::string* g_capture;

}  // namespace platform::debug::detail
