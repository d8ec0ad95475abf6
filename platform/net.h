// Non-blocking TCP sockets on POSIX, with readiness reported as window
// messages.  A socket registered with `selectEvents` gets at most one message
// of each kind until the call that re-arms it:
//   read     when bytes wait; re-armed by any `recv` (peek included);
//   write    once the socket is connected and writable (after accept or
//            connect), and again after a send that would block or went out
//            short, once space frees;
//   accept   when a connection waits on a listening socket; re-armed by
//            `accept`;
//   connect  once, when an outgoing connection is made or has failed, with
//            the error code;
//   close    once, when the peer has ended the connection, with the error
//            code (0 graceful, also when a reset followed the peer's close;
//            a reset code otherwise, whichever call met the reset first: a
//            receive, a send or the poll), after the bytes still waiting
//            have had one read event.
// A message carries the socket id as its first parameter and the event in the
// low 16 bits of the second, the error code in its high 16 bits.  Events are
// found only by `collectEvents` (one poll with no wait); no thread runs.
//
// Socket ids are the layer's own and never reused, so a message of a closed
// socket can never reach a later socket; closing a socket or registering it
// with mask 0 also removes its waiting messages.  Error codes are errno
// values; `lastError` answers the code of the last failed call.
//
// Fault hooks: "net.listen", "net.accept", "net.connect", "net.recv" (would
// block), "net.send" (a send of more than one byte goes out short, with half
// of its bytes; a single byte would block) and "net.select".
#pragma once

#include <cstdint>

#include "platform/messages.h"

namespace platform::net {

using SocketId = int32_t;  // 1 and up; -1 for none
constexpr SocketId kNoSocket = -1;

namespace event {
constexpr uint32_t Read = 1;
constexpr uint32_t Write = 2;
constexpr uint32_t Accept = 8;
constexpr uint32_t Connect = 16;
constexpr uint32_t Close = 32;
}  // namespace event

// A listening socket on a numeric IPv4 address (null: every local address)
// and port (0: any free port).
SocketId listen(const char* ipv4Address, int port);
// The local port of a socket, or -1.
int localPort(SocketId socket);

// Takes a waiting connection: the peer's IPv4 address bytes in their order
// and its port as the socket address holds it (network byte order).
SocketId accept(SocketId listener, uint8_t peerAddress[4], uint16_t* peerPortAsStored);

// Starts a connection to a numeric IPv4 or IPv6 address; no name is looked
// up.  The connect event reports how it ended.
SocketId connect(const char* numericAddress, int port);

// Bytes received (left in place with `peek`), 0 once the connection has
// ended (closed, reset or never made) and nothing waits, or -1 (EAGAIN while
// nothing waits yet).
int recv(SocketId socket, void* buffer, int length, bool peek);
// Bytes sent, or -1; never raises a signal for a reset peer.
int send(SocketId socket, const void* data, int length);
// A piece of a gathered send.
struct SendPiece {
  const void* data;
  int length;
};
// Sends the pieces in order in one call, as `send` would send them joined:
// the bytes sent (at most 2^31 - 1), or -1.
int sendPieces(SocketId socket, const SendPiece* pieces, int count);
// Closes the socket and removes its waiting messages; 0, or -1 for an
// unknown id.
int close(SocketId socket);

// Registers the socket's events with a window and message; mask 0 ends the
// registration.  0, or -1.
int selectEvents(SocketId socket, WindowHandle window, uint32_t message, uint32_t mask);

// Polls every registered socket once without waiting and posts the messages
// that are due.
void collectEvents();
// As collectEvents, unless the last poll was less than `intervalUs`
// microseconds of real time ago: what became ready since is then found by a
// later call.
void collectEventsEvery(int intervalUs);

int lastError();

// Closes every socket.
void cleanup();

}  // namespace platform::net
