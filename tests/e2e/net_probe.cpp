// Starts the engine on the real host with its network layer listening on
// 127.0.0.1 and prints "listening <port>".  It sends every framed chunk that
// the first peer sends back to it as one chunk; once that peer has left
// ("peer left") it fetches "/probe.txt" into "fetched.txt" from a one-shot
// HTTP server of its own on 127.0.0.1 and prints "http <result> <detail>
// <bytes>", then ends.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/network/net_state.h"
#include "engine/network/network.h"
#include "platform/net.h"
#include "platform/process.h"

namespace {

namespace net = platform::net;

constexpr const char* kBody = "fetched over loopback\n";

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Echoes the chunks of the first accepted peer until it leaves; false when
// the program was asked to end first.
bool EchoOnePeer() {
  int peer = -1;
  std::vector<char> bytes;
  while (PumpWindowMessages() == 0) {
    if (peer == -1) peer = GetNewAcceptNetWork();
    if (peer != -1) {
      int n = GetNetReceivedSize(peer);
      if (n > 0) {
        bytes.resize(static_cast<size_t>(n));
        if (ReadNetData(peer, bytes.data(), n) == 0) SendNetData(peer, bytes.data(), n);
      } else if (IsNetConnected(peer) != 1) {
        Say("peer left");
        return true;
      }
    }
    SleepWithMessages(2);
  }
  return false;
}

// Serves one GET with kBody over the layer's sockets, a step per call.
struct OneShotServer {
  net::SocketId listener = net::listen("127.0.0.1", 0);
  net::SocketId client = net::kNoSocket;
  std::string request;
  bool answered = false;

  void Step() {
    if (answered) return;
    if (client == net::kNoSocket) {
      client = net::accept(listener, nullptr, nullptr);
      return;
    }
    char buffer[1024];
    int n = net::recv(client, buffer, sizeof buffer, false);
    if (n > 0) request.append(buffer, static_cast<size_t>(n));
    if (request.find("\r\n\r\n") == std::string::npos) return;
    std::string body = kBody;
    std::string response = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    net::send(client, response.data(), static_cast<int>(response.size()));
    net::close(client);
    net::close(listener);
    answered = true;
  }
};

bool Fetch() {
  OneShotServer server;
  if (server.listener == net::kNoSocket) return false;
  int index = StartHttpGet("127.0.0.1", net::localPort(server.listener), "/probe.txt", "fetched.txt", nullptr);
  if (index < 0) return false;
  int result = -1;
  int detail = -1;
  int received = 0;
  while (PumpWindowMessages() == 0 && result == -1) {
    server.Step();
    GetHttpTransferResult(index, &result, &detail, nullptr, &received);
    SleepWithMessages(2);
  }
  Say("http " + std::to_string(result) + " " + std::to_string(detail) + " " + std::to_string(received));
  DeleteHttpTransfer(index);
  return result == 0;
}

}  // namespace

int main() {
  SetMainWindowTitle("net probe");
  EnableAppLog(0);
  SetScreenMode(320, 240, 16, -1);
  ChangeWindowMode(1);
  if (EngineStartup() == -1) platform::process::exitProcess(1);
  if (StartNetwork() != 0 || ListenNetWork(0, "127.0.0.1") == -1) platform::process::exitProcess(2);
  Say("listening " + std::to_string(net::localPort(NetState().records[kNetListenIndex].socket)));
  bool ok = EchoOnePeer() && Fetch();
  EngineShutdown();
  platform::process::exitProcess(ok ? 0 : 3);
}
