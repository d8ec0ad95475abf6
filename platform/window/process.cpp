// Ending the process, the message box, and the debugger output kept on
// standard error (or captured by tests).
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/text.h"
#include "platform/window/debug_capture.h"

namespace platform::process {

void exitProcess(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

void notice(std::string_view textUtf8) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(textUtf8.size()), textUtf8.data());
  std::fflush(stderr);
}

void tellWhyItEnds(std::string_view textUtf8) {
  static bool told = false;
  if (told) return;
  told = true;
  notice(textUtf8);
}

void messageBox(std::string_view captionSjis, std::string_view textSjis) {
  host().messageBox(text::sjisToUtf8(captionSjis), text::sjisToUtf8(textSjis));
}

}  // namespace platform::process

namespace platform::debug {

namespace detail {
std::string* g_capture = nullptr;
}  // namespace detail

void output(std::string_view textSjis) {
  if (detail::g_capture != nullptr) [[unlikely]] {
    detail::g_capture->append(textSjis);
    return;
  }
  std::string utf8 = text::sjisToUtf8(textSjis);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

}  // namespace platform::debug
