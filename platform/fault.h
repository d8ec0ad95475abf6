// Fault injection for tests: any layer call that can fail asks `fails(name)`
// first, so a test can make that call fail once, always, or after N calls.
// With nothing injected the check is a single load of a flag.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::fault {

enum class Mode {
  Once,    // the next call fails, later calls succeed
  Always,  // every call fails until cleared
  AfterN,  // the first N calls succeed, every later one fails
};

void inject(std::string_view name, Mode mode, int n = 0);
void clear(std::string_view name);
void clearAll();

// Records the names of every checked call while on (for order tests).
void setTracing(bool on);
std::vector<std::string> trace();
void clearTrace();

namespace detail {
extern bool g_active;
bool failsSlow(std::string_view name);
}  // namespace detail

// True when the named call is to fail now.
inline bool fails(std::string_view name) {
  return detail::g_active && detail::failsSlow(name);
}

}  // namespace platform::fault
