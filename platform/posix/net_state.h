// The sockets' shared state: each open socket with its registration and
// the events still to post (kept by net.cpp; the tests read it too).
#pragma once

#include <poll.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/net.h"
#include "platform/window.h"

namespace platform::net {

enum class Link {
  Listening,
  Connecting,
  Connected,
  Failed,  // the connect failed: the socket reads as ended
};

struct Socket {
  int fd = -1;
  Link link = Link::Connected;
  // Registration.
  WindowHandle window = kNoWindow;
  uint32_t message = 0;
  uint32_t mask = 0;
  // Events that may be posted again.
  bool readArmed = true;
  bool writeArmed = true;
  bool acceptArmed = true;
  bool connectDue = false;  // an outgoing connection whose outcome is not yet posted
  bool closePosted = false;
  // A reset or failed connect, kept once the system has reported it to a
  // receive, a send or the poll's look, since it reports it only once.
  int latchedError = 0;
};

struct NetState {
  std::unordered_map<SocketId, Socket> sockets;
  SocketId nextId = 1;
  int lastError = 0;
  std::vector<pollfd> polls;
  std::vector<SocketId> polled;
  int64_t lastPollUs = INT64_MIN / 2;
  // Where `recv` notes the length of every call: null, unless a test records
  // them (platform/testing/net_testing.h).
  std::vector<int>* receiveLengths = nullptr;
};

NetState& netState();

}  // namespace platform::net
