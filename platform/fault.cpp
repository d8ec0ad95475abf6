// The registry of injected faults: which named calls fail, how often, and
// the trace of every checked name.
#include "platform/fault.h"

#include <map>

namespace platform::fault {

namespace {

struct Injection {
  Mode mode;
  int remaining;  // AfterN: calls still to succeed
};

struct FaultState {
  std::map<std::string, Injection, std::less<>> injections;
  bool tracing = false;
  std::vector<std::string> trace;
};

FaultState& state() {
  static FaultState s;
  return s;
}

// Derives the flag afresh from both sources, so each change to the map or to `tracing` has to be
// followed by a call. Clearing the last injection leaves it set while tracing is on.
void updateActive() {
  detail::g_active = !state().injections.empty() || state().tracing;
}

}  // namespace

namespace detail {
bool g_active = false;

bool failsSlow(std::string_view name) {
  FaultState& s = state();
  // Recorded before the lookup, so names with no injection appear in the trace too.
  if (s.tracing) s.trace.emplace_back(name);
  auto it = s.injections.find(name);
  if (it == s.injections.end()) return false;
  Injection& inj = it->second;
  switch (inj.mode) {
    case Mode::Once:
      // The erase ends the life of `inj`, so nothing may read it afterwards.
      s.injections.erase(it);
      updateActive();
      return true;
    case Mode::Always:
      return true;
    case Mode::AfterN:
      // With n = 2 the count goes 2, 1, 0 over two successes, and the third and later calls fail.
      // An n of 0 or less fails at once.
      if (inj.remaining > 0) {
        --inj.remaining;
        return false;
      }
      return true;
  }
  return false;
}
}  // namespace detail

void inject(std::string_view name, Mode mode, int n) {
  // Replaces an earlier injection of the same name, its remaining count included.
  state().injections[std::string(name)] = Injection{mode, n};
  updateActive();
}

void clear(std::string_view name) {
  auto& m = state().injections;
  auto it = m.find(name);
  if (it != m.end()) m.erase(it);
  updateActive();
}

void clearAll() {
  state().injections.clear();
  updateActive();
}

void setTracing(bool on) {
  state().tracing = on;
  updateActive();
}

std::vector<std::string> trace() { return state().trace; }

void clearTrace() { state().trace.clear(); }

}  // namespace platform::fault
