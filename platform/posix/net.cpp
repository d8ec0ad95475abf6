// Sockets by id over POSIX file descriptors, and the poll that turns their
// readiness into window messages under the re-arm rules of net.h.
#include "platform/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "platform/fault.h"
#include "platform/posix/net_state.h"
#include "platform/window.h"

namespace platform::net {

NetState& netState() {
  static NetState s;
  return s;
}

namespace {

int fail(int error) {
  netState().lastError = error;
  return -1;
}

Socket* find(SocketId id) {
  auto it = netState().sockets.find(id);
  return it == netState().sockets.end() ? nullptr : &it->second;
}

SocketId adopt(int fd, Link link, bool connectDue) {
  NetState& s = netState();
  SocketId id = s.nextId;
  // Ids run up to the largest int once and are not handed out again.
  if (id == INT32_MAX) {
    ::close(fd);
    return fail(EMFILE);
  }
  ++s.nextId;
  Socket sock;
  sock.fd = fd;
  sock.link = link;
  sock.connectDue = connectDue;
  s.sockets.emplace(id, sock);
  return id;
}

// Small writes of the framing (a length, then its payload) must not wait
// for acknowledgements.
void setNoDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void post(SocketId id, const Socket& sock, uint32_t ev, int error) {
  MessageLong lparam = static_cast<MessageLong>(ev | (static_cast<uint32_t>(error) & 0xFFFFu) << 16);
  postMessage(sock.window, sock.message, static_cast<MessageParam>(id), lparam);
}

int takeSocketError(int fd) {
  int error = 0;
  socklen_t len = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
  return error;
}

bool isEndError(int error) { return error != EAGAIN && error != EWOULDBLOCK && error != EINTR; }

// The system hands a reset (or a refused connect) to the one call that meets
// it first, a receive, a send or the poll's look, and then forgets it: the
// first such error is kept for the close (or connect) event to report.
void keepEndError(Socket& sock, int error) {
  if (isEndError(error) && sock.latchedError == 0) sock.latchedError = error;
}

void collectOne(SocketId id, Socket& sock, short revents) {
  if ((revents & POLLERR) && sock.latchedError == 0) sock.latchedError = takeSocketError(sock.fd);

  if (sock.link == Link::Listening) {
    if ((revents & POLLIN) && sock.acceptArmed && (sock.mask & event::Accept)) {
      sock.acceptArmed = false;
      post(id, sock, event::Accept, 0);
    }
    return;
  }

  if (sock.link == Link::Connecting) {
    if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
    int error = sock.latchedError != 0 ? sock.latchedError : takeSocketError(sock.fd);
    if (error != 0) {
      sock.link = Link::Failed;
      sock.latchedError = error;
      sock.closePosted = true;  // a failed connect reports itself once, as a connect event
    } else {
      sock.link = Link::Connected;
    }
  }
  if (sock.connectDue && (sock.mask & event::Connect)) {
    sock.connectDue = false;
    post(id, sock, event::Connect, sock.link == Link::Failed ? sock.latchedError : 0);
  }
  if (sock.link == Link::Failed) return;

  if ((revents & POLLOUT) && sock.writeArmed && (sock.mask & event::Write)) {
    sock.writeArmed = false;
    post(id, sock, event::Write, 0);
  }
  bool ended = (revents & (POLLRDHUP | POLLHUP)) != 0 || sock.latchedError != 0;
  bool readWanted = sock.readArmed && (sock.mask & event::Read);
  bool closeWanted = ended && !sock.closePosted && (sock.mask & event::Close);
  // Readable without a hang-up means bytes wait; after one, only the count
  // tells bytes from the end.
  int waiting = 0;
  if ((revents & POLLIN) && (readWanted || closeWanted)) {
    if (!ended) {
      waiting = 1;
    } else if (ioctl(sock.fd, FIONREAD, &waiting) != 0) {
      waiting = 0;
    }
  }
  if (waiting > 0 && readWanted) {
    sock.readArmed = false;
    post(id, sock, event::Read, 0);
  }
  // Bytes still waiting must have had their read event before the close.
  bool bytesSeen = waiting == 0 || !sock.readArmed || !(sock.mask & event::Read);
  if (closeWanted && bytesSeen) {
    sock.closePosted = true;
    // A reset after the peer's close (reported as EPIPE) cut nothing that
    // the peer sent: the close ended it, as a poll between the two would
    // have told.
    post(id, sock, event::Close, sock.latchedError == EPIPE ? 0 : sock.latchedError);
  }
}

}  // namespace

SocketId listen(const char* ipv4Address, int port) {
  if (fault::fails("net.listen")) return fail(EADDRINUSE);
  if (port < 0 || port > 65535) return fail(EINVAL);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  if (ipv4Address != nullptr && inet_pton(AF_INET, ipv4Address, &addr.sin_addr) != 1) return fail(EINVAL);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errno);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    int error = errno;
    ::close(fd);
    return fail(error);
  }
  return adopt(fd, Link::Listening, false);
}

