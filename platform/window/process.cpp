// Ending the process, the message box, and the debugger output kept on
// standard error (or captured by tests).
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/text.h"

namespace platform::process {

void exitProcess(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

void notice(std::string_view textUtf8) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(textUtf8.size()), textUtf8.data());
  std::fflush(stderr);
}

void messageBox(std::string_view captionSjis, std::string_view textSjis) {
  host().messageBox(text::sjisToUtf8(captionSjis), text::sjisToUtf8(textSjis));
}

}  // namespace platform::process

namespace platform::debug {

namespace {
bool g_capturing = false;
std::string g_captured;
}  // namespace

void output(std::string_view textSjis) {
  if (g_capturing) {
    g_captured.append(textSjis);
    return;
  }
  std::string utf8 = text::sjisToUtf8(textSjis);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

void setCapture(bool on) {
  g_capturing = on;
  g_captured.clear();
}

std::string_view captured() { return g_captured; }

}  // namespace platform::debug
