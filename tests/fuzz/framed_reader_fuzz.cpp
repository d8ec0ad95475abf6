// The framed reader fed by a raw peer over 127.0.0.1.  The input is the byte
// stream that the peer sends, cut into pieces, with the reads the program
// makes between them.  What the program reads must be the payload that a
// model of the framing finds in the stream; a length cut short is kept for
// its last bytes; and only a length that no ring could hold breaks the
// connection, after which nothing more is read.
//
// Input: two bytes, the receive limit less one (big-endian); a byte whose low
// 7 bits are the size of the block that the connection's receive ring starts
// with (0: none, the layer's own growth), so that a small ring wraps and runs
// short of room within a few pieces, and whose top bit makes the pump after
// each piece the frame's pump, which always looks at the socket, rather than
// an operation's; then pieces: a control byte (low 6 bits: the piece's
// length less one; high 2 bits: the read after it: none, one byte, half of
// what is held, all of it) and the piece's bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "engine/network/net_state.h"
#include "engine/network/network.h"
#include "platform/net.h"
#include "platform/testing/window_testing.h"
#include "platform/window.h"
#include "support/fuzz_support.h"

namespace {

int g_port = 0;

void StartListening() {
  if (g_port != 0) return;
  fuzz::StartEngine();
  static char lockFolder[] = "/tmp/vorlix-fuzz-locks-XXXXXX";
  if (mkdtemp(lockFolder) == nullptr) fuzz::Fail(__FILE__, __LINE__, "no folder for the instance lock");
  platform::setInstanceLockDirectory(lockFolder);
  if (StartNetwork() != 0) fuzz::Fail(__FILE__, __LINE__, "the network layer did not start");
  if (ListenNetWork(0, "127.0.0.1") == -1) fuzz::Fail(__FILE__, __LINE__, "the layer does not listen");
  g_port = platform::net::localPort(NetState().records[kNetListenIndex].socket);
  if (g_port <= 0) fuzz::Fail(__FILE__, __LINE__, "no listening port");
}

int ConnectRawPeer() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(g_port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
    fuzz::Fail(__FILE__, __LINE__, "the peer did not connect");
  }
  return fd;
}

// The framing as a reader sees it: the payload in order, the next length's
// bytes so far, and what is left of the current chunk.  A length past what
// a ring at the receive limit could hold ends the model: whether the layer
// refuses it depends on how much it held then, so what follows it is kept
// apart.
struct Model {
  int32_t limit = 1;
  std::string payload;
  uint8_t length[4] = {};
  int have = 0;
  int64_t left = 0;
  bool huge = false;
  bool refused = false;  // past what any ring could hold
  uint32_t hugeLength = 0;
  std::string afterHuge;

  // The layer's next length and the rest of its chunk once it has taken
  // the whole stream: what the model ends with, or for a huge length that
  // the layer took, that chunk less what came of it.
  int32_t LeftAtEnd() const {
    return huge ? static_cast<int32_t>(hugeLength - afterHuge.size()) : static_cast<int32_t>(left);
  }
  int HaveAtEnd() const { return huge ? 0 : have; }

  void Feed(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (huge) {
        afterHuge.push_back(static_cast<char>(bytes[i]));
      } else if (left > 0) {
        payload.push_back(static_cast<char>(bytes[i]));
        --left;
      } else {
        length[have++] = bytes[i];
        if (have < 4) continue;
        have = 0;
        uint32_t value = length[0] | length[1] << 8 | length[2] << 16 | static_cast<uint32_t>(length[3]) << 24;
        left = value;
        refused = value > static_cast<uint32_t>(INT32_MAX - kByteRingSlack);
        huge = value > static_cast<uint32_t>(INT32_MAX - kByteRingSlack - limit);
        if (huge) {
          hugeLength = value;
          left = 0;
        }
      }
    }
  }
};

