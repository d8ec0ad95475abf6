// What tests read of the sockets beside what the engine does, and a hold on
// the polls that open the engine's operations.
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

// As if a poll had just found nothing: `collectEventsEvery` polls no more
// until the next `collectEvents`, so that what reaches a socket meanwhile is
// met first by the receives and sends of the operations that run.
void holdOperationPolls();

}  // namespace platform::net
