// The component library's start/stop counter.
#include "platform/com.h"

#include "platform/fault.h"

namespace platform::com {

namespace {
// Balances starts against stops in one counter: a failed start adds nothing, and a stop at zero
// returns -1 unchanged.
int g_starts = 0;
}

int initialize() {
  if (fault::fails("com.initialize")) return -1;
  ++g_starts;
  return 0;
}

int uninitialize() {
  if (g_starts <= 0) return -1;
  --g_starts;
  return 0;
}

int startCount() { return g_starts; }

}  // namespace platform::com
