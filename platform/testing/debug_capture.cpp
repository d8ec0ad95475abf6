// The tests' capture of the debugger's output (see debug_testing.h).
#include <string>

#include "platform/testing/debug_testing.h"
#include "platform/window/debug_capture.h"

namespace platform::debug {

namespace {
std::string g_captured;
}  // namespace

void setCapture(bool on) {
  g_captured.clear();
  detail::g_capture = on ? &g_captured : nullptr;
}

std::string_view captured() { return g_captured; }

}  // namespace platform::debug
