// HTTP transfers reading a response that a raw server on 127.0.0.1 sends in
// pieces and then ends.  The transfer must end within a bounded number of
// pump passes, with the result and detail, length and body that a model of
// the response rules finds: the status line, the header lines (over-long
// ones dropped, at most 64 KiB of them), Content-Length, and the body after
// the header up to the length or the end of the connection.
//
// Input: a byte of choices (the kind: GET, POST or HEAD; bit 2: the body
// goes to a file instead of memory), then pieces: a control byte (low 6
// bits: the piece's length less one; high 2 bits: the pump passes after it)
// and the piece's bytes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/network/http_transfer.h"
#include "engine/network/network.h"
#include "platform/testing/window_testing.h"
#include "platform/window.h"
#include "support/fuzz_support.h"

namespace {

constexpr size_t kLineMax = 254;  // bytes before the line feed
constexpr size_t kHeaderBytesMax = 64 * 1024;
constexpr int64_t kBodyBlockMax = 256 * 1024 * 1024;

int g_server = -1;
int g_port = 0;
std::string g_folder;

void Start() {
  if (g_server != -1) return;
  fuzz::StartEngine();
  static char folder[] = "/tmp/vorlix-fuzz-http-XXXXXX";
  if (mkdtemp(folder) == nullptr) fuzz::Fail(__FILE__, __LINE__, "no private folder");
  g_folder = folder;
  platform::setInstanceLockDirectory(g_folder);
  if (StartNetwork() != 0) fuzz::Fail(__FILE__, __LINE__, "the network layer did not start");
  g_server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(g_server, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(g_server, 4) != 0 ||
      getsockname(g_server, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    fuzz::Fail(__FILE__, __LINE__, "no server socket");
  }
  g_port = ntohs(addr.sin_port);
}

// The text of a line as the C string functions see it: up to its first NUL.
std::string CText(const std::string& line) { return line.substr(0, line.find('\0')); }

bool Space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The first word and the number after it, as "%s%d" reads them, refusing a
// number outside the int range.
bool WordAndNumber(const std::string& line, std::string* word, int* number) {
  std::string text = CText(line);
  size_t p = 0;
  while (p < text.size() && Space(text[p])) ++p;
  size_t start = p;
  while (p < text.size() && !Space(text[p])) ++p;
  *word = text.substr(start, std::min<size_t>(p - start, 127));
  while (p < text.size() && Space(text[p])) ++p;
  bool negative = p < text.size() && text[p] == '-';
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p]))) return false;
  long long value = 0;
  for (; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])); ++p) {
    value = value * 10 + (text[p] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return false;
  *number = static_cast<int>(value);
  return true;
}

struct Expected {
  int result = kHttpDone;
  int detail = -1;
  int length = -1;
  std::string body;
};

// What a transfer of this kind makes of the whole response.
Expected Model(int kind, bool toMemory, const std::string& response) {
  Expected e;
  auto fail = [&](int detail) {
    e.result = kHttpFailed;
    e.detail = detail;
    e.body.clear();
    return e;
  };
  size_t at = 0;
  size_t headerBytes = 0;
  bool status = true;
  for (;;) {
    size_t feed = response.find('\n', at);
    if (feed == std::string::npos || feed - at > kLineMax) {
      // No whole line: an over-long one, or the end.
      if (response.size() - at <= kLineMax) return fail(kHttpDetailLost);
      if (status) return fail(kHttpDetailOtherStatus);
      // An over-long header line is dropped through its line feed.
      size_t end = feed == std::string::npos ? response.size() : feed + 1;
      headerBytes += end - at;
      if (headerBytes > kHeaderBytesMax) return fail(kHttpDetailOtherStatus);
      if (feed == std::string::npos) return fail(kHttpDetailLost);
      at = end;
      continue;
    }
    std::string line = response.substr(at, feed - at);
    at = feed + 1;
    headerBytes += line.size() + 1;
    if (headerBytes > kHeaderBytesMax) return fail(kHttpDetailOtherStatus);
    std::string word;
    int number = 0;
    bool hasNumber = WordAndNumber(line, &word, &number);
    if (status) {
      status = false;
      if (!hasNumber || number != 200) return fail(hasNumber && number == 404 ? kHttpDetailNotFound : 0);
      continue;
    }
    bool isLength = hasNumber && word == "Content-Length:" && number >= 0;
    if (kind == kHttpHead) {
      if (isLength) {
        e.length = number;
        return e;
      }
      continue;
    }
    if (CText(line).find(':') == std::string::npos) break;
    if (isLength) {
      e.length = number;
      if (toMemory && std::max(number, 1) > kBodyBlockMax) return fail(kHttpDetailNoMemory);
    }
  }
  std::string body = response.substr(at);
  if (e.length >= 0) {
    if (body.size() < static_cast<size_t>(e.length)) return fail(kHttpDetailLost);
    body.resize(static_cast<size_t>(e.length));
  }
  e.body = body;
  return e;
}

// Takes what the transfer sent, so that the server never resets it.
void DrainRequest(int client) {
  char buffer[4096];
  while (::recv(client, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

void PumpPass() {
  PumpNetMessages(1);
  StepAllHttpTransfers();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Start();
  if (size < 1) return 0;
  const int kind = data[0] % 3;
  const bool toMemory = kind != kHttpHead && (data[0] & 4) == 0;
  const std::string file = g_folder + "/body.bin";
  void* body = nullptr;
  int index = -1;
  if (kind == kHttpGet) {
    index = StartHttpGet("127.0.0.1", g_port, "/x", toMemory ? nullptr : file.c_str(), toMemory ? &body : nullptr);
  } else if (kind == kHttpPost) {
    index = StartHttpPost("127.0.0.1", g_port, "/x", "posted", 6, toMemory ? nullptr : file.c_str(),
                          toMemory ? &body : nullptr);
  } else {
    index = StartHttpHead("127.0.0.1", g_port, "/x");
  }
  FUZZ_CHECK(index >= 0);
  pollfd waiting{g_server, POLLIN, 0};
  FUZZ_CHECK(::poll(&waiting, 1, 5000) == 1);
  int client = ::accept4(g_server, nullptr, nullptr, SOCK_CLOEXEC);
  FUZZ_CHECK(client >= 0);

  std::string response;
  for (size_t at = 1; at < size;) {
    int control = data[at++];
    size_t length = std::min<size_t>(1 + (control & 0x3F), size - at);
    response.append(reinterpret_cast<const char*>(data + at), length);
    // A transfer that has ended closed its connection: what follows is lost.
    ::send(client, data + at, length, MSG_NOSIGNAL);
    at += length;
    for (int pass = 0; pass < control >> 6; ++pass) PumpPass();
    DrainRequest(client);
  }
  DrainRequest(client);
  ::shutdown(client, SHUT_WR);

  int result = kHttpBusy;
  int detail = -1;
  int length = -1;
  int received = 0;
  // Bytes sent over the loopback may come a moment later: the passes are
  // bounded in time.
  for (int64_t end = fuzz::RealMicroseconds() + 2'000'000; result == kHttpBusy && fuzz::RealMicroseconds() < end;) {
    PumpPass();
    DrainRequest(client);
    FUZZ_CHECK(GetHttpTransferResult(index, &result, &detail, &length, &received) == 0);
  }
  ::close(client);
  FUZZ_CHECK(result != kHttpBusy);

  Expected e = Model(kind, toMemory, response);
  FUZZ_CHECK(result == e.result);
  FUZZ_CHECK(detail == e.detail);
  if (result == kHttpDone) {
    FUZZ_CHECK(length == e.length);
    if (kind != kHttpHead) {
      FUZZ_CHECK(received == static_cast<int>(e.body.size()));
      if (toMemory) {
        FUZZ_CHECK(e.body.empty() || (body != nullptr && std::memcmp(body, e.body.data(), e.body.size()) == 0));
      } else {
        std::ifstream in(file, std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        FUZZ_CHECK(written == e.body);
      }
    }
  } else {
    FUZZ_CHECK(body == nullptr);
  }
  FUZZ_CHECK(DeleteHttpTransfer(index) == 0);
  std::free(body);
  return 0;
}
