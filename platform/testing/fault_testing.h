// Fault injection for tests: makes a named layer call fail once, always, or
// after N calls, and records the names of the checked calls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/fault.h"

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

}  // namespace platform::fault
