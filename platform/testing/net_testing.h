// What tests read of the sockets beside what the engine does.
#pragma once

#include <vector>

#include "platform/net.h"

namespace platform::net {

// The number of open sockets.
int openSocketCount();

// On: an empty record starts of the length that every `recv` asks for, in
// order; off: nothing is recorded.
void recordReceiveLengths(bool on);
const std::vector<int>& receiveLengths();

}  // namespace platform::net
