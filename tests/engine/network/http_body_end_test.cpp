// How an HTTP response body ends: at its length, at the server's close or
// reset, short of its length or past it, after a stall, and arriving a byte
// at a time.  The server's bytes are held unread in the transfer's socket
// until the test lets the transfer step, so that each step sees exactly what
// the case means it to see.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "http_fixture.h"
#include "platform/posix/net_state.h"
#include "platform/testing/clock_testing.h"
#include "platform/testing/net_testing.h"

namespace {

using testsupport::RealMilliseconds;

// A body whose every byte tells its place.
std::string BodyOf(size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i * 13 + i / 509);
  return body;
}

std::string ResponseHead(int length) {
  return "HTTP/1.0 200 OK\r\n" + (length >= 0 ? "Content-Length: " + std::to_string(length) + "\r\n" : "") + "\r\n";
}

enum class End { kClose, kReset, kCloseThenReset };

class HttpBodyEndTest : public HttpTest {
 protected:
  // The descriptor under the transfer's socket: what waits in it is looked
  // at without reading it.
  int SocketFd(int index) {
    const NetConnectionSlot& slot = Slot(HttpTable().transfers[index]->connection);
    return platform::net::netState().sockets.at(slot.socket).fd;
  }
  int Waiting(int index) {
    int n = -1;
    return ioctl(SocketFd(index), FIONREAD, &n) == 0 ? n : -1;
  }
  // True once the server's close, or with `reset` its reset, has reached
  // the transfer's socket.
  bool EndArrived(int index, bool reset = false) {
    pollfd p{SocketFd(index), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (reset ? POLLERR : POLLRDHUP | POLLHUP | POLLERR)) != 0;
  }
  // Waits, stepping nothing, until `done` holds: false after 10 s.
  template <typename Done>
  static bool WaitUntil(Done done) {
    for (int64_t end = RealMilliseconds() + 10000; RealMilliseconds() < end;) {
      if (done()) return true;
      usleep(200);
    }
    return done();
  }
  // Pumps until the transfer has finished: false after 10 s.
  bool PumpUntilDone(int index) {
    for (int64_t end = RealMilliseconds() + 10000; RealMilliseconds() < end;) {
      PumpWindowMessages();
      if (OutcomeOf(index).result != kHttpBusy) return true;
    }
    return false;
  }
  // A GET whose request the server has taken; its socket may hold a
  // response of some hundreds of KiB unread.
  int StartGet(bool toFile) {
    int index = toFile ? GetToFile() : GetToMemory();
    EXPECT_GE(index, 0);
    if (index < 0) return index;
    TakeRequest("\r\n\r\n");
    client_.NoDelay();
    int size = 1 << 20;
    EXPECT_EQ(setsockopt(SocketFd(index), SOL_SOCKET, SO_RCVBUF, &size, sizeof size), 0);
    return index;
  }
  // Sends bytes and waits until they wait in the transfer's socket; no step
  // runs meanwhile.
  void Hold(int index, const std::string& bytes) {
    int before = Waiting(index);
    ASSERT_TRUE(client_.Send(bytes, 10000));
    ASSERT_TRUE(WaitUntil([&] { return Waiting(index) == before + static_cast<int>(bytes.size()); }));
  }
  // Ends the server's side and waits until the end has reached the socket.
  void HoldEnd(int index, End end) {
    if (end == End::kCloseThenReset) {
      client_.EndSending();
      ASSERT_TRUE(WaitUntil([&] { return EndArrived(index); }));
    }
    if (end == End::kClose) {
      client_.Close();
    } else {
      client_.Reset();
    }
    ASSERT_TRUE(WaitUntil([&] { return EndArrived(index, end != End::kClose); }));
  }
  // What the destination holds: the file, or the body block of `size` bytes.
  std::string Got(bool toFile, int size) {
    if (toFile) return FileBody();
    if (body_ == nullptr) return "(no block)";
    bodySize_ = size;
    return Body();
  }
  void Forget(int index) {
    EXPECT_EQ(DeleteHttpTransfer(index), 0);
    std::free(body_);
    body_ = nullptr;
  }
  // Expects the transfer, once done, to end as `outcome` with the first
  // bytes of `sent` in its destination, or, failed to memory, its block
  // released; then forgets it.
  void ExpectEnd(int index, bool toFile, const Outcome& outcome, const std::string& sent) {
    EXPECT_EQ(OutcomeOf(index), outcome);
    if (toFile || outcome.result == kHttpDone) {
      EXPECT_TRUE(Got(toFile, outcome.received) == sent.substr(0, static_cast<size_t>(outcome.received)));
    } else {
      EXPECT_EQ(body_, nullptr) << "a failed transfer releases its block";
    }
    Forget(index);
  }
};

