// What tests read of the sockets (see net_testing.h).
#include "platform/testing/net_testing.h"

#include "platform/posix/net_state.h"

namespace platform::net {

int openSocketCount() { return static_cast<int>(netState().sockets.size()); }

}  // namespace platform::net