struct Peer {
  int fd = -1;
  std::string outbox;
  void Send() {
    while (!outbox.empty()) {
      ssize_t n = ::send(fd, outbox.data(), outbox.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      outbox.erase(0, static_cast<size_t>(n));
    }
  }
};

// Reads as the control asks; what was read is appended.
void ReadAsAsked(int handle, int how, std::string* got) {
  int held = GetNetReceivedSize(handle);
  int want = how == 1 ? 1 : how == 2 ? held / 2 : held;
  if (how == 0 || want <= 0) return;
  std::string buffer(static_cast<size_t>(want), '\0');
  if (ReadNetData(handle, buffer.data(), want) == 0) *got += buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartListening();
  if (size < 3) return 0;
  Model model;
  model.limit = 1 + (data[0] << 8 | data[1]);
  const int ringStart = data[2] & 0x7F;
  const int pump = data[2] >> 7;
  FUZZ_CHECK(SetNetReceiveLimit(model.limit) == 0);

  Peer peer;
  peer.fd = ConnectRawPeer();
  int handle = -1;
  for (int pass = 0; pass < 100000 && handle == -1; ++pass) {
    PumpNetMessages(0);
    handle = GetNewAcceptNetWork();
  }
  FUZZ_CHECK(handle != -1);
  NetConnectionSlot& slot = NetState().records[handle & 0xFFFF];
  // An empty ring of any size is a valid ring; the layer grows it only when
  // the rest of a chunk does not fit.
  if (ringStart > 0) {
    FUZZ_CHECK(slot.receiveRing.data == nullptr);
    slot.receiveRing.data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(ringStart)));
    FUZZ_CHECK(slot.receiveRing.data != nullptr);
    slot.receiveRing.capacity = ringStart;
  }

  std::string got;
  for (size_t at = 3; at < size;) {
    int control = data[at++];
    size_t length = std::min<size_t>(1 + (control & 0x3F), size - at);
    model.Feed(data + at, length);
    peer.outbox.append(reinterpret_cast<const char*>(data + at), length);
    at += length;
    peer.Send();
    PumpNetMessages(pump);
    if (slot.error) break;
    ReadAsAsked(handle, control >> 6, &got);
    // Before a frame's pump, which closes a broken connection.
    if (slot.error) break;
  }

  // Everything sent is read, or the connection broke.  Each pass reads what
  // is held, or with nothing held asks the socket with a read of one byte,
  // until the layer has taken the whole stream as the model sees it; bytes
  // sent over the loopback may come a moment later, so the passes are
  // bounded in time.
  std::string expected = model.payload + (model.huge && !model.refused ? model.afterHuge : "");
  // Only the refusal ends a stream with a length that no ring holds.
  auto takenAll = [&] {
    if (model.refused || got.size() + static_cast<size_t>(slot.receiveRing.count) != expected.size()) return false;
    return slot.incomingLengthHave == model.HaveAtEnd() && slot.incomingLeft == model.LeftAtEnd();
  };
  for (int64_t end = fuzz::RealMicroseconds() + 2'000'000; !slot.error && fuzz::RealMicroseconds() < end;) {
    peer.Send();
    PumpNetMessages(0);
    ReadAsAsked(handle, GetNetReceivedSize(handle) > 0 ? 3 : 1, &got);
    if (takenAll() && slot.receiveRing.count == 0) break;
  }
  FUZZ_CHECK(got.size() <= expected.size() && expected.compare(0, got.size(), got) == 0);
  if (slot.error) {
    FUZZ_CHECK(model.huge);
    char one = 0;
    FUZZ_CHECK(ReadNetData(handle, &one, 0) == -1);
  } else {
    FUZZ_CHECK(!model.refused);
    FUZZ_CHECK(got == expected);
    FUZZ_CHECK(slot.receiveRing.count == 0);
    FUZZ_CHECK(slot.receiveRing.capacity <= model.limit + kByteRingSlack);
    FUZZ_CHECK(slot.incomingLengthHave == model.HaveAtEnd());
    FUZZ_CHECK(slot.incomingLeft == model.LeftAtEnd());
  }

  ::close(peer.fd);
  FUZZ_CHECK(CloseNetHandle(handle) == 0);
  return 0;
}
