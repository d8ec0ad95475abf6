// What tests read of the sockets beside what the engine does.
#pragma once

#include "platform/net.h"

namespace platform::net {

// The number of open sockets.
int openSocketCount();

}  // namespace platform::net
