// Benchmarks of the framed connections: 256 MiB sent over 127.0.0.1 from a
// framed outgoing connection to the framed connection that the listening
// side accepted, in 16 KiB SendNetData and ReadNetData calls on one thread;
// beside it the same bytes copied with plain send and recv over a connected
// pair of loopback sockets.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "engine/network/net_state.h"
#include "engine/network/network.h"
#include "platform/net.h"

namespace {

constexpr int64_t kTotalBytes = int64_t{256} << 20;
constexpr int kCallBytes = 16 * 1024;
// Bytes sent and not yet read before the sender waits for the reader.
constexpr int64_t kInFlightMax = int64_t{1} << 20;

struct FramedPair {
  int out = -1;
  int in = -1;
};

// The layer started once, listening on 127.0.0.1, with one connection each way.
const FramedPair& Pair() {
  static FramedPair pair = [] {
    FramedPair p;
    if (StartNetwork() != 0) return p;
    int listening = ListenNetWork(0, "127.0.0.1");
    if (listening == -1) return p;
    int port = platform::net::localPort(NetState().records[kNetListenIndex].socket);
    p.out = ConnectNetWork("127.0.0.1", port, 1, 0);
    for (int pass = 0; pass < 100000 && (p.in == -1 || IsNetConnected(p.out) != 1); ++pass) {
      PumpNetMessages(1);
      if (p.in == -1) p.in = GetNewAcceptNetWork();
    }
    return p;
  }();
  return pair;
}

void FramedConnectionBench(benchmark::State& state) {
  const FramedPair& pair = Pair();
  if (pair.in == -1 || IsNetConnected(pair.out) != 1) {
    state.SkipWithError("no framed connection over 127.0.0.1");
    return;
  }
  std::vector<char> sendBuffer(kCallBytes, 's');
  std::vector<char> readBuffer(kCallBytes);
  for (auto _ : state) {
    int64_t sent = 0;
    int64_t received = 0;
    while (received < kTotalBytes) {
      if (sent < kTotalBytes && sent - received < kInFlightMax) {
        if (SendNetData(pair.out, sendBuffer.data(), kCallBytes) == 0) sent += kCallBytes;
      } else {
        PumpNetMessages(1);
      }
      while (received < sent && ReadNetData(pair.in, readBuffer.data(), kCallBytes) == 0) received += kCallBytes;
    }
    benchmark::DoNotOptimize(readBuffer.data());
  }
  state.SetBytesProcessed(state.iterations() * kTotalBytes);
}

// A connected pair of loopback sockets, made straight on the system.
struct SocketPair {
  int a = -1;
  int b = -1;
  SocketPair() {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ::close(listener);
      return;
    }
    a = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(a, reinterpret_cast<sockaddr*>(&addr), len) == 0) b = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    int on = 1;
    setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~SocketPair() {
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
  }
};

void PlainSocketBench(benchmark::State& state) {
  SocketPair pair;
  if (pair.b < 0) {
    state.SkipWithError("no socket pair over 127.0.0.1");
    return;
  }
  std::vector<char> sendBuffer(kCallBytes, 's');
  std::vector<char> readBuffer(kCallBytes);
  for (auto _ : state) {
    for (int64_t moved = 0; moved < kTotalBytes; moved += kCallBytes) {
      for (int done = 0; done < kCallBytes;) {
        ssize_t n = ::send(pair.a, sendBuffer.data() + done, static_cast<size_t>(kCallBytes - done), MSG_NOSIGNAL);
        if (n <= 0) return state.SkipWithError("send failed");
        done += static_cast<int>(n);
      }
      if (::recv(pair.b, readBuffer.data(), kCallBytes, MSG_WAITALL) != kCallBytes) {
        return state.SkipWithError("recv failed");
      }
    }
    benchmark::DoNotOptimize(readBuffer.data());
  }
  state.SetBytesProcessed(state.iterations() * kTotalBytes);
}

BENCHMARK(FramedConnectionBench)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PlainSocketBench)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
