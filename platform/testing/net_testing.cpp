// What tests read of the sockets (see net_testing.h).
#include "platform/testing/net_testing.h"

#include <cstdint>

#include "platform/posix/net_state.h"

namespace platform::net {

int openSocketCount() { return static_cast<int>(netState().sockets.size()); }

namespace {
std::vector<int> g_receiveLengths;
}  // namespace

void recordReceiveLengths(bool on) {
  g_receiveLengths.clear();
  netState().receiveLengths = on ? &g_receiveLengths : nullptr;
}

const std::vector<int>& receiveLengths() { return g_receiveLengths; }

// A last poll in the far future: every interval since it is negative.
void holdOperationPolls() { netState().lastPollUs = INT64_MAX / 2; }

}  // namespace platform::net
