// Loopback peers and listeners over the system's own sockets.
#include "support/loopback_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace testsupport {

namespace {

// Also true when poll reports an error or hang-up, so callers repeat their socket call to learn
// what happened. A time-out or a failed poll gives false.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

// Port 0 asks bind to choose a free port.
sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

}  // namespace

LoopbackPeer::LoopbackPeer(int fd) : fd_(fd) {}

LoopbackPeer::~LoopbackPeer() { Close(); }

// The source is left at -1 so that its destructor does not close the descriptor now held here.
LoopbackPeer::LoopbackPeer(LoopbackPeer&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

LoopbackPeer& LoopbackPeer::operator=(LoopbackPeer&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

LoopbackPeer LoopbackPeer::Connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return LoopbackPeer();
  sockaddr_in addr = Loopback(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return LoopbackPeer();
  }
  // Set only after connecting, so that connect itself may block. From here on send and recv report
  // EAGAIN instead of blocking, which the deadline loops need.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return LoopbackPeer(fd);
}

bool LoopbackPeer::Send(const std::string& bytes, int timeoutMs) {
  // The deadline is fixed once, so partial sends do not extend the wait.
  int64_t end = RealMilliseconds() + timeoutMs;
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program.
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN) return false;
    int64_t left = end - RealMilliseconds();
    if (left <= 0 || !WaitFor(fd_, POLLOUT, static_cast<int>(left))) return false;
  }
  return true;
}

size_t LoopbackPeer::SendSome(const std::string& bytes) {
  ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

std::string LoopbackPeer::Receive(size_t n, int timeoutMs) {
  std::string out;
  int64_t end = RealMilliseconds() + timeoutMs;
  char buffer[65536];
  while (out.size() < n) {
    // Never asks for more than is still missing, so bytes past `n` stay in the socket for the next
    // call.
    ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, n - out.size()), 0);
    if (got > 0) {
      out.append(buffer, static_cast<size_t>(got));
      continue;
    }
    // 0 is an orderly end by the other side. Either way out returns what has arrived so far.
    if (got == 0 || errno != EAGAIN) break;
    int64_t left = end - RealMilliseconds();
    if (left <= 0 || !WaitFor(fd_, POLLIN, static_cast<int>(left))) break;
  }
  return out;
}

std::string LoopbackPeer::ReceiveWaiting() {
  std::string out;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    // Nothing waiting, an ended connection and an error all stop the loop alike; the caller cannot
    // tell them apart.
    if (got <= 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

int LoopbackPeer::Waiting() const {
  int n = -1;
  return fd_ >= 0 && ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
}

bool LoopbackPeer::WaitForEnd(int timeoutMs) {
  int64_t end = RealMilliseconds() + timeoutMs;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    // A reset counts as an end too, like any error but EAGAIN.
    if (got == 0 || (got < 0 && errno != EAGAIN)) return true;
    if (got > 0) continue;
    int64_t left = end - RealMilliseconds();
    if (left <= 0 || !WaitFor(fd_, POLLIN, static_cast<int>(left))) return false;
  }
}

void LoopbackPeer::NoDelay() {
  int on = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void LoopbackPeer::EndSending() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

void LoopbackPeer::Reset() {
  if (fd_ < 0) return;
  // Lingering switched on with a time of zero makes close drop unsent data and send a reset
  // instead of the normal ending.
  linger l{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  Close();
}

void LoopbackPeer::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second Close, or the destructor after Reset, do nothing.
  fd_ = -1;
}

LoopbackListener::LoopbackListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = Loopback(0);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) return;
  socklen_t len = sizeof addr;
  // Reads back the port the system chose. After a failure above, port_ stays 0.
  getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) ::close(fd_);
}

LoopbackPeer LoopbackListener::Accept(int timeoutMs) {
  // The listening socket is blocking, so the wait comes first. If accept4 fails, its -1 makes an
  // unconnected peer.
  if (!WaitFor(fd_, POLLIN, timeoutMs)) return LoopbackPeer();
  int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  return LoopbackPeer(fd);
}

// Lowest byte first, whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
std::string Le32(uint32_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// The length leaves out its own four bytes: "abc" becomes 03 00 00 00 and then the three letters.
std::string Framed(const std::string& payload) { return Le32(static_cast<uint32_t>(payload.size())) + payload; }

int64_t RealMilliseconds() {
  timespec ts{};
  // The monotonic clock does not jump when the system's date is set, so the deadlines above hold.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace testsupport
