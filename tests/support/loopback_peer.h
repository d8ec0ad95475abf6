// Raw TCP peers on 127.0.0.1 for the network tests, made straight on the
// system's sockets: a connection that sends, receives, closes or resets on
// the test's command, and a listener that accepts them.  Every wait is
// bounded by a time-out.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

class LoopbackPeer {
 public:
  LoopbackPeer() = default;
  explicit LoopbackPeer(int fd);
  ~LoopbackPeer();
  LoopbackPeer(LoopbackPeer&& other) noexcept;
  LoopbackPeer& operator=(LoopbackPeer&& other) noexcept;

  // Connects to the port on 127.0.0.1; an unconnected peer on failure.
  static LoopbackPeer Connect(int port);

  bool connected() const { return fd_ >= 0; }
  // Sends every byte, waiting for room for up to the time-out.
  bool Send(const std::string& bytes, int timeoutMs = 2000);
  // Sends what the socket takes now; the count.
  size_t SendSome(const std::string& bytes);
  // Up to `n` bytes, waiting up to the time-out for them; fewer when the
  // connection ends or the time runs out.
  std::string Receive(size_t n, int timeoutMs = 2000);
  // Whatever waits now.
  std::string ReceiveWaiting();
  // How many received bytes wait unread, or -1.
  int Waiting() const;
  // True when the other side has ended the connection within the time-out
  // (bytes still waiting are read and dropped).
  bool WaitForEnd(int timeoutMs = 2000);
  // Sends each small write at once rather than after the acknowledgement of
  // the one before.
  void NoDelay();
  // Ends the sending side: the other side sees the end, and this one may
  // still receive (and reset).
  void EndSending();
  // Ends the connection with a reset.
  void Reset();
  void Close();

 private:
  int fd_ = -1;
};

class LoopbackListener {
 public:
  LoopbackListener();  // on a free port of 127.0.0.1
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  int port() const { return port_; }
  // A waiting connection, or an unconnected peer when none came in time.
  LoopbackPeer Accept(int timeoutMs = 0);

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A 32-bit little-endian value, and a payload with its length before it.
std::string Le32(uint32_t value);
std::string Framed(const std::string& payload);

// Milliseconds of real time, for bounds on tests that run under the manual
// clock.
int64_t RealMilliseconds();

}  // namespace testsupport
