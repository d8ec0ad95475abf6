// Benchmarks of the network layer, each beside an anchor measured in the
// same run and compared in real time:
//   - a framed connection over 127.0.0.1, SendNetData and ReadNetData on one
//     thread, against plain send and recv over a connected pair of loopback
//     sockets: 64 MiB in rounds of 64 KiB sent as messages of 1 KiB or
//     16 KiB and then read as messages of the same size; compared in this
//     thread's processor time as well;
//   - a game that reads once a 16 ms frame what a peer flooding it with
//     16 KiB chunks sent, framed against a plain socket read in the same
//     loop;
//   - an HTTP/1.0 GET of a 50 MB file into a file, from python3's
//     http.server on 127.0.0.1, against `curl --http1.0` fetching the same
//     file from the same server.  Without python3 or curl these are skipped
//     with a message.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_table.h"
#include "engine/network/net_state.h"
#include "engine/network/network.h"
#include "platform/net.h"

extern char** environ;

namespace {

constexpr int64_t kTotalBytes = int64_t{64} << 20;
constexpr int kRoundBytes = 64 * 1024;
constexpr int64_t kHttpFileBytes = 50'000'000;
constexpr const char* kHttpFileName = "big.bin";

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
  const int size = static_cast<int>(state.range(0));
  const int perRound = kRoundBytes / size;
  std::vector<char> sendBuffer(static_cast<size_t>(size), 's');
  std::vector<char> readBuffer(static_cast<size_t>(size));
  for (auto _ : state) {
    for (int64_t moved = 0; moved < kTotalBytes; moved += kRoundBytes) {
      for (int i = 0; i < perRound; ++i) {
        if (SendNetData(pair.out, sendBuffer.data(), size) != 0) return state.SkipWithError("a send was refused");
      }
      for (int i = 0, misses = 0; i < perRound;) {
        if (ReadNetData(pair.in, readBuffer.data(), size) == 0) {
          ++i;
        } else if (++misses > 10'000'000) {
          return state.SkipWithError("the messages did not come");
        }
      }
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
  const int size = static_cast<int>(state.range(0));
  const int perRound = kRoundBytes / size;
  std::vector<char> sendBuffer(static_cast<size_t>(size), 's');
  std::vector<char> readBuffer(static_cast<size_t>(size));
  for (auto _ : state) {
    for (int64_t moved = 0; moved < kTotalBytes; moved += kRoundBytes) {
      for (int i = 0; i < perRound; ++i) {
        for (int done = 0; done < size;) {
          ssize_t n = ::send(pair.a, sendBuffer.data() + done, static_cast<size_t>(size - done), MSG_NOSIGNAL);
          if (n <= 0) return state.SkipWithError("send failed");
          done += static_cast<int>(n);
        }
      }
      for (int i = 0; i < perRound; ++i) {
        if (::recv(pair.b, readBuffer.data(), static_cast<size_t>(size), MSG_WAITALL) != size) {
          return state.SkipWithError("recv failed");
        }
      }
    }
    benchmark::DoNotOptimize(readBuffer.data());
  }
  state.SetBytesProcessed(state.iterations() * kTotalBytes);
}

// --- one read a frame ---------------------------------------------------------
//
// A peer on a thread of its own sends 16 KiB chunks as fast as the loopback
// takes them; the program, in 16 ms frames, pumps and reads once what has
// come: everything the framed connection holds, or one recv of up to 8 MiB
// from a plain socket.  The time is the real time the program takes to get
// kFrameTotalBytes.

constexpr int64_t kFrameTotalBytes = int64_t{24} << 20;
constexpr int kFrameChunkBytes = 16 * 1024;
constexpr int64_t kFrameNs = 16'000'000;
constexpr int kFrameReadBytes = 8 << 20;
constexpr int kFramesMax = 20'000;

int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Sleeps until the next frame of a clock that started at `start`.
void AwaitNextFrame(int64_t start, int64_t* frame) {
  ++*frame;
  int64_t at = start + *frame * kFrameNs;
  timespec t{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

// Sends chunks on a blocking socket until told to stop; Stop shuts the
// socket down, which ends a send that waits for room.
class FloodingPeer {
 public:
  FloodingPeer(int fd, bool framed) : fd_(fd) {
    std::string payload(kFrameChunkBytes, 'f');
    if (framed) {
      uint32_t n = kFrameChunkBytes;
      chunk_ = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                static_cast<char>(n >> 24)};
    }
    chunk_ += payload;
    started_ = pthread_create(&thread_, nullptr, &FloodingPeer::Run, this) == 0;
  }
  ~FloodingPeer() { Stop(); }
  FloodingPeer(const FloodingPeer&) = delete;
  FloodingPeer& operator=(const FloodingPeer&) = delete;

  bool started() const { return started_; }
  void Stop() {
    if (!started_) return;
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    pthread_join(thread_, nullptr);
    started_ = false;
  }

 private:
  static void* Run(void* self) {
    auto* peer = static_cast<FloodingPeer*>(self);
    while (!peer->stop_) {
      for (size_t done = 0; done < peer->chunk_.size() && !peer->stop_;) {
        ssize_t n = ::send(peer->fd_, peer->chunk_.data() + done, peer->chunk_.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return nullptr;
        done += static_cast<size_t>(n);
      }
    }
    return nullptr;
  }

  int fd_;
  std::string chunk_;
  pthread_t thread_{};
  bool started_ = false;
  std::atomic<bool> stop_{false};
};

// A blocking socket connected to the layer's listener, and the framed
// connection the layer accepted for it.
struct AcceptedPeer {
  int fd = -1;
  int handle = -1;
};

AcceptedPeer ConnectToLayer() {
  AcceptedPeer p;
  if (Pair().in == -1) return p;
  int port = platform::net::localPort(NetState().records[kNetListenIndex].socket);
  p.fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(p.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return p;
  int on = 1;
  setsockopt(p.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  for (int pass = 0; pass < 100000 && p.handle == -1; ++pass) {
    PumpNetMessages(1);
    p.handle = GetNewAcceptNetWork();
  }
  return p;
}

void FramedReadPerFrameBench(benchmark::State& state) {
  AcceptedPeer accepted = ConnectToLayer();
  if (accepted.handle == -1) {
    if (accepted.fd >= 0) ::close(accepted.fd);
    return state.SkipWithError("no framed connection over 127.0.0.1");
  }
  std::vector<char> buffer(kFrameReadBytes);
  FloodingPeer peer(accepted.fd, true);
  const char* error = peer.started() ? nullptr : "no thread for the peer";
  for (auto _ : state) {
    if (error != nullptr) break;
    const int64_t start = MonotonicNs();
    int64_t frame = 0;
    for (int64_t got = 0; got < kFrameTotalBytes; AwaitNextFrame(start, &frame)) {
      if (frame > kFramesMax) {
        error = "the chunks did not come";
        break;
      }
      PumpNetMessages(1);
      int n = std::min(GetNetReceivedSize(accepted.handle), kFrameReadBytes);
      if (n > 0 && ReadNetData(accepted.handle, buffer.data(), n) == 0) got += n;
    }
  }
  peer.Stop();
  ::close(accepted.fd);
  // The layer sees the peer go before the close, which then waits for nothing.
  for (int pass = 0; pass < 100000 && IsNetConnected(accepted.handle) == 1; ++pass) PumpNetMessages(1);
  CloseNetHandle(accepted.handle);
  if (error != nullptr) return state.SkipWithError(error);
  state.SetBytesProcessed(state.iterations() * kFrameTotalBytes);
}

void PlainReadPerFrameBench(benchmark::State& state) {
  SocketPair pair;
  if (pair.b < 0) return state.SkipWithError("no socket pair over 127.0.0.1");
  std::vector<char> buffer(kFrameReadBytes);
  FloodingPeer peer(pair.a, false);
  const char* error = peer.started() ? nullptr : "no thread for the peer";
  for (auto _ : state) {
    if (error != nullptr) break;
    const int64_t start = MonotonicNs();
    int64_t frame = 0;
    for (int64_t got = 0; got < kFrameTotalBytes; AwaitNextFrame(start, &frame)) {
      if (frame > kFramesMax) {
        error = "the bytes did not come";
        break;
      }
      ssize_t n = ::recv(pair.b, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n > 0) got += n;
    }
  }
  peer.Stop();
  if (error != nullptr) return state.SkipWithError(error);
  state.SetBytesProcessed(state.iterations() * kFrameTotalBytes);
}

// --- HTTP ------------------------------------------------------------------

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + tool;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Starts a program with its output dropped; its process id, or -1.
pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

bool RunToEnd(const std::vector<std::string>& args) {
  pid_t pid = Spawn(args);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

bool Answers(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// python3's http.server on 127.0.0.1 serving a folder that holds the file,
// for as long as the run lasts.
class HttpServer {
 public:
  HttpServer() {
    if (!OnPath("python3")) {
      error_ = "python3 is not installed: no HTTP server";
      return;
    }
    char folder[] = "/tmp/vorlix-http-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
      error_ = "no folder for the served file";
      return;
    }
    folder_ = folder;
    std::ofstream file(folder_ + "/" + kHttpFileName, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + i / 977);
    for (int64_t left = kHttpFileBytes; left > 0; left -= static_cast<int64_t>(block.size())) {
      file.write(block.data(),
                 static_cast<std::streamsize>(std::min<int64_t>(left, static_cast<int64_t>(block.size()))));
    }
    file.close();
    port_ = FreeLoopbackPort();
    pid_ =
        Spawn({"python3", "-m", "http.server", std::to_string(port_), "--bind", "127.0.0.1", "--directory", folder_});
    for (int i = 0; i < 1000 && pid_ > 0 && !Answers(port_); ++i) usleep(10'000);
    if (pid_ <= 0 || !Answers(port_)) error_ = "python3 -m http.server did not start";
  }
  ~HttpServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  const std::string& error() const { return error_; }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + kHttpFileName; }
  std::string target() const { return folder_ + "/got.bin"; }

 private:
  std::string error_;
  std::string folder_;
  int port_ = -1;
  pid_t pid_ = -1;
};

HttpServer& Server() {
  static HttpServer server;
  return server;
}

bool HoldsTheFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && st.st_size == kHttpFileBytes;
}

void HttpGetBench(benchmark::State& state) {
  const HttpServer& server = Server();
  if (!server.error().empty()) return state.SkipWithError(server.error().c_str());
  if (StartNetwork() != 0) return state.SkipWithError("the network layer did not start");
  for (auto _ : state) {
    int index = StartHttpGet("127.0.0.1", server.port(), (std::string("/") + kHttpFileName).c_str(),
                             server.target().c_str(), nullptr);
    if (index < 0) return state.SkipWithError("the transfer did not start");
    int result = kHttpBusy;
    while (GetHttpTransferResult(index, &result, nullptr, nullptr, nullptr) == 0 && result == kHttpBusy) {
      PumpNetMessages(1);
      StepAllHttpTransfers();
    }
    DeleteHttpTransfer(index);
    if (result != kHttpDone || !HoldsTheFile(server.target())) return state.SkipWithError("the download failed");
  }
  state.SetBytesProcessed(state.iterations() * kHttpFileBytes);
}

void CurlGetBench(benchmark::State& state) {
  const HttpServer& server = Server();
  if (!server.error().empty()) return state.SkipWithError(server.error().c_str());
  if (!OnPath("curl")) return state.SkipWithError("curl is not installed: no anchor for the HTTP download");
  for (auto _ : state) {
    if (!RunToEnd({"curl", "--http1.0", "-s", "-o", server.target(), server.url()}) || !HoldsTheFile(server.target())) {
      return state.SkipWithError("curl failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * kHttpFileBytes);
}

const bool kRegistered = [] {
  for (int size : {1024, 16 * 1024}) {
    std::string kib = std::to_string(size / 1024) + "KiB";
    std::string framed = "net_framed/" + kib;
    std::string plain = "net_plain/" + kib;
    benchmark::RegisterBenchmark(framed.c_str(), FramedConnectionBench)
        ->Arg(size)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
    benchmark::RegisterBenchmark(plain.c_str(), PlainSocketBench)
        ->Arg(size)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
    // At least 0.8 x the plain sockets' throughput: at most 1.25 x their
    // time, in real time and in the time this thread ran.
    std::string label = "framed loopback, " + std::to_string(size / 1024) + " KiB messages, vs plain sockets";
    AddBenchGoal({label, framed, 0, plain, 1.25, true});
    AddBenchGoal({label + " (thread CPU time)", framed, 0, plain, 1.25, false});
  }
  benchmark::RegisterBenchmark("net_framed_read_per_frame", FramedReadPerFrameBench)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  benchmark::RegisterBenchmark("net_plain_read_per_frame", PlainReadPerFrameBench)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  AddBenchGoal({"framed, one read a 16 ms frame of what a flooding peer sent, vs plain sockets",
                "net_framed_read_per_frame", 0, "net_plain_read_per_frame", 1.25, true});
  benchmark::RegisterBenchmark("http_get_50MB_to_file", HttpGetBench)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  benchmark::RegisterBenchmark("curl_http1.0_50MB_to_file", CurlGetBench)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  AddBenchGoal({"HTTP/1.0 GET of 50 MB to a file vs curl --http1.0", "http_get_50MB_to_file", 0,
                "curl_http1.0_50MB_to_file", 1.5, true});
  return true;
}();

}  // namespace
