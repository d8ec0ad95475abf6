// Fault checks: any layer call that can fail asks `fails(name)` first, so a
// test can make that call fail once, always, or after N calls
// (platform/testing/fault_testing.h).  With nothing injected the check is a
// single load of a pointer.
#pragma once

#include <string_view>

namespace platform::fault {

// What answers the checks while a test injects faults or traces them.
class Injector {
 public:
  virtual ~Injector() = default;
  virtual bool fails(std::string_view name) = 0;
};

namespace detail {
// The injector that answers the checks (null: none fails); only the tests'
// fault registry sets it.
extern Injector* g_injector;
}  // namespace detail

// True when the named call is to fail now.  (Told to the compiler as the
// rare case, so that callers' working paths are laid out as the hot ones.)
inline bool fails(std::string_view name) {
  return __builtin_expect(detail::g_injector != nullptr, 0) && detail::g_injector->fails(name);
}

}  // namespace platform::fault