TEST_F(HttpBodyEndTest, ABodyEndsWholeAtItsLengthOrAGracefulCloseAndShortOrResetOtherwise) {
  // More than two of the 64 KiB reads of a file destination, so that the end
  // is seen with body bytes still waiting.
  const int n = 160 * 1024;
  const std::string body = BodyOf(n);
  struct Case {
    const char* name;
    bool toFile;
    int length;  // -1: no Content-Length
    End end;
    Outcome outcome;
  };
  const Case cases[] = {
      {"no length, closed, to a file", true, -1, End::kClose, {0, -1, -1, n}},
      {"no length, closed, to memory", false, -1, End::kClose, {0, -1, -1, n}},
      {"no length, reset, to a file", true, -1, End::kReset, {2, 3, -1, n}},
      {"no length, reset, to memory", false, -1, End::kReset, {2, 3, -1, n}},
      {"no length, closed and then reset", true, -1, End::kCloseThenReset, {0, -1, -1, n}},
      {"the length, closed", true, n, End::kClose, {0, -1, n, n}},
      {"the length, reset once every byte came", false, n, End::kReset, {0, -1, n, n}},
      {"one byte short, closed, to a file", true, n + 1, End::kClose, {2, 3, n + 1, n}},
      {"one byte short, closed, to memory", false, n + 1, End::kClose, {2, 3, n + 1, n}},
      {"one byte short, reset", true, n + 1, End::kReset, {2, 3, n + 1, n}},
      {"one byte past the length, to a file", true, n - 1, End::kClose, {0, -1, n - 1, n - 1}},
      {"one byte past the length, to memory", false, n - 1, End::kClose, {0, -1, n - 1, n - 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int index = StartGet(c.toFile);
    ASSERT_GE(index, 0);
    ASSERT_NO_FATAL_FAILURE(Hold(index, ResponseHead(c.length) + body));
    ASSERT_NO_FATAL_FAILURE(HoldEnd(index, c.end));
    ASSERT_TRUE(PumpUntilDone(index));
    ExpectEnd(index, c.toFile, c.outcome, body);
  }
}

TEST_F(HttpBodyEndTest, ABodyWithoutALengthStreamedAndClosedAtOnceArrivesWhole) {
  // 4 MiB, sent by a thread while the transfer steps, and the close straight
  // after the last byte.
  const std::string body = BodyOf(4 << 20);
  for (bool toFile : {true, false}) {
    SCOPED_TRACE(toFile ? "to a file" : "to memory");
    int index = toFile ? GetToFile() : GetToMemory();
    ASSERT_GE(index, 0);
    TakeRequest("\r\n\r\n");
    std::atomic<bool> sent{false};
    std::thread server([&] {
      sent = client_.Send(ResponseHead(-1) + body, 20000);
      client_.Close();
    });
    bool done = PumpUntilDone(index);
    server.join();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(done);
    const int n = static_cast<int>(body.size());
    EXPECT_EQ(OutcomeOf(index), (Outcome{0, -1, -1, n}));
    EXPECT_TRUE(Got(toFile, n) == body);
    Forget(index);
  }
}

TEST_F(HttpBodyEndTest, AResponseArrivingAByteAStepEndsOnlyWithItsLastByteOrTheClose) {
  const std::string body = "hello, world";
  struct Case {
    const char* name;
    bool toFile;
    bool withLength;
  };
  const Case cases[] = {
      {"the length, to memory", false, true},
      {"the length, to a file", true, true},
      {"no length, to memory", false, false},
      {"no length, to a file", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int index = StartGet(c.toFile);
    ASSERT_GE(index, 0);
    const std::string response = "HTTP/1.0 200 OK\r\nServer: bytes\r\n" +
                                 std::string(c.withLength ? "Content-Length: 12\r\n" : "") + "\r\n" + body;
    // Every step sees one byte more: every line and the body are cut at
    // every byte.
    for (char byte : response) {
      ASSERT_EQ(OutcomeOf(index).result, kHttpBusy) << "ended before the last byte";
      ASSERT_NO_FATAL_FAILURE(Hold(index, std::string(1, byte)));
      PumpWindowMessages();
    }
    if (c.withLength) {
      EXPECT_EQ(OutcomeOf(index), (Outcome{0, -1, 12, 12})) << "the step that took the last byte ended the body";
    } else {
      EXPECT_EQ(OutcomeOf(index), (Outcome{-1, -1, -1, 12}));
      client_.Close();
      ASSERT_TRUE(PumpUntilDone(index));
      EXPECT_EQ(OutcomeOf(index), (Outcome{0, -1, -1, 12}));
    }
    EXPECT_EQ(Got(c.toFile, 12), body);
    Forget(index);
  }
}

TEST_F(HttpBodyEndTest, AServerThatStallsLeavesTheTransferBusyHoweverLongAndItEndsWhenTheRestComes) {
  const std::string body = "0123456789";
  const std::string withLength = ResponseHead(10) + body;
  const std::string withoutLength = ResponseHead(-1) + body;
  struct Case {
    const char* name;
    const std::string& response;
    size_t cut;    // bytes sent before the stall
    int received;  // by the stall
  };
  const Case cases[] = {
      {"inside the status line", withLength, 10, 0},
      {"inside a header line", withLength, withLength.find("Length"), 0},
      {"inside the header's end", withLength, withLength.find("\r\n\r\n") + 3, 0},
      {"inside a body of known length", withLength, withLength.size() - 4, 6},
      {"inside a body without a length", withoutLength, withoutLength.size() - 4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int index = StartGet(false);
    ASSERT_GE(index, 0);
    ASSERT_NO_FATAL_FAILURE(Hold(index, c.response.substr(0, c.cut)));
    // Nothing in the layer gives up on a server that keeps its connection:
    // hours of stepping leave the transfer as it was.
    for (int pass = 0; pass < 50; ++pass) {
      platform::clock::advanceMs(10 * 60 * 1000);
      PumpWindowMessages();
    }
    EXPECT_EQ(OutcomeOf(index).result, kHttpBusy);
    EXPECT_EQ(OutcomeOf(index).received, c.received);
    ASSERT_TRUE(client_.Send(c.response.substr(c.cut)));
    client_.Close();
    ASSERT_TRUE(PumpUntilDone(index));
    EXPECT_EQ(OutcomeOf(index).result, kHttpDone);
    EXPECT_EQ(OutcomeOf(index).received, 10);
    EXPECT_EQ(Got(false, 10), body);
    Forget(index);
  }
}

TEST_F(HttpBodyEndTest, APostWhoseServerResetsItWhileItsBodyGoesEndsAsOnlyACloseWouldLetIt) {
  // The server reads the request's header and no more, answers, and closes
  // with the request body unread, which its system makes a reset.  The
  // reset reaches the transfer's socket after the layer's last poll, so that
  // the send of the rest of the request body meets it first: the system
  // tells it to that send and to nothing after.
  const std::string request(5 << 20, 'q');
  const int n = 64 * 1024;
  const std::string answer = BodyOf(n);
  struct Case {
    const char* name;
    bool toFile;
    int length;  // -1: no Content-Length
    Outcome outcome;
  };
  const Case cases[] = {
      {"no length, to memory", false, -1, {2, 3, -1, n}},
      {"no length, to a file", true, -1, {2, 3, -1, n}},
      {"the length, every byte came", false, n, {0, -1, n, n}},
      {"the length, one byte short", true, n + 1, {2, 3, n + 1, n}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int index = StartHttpPost("127.0.0.1", server_.port(), "/", request.data(), static_cast<int>(request.size()),
                              c.toFile ? dir().file("got.bin").c_str() : nullptr, c.toFile ? nullptr : &body_);
    ASSERT_GE(index, 0);
    // Room for the whole answer, and little for the request: its body
    // waits in the transfer while the server reads none of it.
    int receive = 1 << 20;
    int send = 64 * 1024;
    ASSERT_EQ(setsockopt(SocketFd(index), SOL_SOCKET, SO_RCVBUF, &receive, sizeof receive), 0);
    ASSERT_EQ(setsockopt(SocketFd(index), SOL_SOCKET, SO_SNDBUF, &send, sizeof send), 0);
    ASSERT_TRUE(PumpUntil([&] { return (client_ = server_.Accept(0)).connected(); }));
    std::string header;
    ASSERT_TRUE(PumpUntil([&] {
      header += client_.Receive(1, 0);
      return header.ends_with("\n\n");
    }));
    const HttpTransfer& t = *HttpTable().transfers[index];
    pollfd room{SocketFd(index), POLLOUT, 0};
    ASSERT_TRUE(PumpUntil([&] { return client_.Waiting() > 0 && ::poll(&room, 1, 0) == 0; }));
    ASSERT_EQ(t.state, 0);
    ASSERT_LT(t.requestBodySent, t.requestBodySize) << "the request body is still being sent";
    ASSERT_NO_FATAL_FAILURE(Hold(index, ResponseHead(c.length) + answer));
    client_.Close();
    ASSERT_TRUE(WaitUntil([&] { return EndArrived(index, true); }));
    // The frame's step runs as if its poll had just found nothing.
    platform::net::holdOperationPolls();
    StepAllHttpTransfers();
    ASSERT_FALSE(EndArrived(index, true)) << "the request body's send took the reset";
    ASSERT_TRUE(PumpUntilDone(index));
    ExpectEnd(index, c.toFile, c.outcome, answer);
  }
}

}  // namespace