int localPort(SocketId socket) {
  Socket* sock = find(socket);
  if (sock == nullptr) return fail(ENOTSOCK);
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (getsockname(sock->fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return fail(errno);
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

SocketId accept(SocketId listener, uint8_t peerAddress[4], uint16_t* peerPortAsStored) {
  Socket* sock = find(listener);
  if (sock == nullptr) return fail(ENOTSOCK);
  sock->acceptArmed = true;
  if (fault::fails("net.accept")) return fail(ECONNABORTED);
  if (sock->link != Link::Listening) return fail(EINVAL);
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  int fd = ::accept4(sock->fd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return fail(errno);
  setNoDelay(fd);
  if (peerAddress != nullptr) std::memcpy(peerAddress, &addr.sin_addr.s_addr, 4);
  if (peerPortAsStored != nullptr) *peerPortAsStored = addr.sin_port;
  return adopt(fd, Link::Connected, false);
}

SocketId connect(const char* numericAddress, int port) {
  if (fault::fails("net.connect")) return fail(ECONNREFUSED);
  if (numericAddress == nullptr || port < 0 || port > 65535) return fail(EINVAL);
  sockaddr_storage addr{};
  socklen_t len = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
  if (inet_pton(AF_INET, numericAddress, &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    len = sizeof *v4;
  } else if (inet_pton(AF_INET6, numericAddress, &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    len = sizeof *v6;
  } else {
    return fail(EINVAL);
  }
  int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errno);
  setNoDelay(fd);
  Link link = Link::Connected;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    if (errno != EINPROGRESS) {
      int error = errno;
      ::close(fd);
      return fail(error);
    }
    link = Link::Connecting;
  }
  return adopt(fd, link, true);
}

int recv(SocketId socket, void* buffer, int length, bool peek) {
  Socket* sock = find(socket);
  if (sock == nullptr) return fail(ENOTSOCK);
  if (length < 0 || (buffer == nullptr && length > 0)) return fail(EINVAL);
  if (netState().receiveLengths != nullptr) [[unlikely]] {
    netState().receiveLengths->push_back(length);
  }
  sock->readArmed = true;
  if (fault::fails("net.recv")) return fail(EWOULDBLOCK);
  if (sock->link == Link::Failed) return 0;
  ssize_t got = ::recv(sock->fd, buffer, static_cast<size_t>(length), peek ? MSG_PEEK : 0);
  if (got < 0) {
    int error = errno;
    if (error == ENOTCONN && sock->link == Link::Connecting) error = EWOULDBLOCK;
    keepEndError(*sock, error);
    return fail(error);
  }
  return static_cast<int>(got);
}

int send(SocketId socket, const void* data, int length) {
  SendPiece piece{data, length};
  return sendPieces(socket, &piece, 1);
}

int sendPieces(SocketId socket, const SendPiece* pieces, int count) {
  Socket* sock = find(socket);
  if (sock == nullptr) return fail(ENOTSOCK);
  constexpr int kPiecesMax = 8;
  if (count < 0 || count > kPiecesMax || (pieces == nullptr && count > 0)) return fail(EINVAL);
  iovec iov[kPiecesMax];
  int64_t length = 0;
  for (int i = 0; i < count; ++i) {
    if (pieces[i].length < 0 || (pieces[i].data == nullptr && pieces[i].length > 0)) return fail(EINVAL);
    iov[i] = iovec{const_cast<void*>(pieces[i].data), static_cast<size_t>(pieces[i].length)};
    length += pieces[i].length;
  }
  if (length > INT32_MAX) return fail(EINVAL);
  int used = count;
  if (fault::fails("net.send")) {
    if (length <= 1) {
      sock->writeArmed = true;
      return fail(EWOULDBLOCK);
    }
    // Only the first half of the joined bytes goes.
    int64_t left = length / 2;
    for (used = 0; left > 0; ++used) {
      if (static_cast<int64_t>(iov[used].iov_len) > left) iov[used].iov_len = static_cast<size_t>(left);
      left -= static_cast<int64_t>(iov[used].iov_len);
    }
  }
  msghdr message{};
  message.msg_iov = iov;
  message.msg_iovlen = static_cast<size_t>(used);
  ssize_t sent = ::sendmsg(sock->fd, &message, MSG_NOSIGNAL);
  if (sent < 0) {
    int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) sock->writeArmed = true;
    // A reset ends the connection whichever call meets it, and the system
    // tells it to this call alone.  EPIPE (the peer's reset after its close,
    // or an end met before) is kept too: the close reports it as graceful,
    // as it does when the poll's look finds it.
    keepEndError(*sock, error);
    return fail(error);
  }
  if (sent < length) sock->writeArmed = true;
  return static_cast<int>(sent);
}

int close(SocketId socket) {
  Socket* sock = find(socket);
  if (sock == nullptr) return fail(ENOTSOCK);
  if (sock->mask != 0) removeMessages(sock->window, sock->message, static_cast<MessageParam>(socket));
  ::close(sock->fd);
  netState().sockets.erase(socket);
  return 0;
}

int selectEvents(SocketId socket, WindowHandle window, uint32_t message, uint32_t mask) {
  Socket* sock = find(socket);
  if (sock == nullptr) return fail(ENOTSOCK);
  if (fault::fails("net.select")) return fail(ENOBUFS);
  if (mask == 0 || window != sock->window || message != sock->message) {
    if (sock->mask != 0) removeMessages(sock->window, sock->message, static_cast<MessageParam>(socket));
  }
  sock->window = window;
  sock->message = message;
  sock->mask = mask;
  sock->readArmed = true;
  sock->writeArmed = true;
  sock->acceptArmed = true;
  return 0;
}

int64_t realMicroseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void collectEventsEvery(int intervalUs) {
  if (realMicroseconds() - netState().lastPollUs < intervalUs) return;
  collectEvents();
}

void collectEvents() {
  NetState& s = netState();
  s.lastPollUs = realMicroseconds();
  s.polls.clear();
  s.polled.clear();
  for (auto& [id, sock] : s.sockets) {
    if (sock.mask == 0) continue;
    short events = POLLIN | POLLRDHUP;
    if (sock.link == Link::Connecting || sock.writeArmed) events |= POLLOUT;
    s.polls.push_back(pollfd{sock.fd, events, 0});
    s.polled.push_back(id);
  }
  if (s.polls.empty()) return;
  int ready = ::poll(s.polls.data(), s.polls.size(), 0);
  if (ready <= 0) {
    if (ready < 0) s.lastError = errno;
    return;
  }
  for (size_t i = 0; i < s.polls.size(); ++i) {
    if (s.polls[i].revents == 0) continue;
    Socket* sock = find(s.polled[i]);
    if (sock != nullptr) collectOne(s.polled[i], *sock, s.polls[i].revents);
  }
}

int lastError() { return netState().lastError; }

void cleanup() {
  NetState& s = netState();
  while (!s.sockets.empty()) close(s.sockets.begin()->first);
}

}  // namespace platform::net
