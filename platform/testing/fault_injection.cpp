// The registry of injected faults: which named calls fail, how often, and
// the trace of every checked name.  It answers the layer's checks while it
// holds an injection or traces.
#include <map>

#include "platform/testing/fault_testing.h"

namespace platform::fault {

namespace {

struct Injection {
  Mode mode;
  int remaining;  // AfterN: calls still to succeed
};

class Registry : public Injector {
 public:
  bool fails(std::string_view name) override;

  std::map<std::string, Injection, std::less<>> injections;
  bool tracing = false;
  std::vector<std::string> trace;
};

Registry& registry() {
  static Registry r;
  return r;
}

void updateActive() {
  Registry& r = registry();
  detail::g_injector = !r.injections.empty() || r.tracing ? &r : nullptr;
}

bool Registry::fails(std::string_view name) {
  if (tracing) trace.emplace_back(name);
  auto it = injections.find(name);
  if (it == injections.end()) return false;
  Injection& inj = it->second;
  switch (inj.mode) {
    case Mode::Once:
      injections.erase(it);
      updateActive();
      return true;
    case Mode::Always:
      return true;
    case Mode::AfterN:
      if (inj.remaining > 0) {
        --inj.remaining;
        return false;
      }
      return true;
  }
  return false;
}

}  // namespace

void inject(std::string_view name, Mode mode, int n) {
  registry().injections[std::string(name)] = Injection{mode, n};
  updateActive();
}

void clear(std::string_view name) {
  auto& m = registry().injections;
  auto it = m.find(name);
  if (it != m.end()) m.erase(it);
  updateActive();
}

void clearAll() {
  registry().injections.clear();
  updateActive();
}

void setTracing(bool on) {
  registry().tracing = on;
  updateActive();
}

std::vector<std::string> trace() { return registry().trace; }

void clearTrace() { registry().trace.clear(); }

}  // namespace platform::fault
