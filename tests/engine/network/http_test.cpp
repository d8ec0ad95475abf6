/*
 * Plays scripted responses to HTTP transfers over loopback and compares the result, detail,
 * length, received count and body with what each case expects. A test starts a transfer, takes its
 * request, sends bytes and pumps; transfers advance only during pump calls, except where a test
 * steps one by hand. A memory transfer puts its block's address in body_, which the test then
 * owns, so a loop frees and clears it before the next case and TearDown frees what is left. Detail
 * is -1 when nothing failed, and length is -1 when no usable Content-Length came.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "http_fixture.h"
#include "platform/testing/fault_testing.h"

namespace {

using testsupport::LoopbackListener;

// Both ways a body can end are covered. With a length of 5, "helloEXTRA" counts 5 bytes and the
// file gets only "hello"; without a length the close ends the body and length stays -1.
TEST_F(HttpTest, GetToAFileWithAndWithoutContentLength) {
  struct Case {
    const char* name;
    std::string response;
    std::string file;
    Outcome outcome;
  };
  const Case cases[] = {
      {"with a length", "HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\nhello world", "hello world", {0, -1, 11, 11}},
      {"nothing past the length", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", "hello", {0, -1, 5, 5}},
      {"until the close", "HTTP/1.0 200 OK\r\nServer: t\r\n\r\nhello world", "hello world", {0, -1, -1, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int index = GetToFile("/dir/file.txt");
    ASSERT_GE(index, 0);
    std::string request = TakeRequest("\r\n\r\n");
    // The whole request is compared: a GET ends its lines with CR LF and asks for the connection
    // to be closed.
    EXPECT_EQ(request, "GET /dir/file.txt HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server_.port()) +
                           "\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(client_.Send(c.response));
    client_.Close();
    ASSERT_TRUE(PumpUntilFinished(index));
    EXPECT_EQ(OutcomeOf(index), c.outcome);
    EXPECT_EQ(FileBody(), c.file);
    EXPECT_EQ(DeleteHttpTransfer(index), 0);
  }
}

// Without a length only the close can end the body, so silence after the ninth byte must leave the
// transfer busy.
TEST_F(HttpTest, ABodyWhoseCloseComesAPassAfterItsLastByteIsComplete) {
  int index = GetToMemory();
  Answer("HTTP/1.0 200 OK\r\n\r\nall of it", false);
  ASSERT_TRUE(PumpUntil([&] { return OutcomeOf(index).received == 9; }));
  PumpPasses(3);
  EXPECT_EQ(OutcomeOf(index).result, kHttpBusy);
  client_.Close();
  ASSERT_TRUE(PumpUntilFinished(index));
  EXPECT_EQ(OutcomeOf(index), (Outcome{0, -1, -1, 9}));
  // The transfer gives an address but no size to Body(), so the size is set by hand to the
  // received count.
  bodySize_ = 9;
  EXPECT_EQ(Body(), "all of it");
}

TEST_F(HttpTest, ContentLength0EndsTheTransferAtOnceWhileTheServerKeepsTheConnection) {
  struct Case {
    const char* name;
    int kind;
    bool toFile;
  };
  const Case cases[] = {
      {"GET to memory", kHttpGet, false},
      {"GET to a file", kHttpGet, true},
      {"POST to memory", kHttpPost, false},
      {"HEAD", kHttpHead, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int index = c.kind == kHttpHead   ? StartHttpHead("127.0.0.1", server_.port(), "/")
                : c.kind == kHttpPost ? StartHttpPost("127.0.0.1", server_.port(), "/", "x", 1, nullptr, &body_)
                : c.toFile            ? GetToFile()
                                      : GetToMemory();
    ASSERT_GE(index, 0);
    // A GET ends its header with CR LF pairs, while POST and HEAD use bare line feeds, so the end
    // to wait for depends on the kind.
    TakeRequest(c.kind == kHttpGet ? "\r\n\r\n" : "\n\n");
    // The connection stays open: nothing but the length can end the body.
    ASSERT_TRUE(client_.Send("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"));
    ASSERT_TRUE(PumpUntilFinished(index));
    EXPECT_EQ(OutcomeOf(index), (Outcome{0, -1, 0, 0}));
    if (c.toFile) {
      EXPECT_EQ(FileBody(), "");
    }
    EXPECT_TRUE(client_.WaitForEnd()) << "the transfer closes its connection";
    EXPECT_EQ(DeleteHttpTransfer(index), 0);
    // HEAD and the file case leave body_ null, and freeing null does nothing.
    std::free(body_);
    body_ = nullptr;
  }
}

// A finished transfer leaves its block to the caller, but a failed one frees the block itself and
// clears the caller's variable. Without that clearing, TearDown would free the block a second
// time.
TEST_F(HttpTest, GetToMemoryFillsABlockOfTheLengthAndALostConnectionReleasesIt) {
  int index = GetToMemory();
  Answer("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody");
  ASSERT_TRUE(PumpUntilFinished(index));
  EXPECT_EQ(OutcomeOf(index), (Outcome{0, -1, 4, 4}));
  bodySize_ = 4;
  EXPECT_EQ(Body(), "body");
  std::free(body_);
  body_ = nullptr;

  index = GetToMemory();
  Answer("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly part", false);
  ASSERT_TRUE(PumpUntil([&] { return OutcomeOf(index).received == 9; }));
  EXPECT_NE(body_, nullptr);
  // Only 9 of the 100 promised bytes have come, so the loss ends in result 2 with detail 3, still
  // telling length 100 and received 9.
  client_.Reset();
  ASSERT_TRUE(PumpUntilFinished(index));
  EXPECT_EQ(OutcomeOf(index), (Outcome{2, 3, 100, 9}));
  EXPECT_EQ(body_, nullptr) << "the block is released and the variable cleared";
}

// Only a GET logs the failed status; POST and HEAD end with the same details in silence. A status
// that is no number, or one too large for an int such as 99999999999, is logged as 0.
TEST_F(HttpTest, StatusOtherThan200EndsTheTransfer) {
  EnableLog();
  struct Case {
    const char* status;
    int kind;
    int detail;
    const char* logged;  // null: nothing logged
  };
  const Case cases[] = {
      {"HTTP/1.0 404 Not Found", kHttpGet, kHttpDetailNotFound, "接続に失敗しました (戻り値:404)"},
      {"HTTP/1.0 500 Oops", kHttpGet, kHttpDetailOtherStatus, "接続に失敗しました (戻り値:500)"},
      {"HTTP/1.0 OK", kHttpGet, kHttpDetailOtherStatus, "接続に失敗しました (戻り値:0)"},
      {"HTTP/1.0 99999999999", kHttpGet, kHttpDetailOtherStatus, "接続に失敗しました (戻り値:0)"},
      {"HTTP/1.0 404 Not Found", kHttpPost, kHttpDetailNotFound, nullptr},
      {"HTTP/1.0 500 Oops", kHttpHead, kHttpDetailOtherStatus, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " kind " + std::to_string(c.kind));
    // The log grows over all cases, so each case searches only the text added after this point.
    size_t logBefore = LogText().size();
    int index = c.kind == kHttpGet    ? GetToMemory()
                : c.kind == kHttpPost ? StartHttpPost("127.0.0.1", server_.port(), "/", "x", 1, nullptr, &body_)
                                      : StartHttpHead("127.0.0.1", server_.port(), "/");
    ASSERT_GE(index, 0);
    TakeRequest(c.kind == kHttpGet ? "\r\n\r\n" : "\n\n");
    ASSERT_TRUE(client_.Send(std::string(c.status) + "\r\nContent-Length: 3\r\n\r\nabc"));
    ASSERT_TRUE(PumpUntilFinished(index));
    EXPECT_EQ(OutcomeOf(index).result, kHttpFailed);
    EXPECT_EQ(OutcomeOf(index).detail, c.detail);
    // The three body bytes sent with the error status never reach the caller: no block is left
    // behind.
    EXPECT_EQ(body_, nullptr);
    std::string logged = LogText().substr(logBefore);
    if (c.logged != nullptr) {
      EXPECT_NE(logged.find(std::string(c.logged) + "\n"), std::string::npos) << logged;
    } else {
      EXPECT_EQ(logged.find("接続に失敗しました"), std::string::npos);
    }
    EXPECT_EQ(DeleteHttpTransfer(index), 0);
  }
}

// Header names count only in the exact spelling "Content-Length: ", and a value that is negative,
// not a number or above 2147483647 is taken as no length at all. The body then runs until the
// close. The first line without a colon ends the headers even when it isn't blank, so "X-B: 2" and
// the blank line after it become body bytes.
TEST_F(HttpTest, HeaderLinesAreMatchedExactlyAndALineWithoutAColonEndsThem) {
  struct Case {
    const char* name;
    std::string header;
    std::string body;
    int length;
  };
  const Case cases[] = {
      {"another letter case", "content-length: 4\r\n\r\n", "body", -1},
      {"no space after the colon", "Content-Length:4\r\n\r\n", "body", -1},
      {"a negative length", "Content-Length: -4\r\n\r\n", "body", -1},
      {"a length past the int range", "Content-Length: 2147483648\r\n\r\n", "body", -1},
      {"no number", "Content-Length: many\r\n\r\n", "body", -1},
      {"a line without a colon", "X-A: 1\r\nno colon\r\nX-B: 2\r\n\r\n", "X-B: 2\r\n\r\nbody", -1},
      {"a second length replaces the first", "Content-Length: 900\r\nContent-Length: 6\r\n\r\n", "body", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int index = GetToMemory();
    // Only the case with length 6 gets the extra "!!", which makes its body exactly six bytes
    // long.
    Answer("HTTP/1.0 200 OK\r\n" + c.header + "body" + (c.length > 4 ? "!!" : ""));
    ASSERT_TRUE(PumpUntilFinished(index));
    Outcome o = OutcomeOf(index);
    EXPECT_EQ(o.result, kHttpDone);
    EXPECT_EQ(o.length, c.length);
    // The size comes from the received count because the told length is -1 in all cases but one.
    bodySize_ = o.received;
    EXPECT_EQ(Body(), c.body + (c.length > 4 ? "!!" : ""));
    std::free(body_);
    body_ = nullptr;
    EXPECT_EQ(DeleteHttpTransfer(index), 0);
  }
}

// Shows how far one step goes: the first reads the status and the Date line, so length is still
// -1, and the second reads Content-Length and finishes with 1234. No body is awaited, so received
// stays 0.
TEST_F(HttpTest, HeadReadsTheStatusAndOneMoreLineAStepUntilContentLength) {
  int index = StartHttpHead("127.0.0.1", server_.port(), "/size");
  ASSERT_GE(index, 0);
  EXPECT_EQ(TakeRequest("\n\n"), "HEAD /size HTTP/1.0\n\n");
  ASSERT_TRUE(client_.Send("HTTP/1.0 200 OK\r\nDate: today\r\nContent-Length: 1234\r\n\r\n"));
  // The whole response waits in the connection; the steps are made by hand.
  for (int i = 0; i < 20; ++i) RealPause();
  // No pump may run between the send and these steps, since a pump call would advance the transfer
  // too.
  EXPECT_EQ(StepHttpTransfer(index), 0);
  EXPECT_EQ(OutcomeOf(index), (Outcome{-1, -1, -1, 0}));
  EXPECT_EQ(StepHttpTransfer(index), 0);
  EXPECT_EQ(OutcomeOf(index), (Outcome{0, -1, 1234, 0}));
}

// Uses a plain connection without a transfer to test the line reader that takes bytes from the
// receive buffer. It answers 0 with a line or -1 while it has none to give.
TEST_F(HttpTest, ReadNetLineTakesWholeLinesOnly) {
  int handle = ConnectNetWork("127.0.0.1", server_.port(), 0, 0);
  ASSERT_NE(handle, -1);
  ASSERT_TRUE(PumpUntil([&] {
    // Accept is tried only while no peer is held, so a later pass cannot replace the accepted peer
    // while the engine's side is still connecting.
    return (client_.connected() || (client_ = server_.Accept(0)).connected()) && IsNetConnected(handle) == 1;
  }));
  char line[256];
  ASSERT_TRUE(client_.Send("abc"));
  PumpPasses(3);
  // The refused "abc" stays in the buffer and begins the line read next.
  EXPECT_EQ(ReadNetLine(handle, line), -1);
  ASSERT_TRUE(client_.Send("\r\ndef"));
  ASSERT_TRUE(PumpUntil([&] { return ReadNetLine(handle, line) == 0; }));
  // The line feed is dropped but the carriage return is kept, so a blank CR LF line reads as "\r".
  EXPECT_STREQ(line, "abc\r");
  ASSERT_TRUE(client_.Send(std::string("g\0h\nij", 6)));
  ASSERT_TRUE(PumpUntil([&] { return ReadNetLine(handle, line) == 0; }));
  // "def" was left over from the send before and joins "g" here. The comparison uses a counted
  // string because STREQ would stop at the NUL.
  EXPECT_EQ(std::string(line, 5), std::string("defg\0", 5)) << "a NUL does not hide the line feed";
  ASSERT_TRUE(client_.Send(std::string(255, 'L') + "\n"));
  PumpPasses(3);
  EXPECT_EQ(ReadNetLine(handle, line), -1) << "a line of 255 bytes is never taken";
  char rest[3];
  // The refused line is still buffered whole, so reading raw data gives its first two bytes, the
  // "ij" left from before.
  EXPECT_EQ(ReadNetData(handle, rest, 2), 2);
  EXPECT_EQ(std::string(rest, 2), "ij");
}

// Whatever the response, the transfer must finish and leave either the whole body or a null body_.
// The details tell the failures apart: 0 for headers that are too long, 2 for a block that is
// refused, 3 for a connection that ended early.
TEST_F(HttpTest, HostileResponsesEndCleanly) {
  struct Case {
    const char* name;
    std::string response;
    Outcome outcome;
  };
  std::string longLine(64 * 1024, 'x');
  std::string manyLengths;
  // The 1000 lines take 22 bytes each, 22000 in all, which stays below the 64 KiB header limit.
  // Every length replaces the one before, so the final 2 counts.
  for (int i = 0; i < 1000; ++i) manyLengths += "Content-Length: " + std::to_string(1000 + i) + "\r\n";
  const Case cases[] = {
      {"a status line of 64 KiB without a line feed", longLine, {2, 0, -1, 0}},
      {"a header line of 64 KiB without a line feed", "HTTP/1.0 200 OK\r\n" + longLine, {2, 0, -1, 0}},
      {"an over-long header line is dropped",
       "HTTP/1.0 200 OK\r\nX: " + std::string(600, 'y') + "\r\n\r\nok",
       {0, -1, -1, 2}},
      {"1000 lengths", "HTTP/1.0 200 OK\r\n" + manyLengths + "Content-Length: 2\r\n\r\nok", {0, -1, 2, 2}},
      {"a length of 2^31 - 1", "HTTP/1.0 200 OK\r\nContent-Length: 2147483647\r\n\r\nok", {2, 2, 2147483647, 0}},
      // The largest body block, 256 MiB, is taken (and released when the
      // body ends short); one byte more is refused.
      {"a length of 256 MiB", "HTTP/1.0 200 OK\r\nContent-Length: 268435456\r\n\r\nok", {2, 3, 268435456, 2}},
      {"a length of 256 MiB + 1", "HTTP/1.0 200 OK\r\nContent-Length: 268435457\r\n\r\nok", {2, 2, 268435457, 0}},
      {"a status line cut by the close", "HTTP/1.0 2", {2, 3, -1, 0}},
      {"a header line cut by the close", "HTTP/1.0 200 OK\r\nContent-Len", {2, 3, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int index = GetToMemory();
    Answer(c.response);
    ASSERT_TRUE(PumpUntilFinished(index));
    EXPECT_EQ(OutcomeOf(index), c.outcome);
    if (c.outcome.result == kHttpDone) {
      bodySize_ = 2;
      EXPECT_EQ(Body(), "ok");
    } else {
      EXPECT_EQ(body_, nullptr);
    }
    std::free(body_);
    body_ = nullptr;
    EXPECT_EQ(DeleteHttpTransfer(index), 0);
  }
}

// A status line, a length of 2 and filler lines, `total` bytes up to and
// with the blank line, then the body "ok".
std::string ResponseWithHeadersOf(int total) {
  // The two fixed lines take 17 + 19 = 36 bytes.
  std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n";
  // The 2 taken off are the blank line's CR LF. For 65536 bytes 65498 are left, filled by 327
  // lines of 200 bytes and one of 98.
  for (int left = total - static_cast<int>(head.size()) - 2; left > 0;) {
    int line = left > 205 ? 200 : left;  // leaves no line shorter than "X: \r\n"
    // "X: " and CR LF take 5 bytes, so the line is exactly `line` bytes long. A remainder below 5
    // would make the count negative and wrap in size_t.
    head += "X: " + std::string(static_cast<size_t>(line - 5), 'y') + "\r\n";
    left -= line;
  }
  return head + "\r\nok";
}

// The limit on status and header lines together is 65536 bytes, blank line included. One byte more
// fails with detail 0, although the length of 2 has already been read and is still told.
TEST_F(HttpTest, TheLongestHeaderLineAndHeadersAreTakenAndOneByteMoreIsNot) {
  struct Case {
    const char* name;
    int headerBytes;
    Outcome outcome;
  };
  const Case cases[] = {
      {"64 KiB of status and header lines", 64 * 1024, {0, -1, 2, 2}},
      {"one byte more", 64 * 1024 + 1, {2, 0, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string response = ResponseWithHeadersOf(c.headerBytes);
    // Checks the helper itself: the position just after the blank line must equal the wanted
    // header size.
    ASSERT_EQ(response.find("\r\n\r\n") + 4, static_cast<size_t>(c.headerBytes));
    int index = GetToMemory();
    Answer(response);
    ASSERT_TRUE(PumpUntilFinished(index));
    EXPECT_EQ(OutcomeOf(index), c.outcome);
    std::free(body_);
    body_ = nullptr;
    EXPECT_EQ(DeleteHttpTransfer(index), 0);
  }

  // A header line of 254 bytes before its line feed, the longest taken,
  // seen before its line feed has come.
  int index = GetToMemory();
  // The text before the spaces has 17 bytes and the carriage return is one more, so 236 spaces
  // bring the line to 254.
  std::string length = "Content-Length: 2" + std::string(254 - 18, ' ') + "\r";
  ASSERT_EQ(length.size(), 254u);
  // During the pump passes 254 bytes wait without a line feed. The transfer must not give up yet,
  // because the next byte can still complete the line.
  Answer("HTTP/1.0 200 OK\r\n" + length, false);
  PumpPasses(5);
  ASSERT_TRUE(client_.Send("\n\r\nok"));
  client_.Close();
  ASSERT_TRUE(PumpUntilFinished(index));
  EXPECT_EQ(OutcomeOf(index), (Outcome{0, -1, 2, 2}));
  EXPECT_EQ(DeleteHttpTransfer(index), 0);
}

// Each byte gets its own pump pass, so the file is written in small pieces and passes without new
// data must not end the transfer.
TEST_F(HttpTest, ABodyOneByteAPassArrivesWhole) {
  int index = GetToFile();
  Answer("HTTP/1.0 200 OK\r\n\r\n", false);
  std::string body = "slowly, slowly";
  for (char ch : body) {
    ASSERT_TRUE(client_.Send(std::string(1, ch)));
    PumpPasses(1);
  }
  client_.Close();
  ASSERT_TRUE(PumpUntilFinished(index));
  EXPECT_EQ(OutcomeOf(index), (Outcome{0, -1, -1, static_cast<int>(body.size())}));
  EXPECT_EQ(FileBody(), body);
}

TEST_F(HttpTest, APostBodyOfAMebibyteArrivesWholeAfterItsHeader) {
  std::string body(1 << 20, '\0');
  // The i / 4096 term shifts the pattern from one 4 KiB block to the next, so a lost or repeated
  // block shows up as a difference.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 4096);
  // The connection takes only part of the first send: the rest goes later.
  platform::fault::inject("net.send", platform::fault::Mode::Once);
  int index = StartHttpPost("127.0.0.1", server_.port(), "/upload", body.data(), static_cast<int>(body.size()), nullptr,
                            &body_);
  ASSERT_GE(index, 0);
  std::string header =
      "POST /upload HTTP/1.0\nHost: 127.0.0.1:" + std::to_string(server_.port()) + "\nContent-Length: 1048576\n\n";
  std::string request = TakeRequest("\n\n");
  // TakeRequest may already have read some of the body behind the header, so the rest is appended
  // to the same string.
  ASSERT_TRUE(PumpUntil([&] {
    request += client_.ReceiveWaiting();
    return request.size() >= header.size() + body.size();
  }));
  EXPECT_EQ(request.substr(0, header.size()), header);
  // A plain truth check keeps a mismatch from printing a mebibyte of bytes.
  EXPECT_TRUE(request.substr(header.size()) == body);
  ASSERT_TRUE(client_.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  ASSERT_TRUE(PumpUntilFinished(index));
  EXPECT_EQ(OutcomeOf(index), (Outcome{0, -1, 2, 2}));
}

// The transfer has to look for an answer while it is still sending. If it waited for the whole
// body to go out first, it would stay busy, as the server stops reading.
TEST_F(HttpTest, APostAnsweredBeforeItsBodyIsTakenEndsWithTheAnswer) {
  struct Case {
    const char* status;
    int detail;
  };
  const Case cases[] = {{"HTTP/1.0 501 Not Implemented", kHttpDetailOtherStatus},
                        {"HTTP/1.0 404 Not Found", kHttpDetailNotFound}};
  // More than the socket buffers of both ends hold.
  std::string body(16 << 20, 'b');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    int index =
        StartHttpPost("127.0.0.1", server_.port(), "/", body.data(), static_cast<int>(body.size()), nullptr, &body_);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(PumpUntil([&] { return (client_ = server_.Accept(0)).connected(); }));
    // The server reads a kilobyte, answers, and reads no more.
    std::string request;
    ASSERT_TRUE(PumpUntil([&] {
      // Asks only for the bytes still missing, so the server reads exactly 1024 and drains no more
      // of the body.
      request += client_.Receive(1024 - request.size(), 0);
      return request.size() == 1024;
    }));
    ASSERT_TRUE(client_.Send(std::string(c.status) + "\r\nContent-Length: 0\r\n\r\n"));
    ASSERT_TRUE(PumpUntilFinished(index));
    EXPECT_EQ(OutcomeOf(index).result, kHttpFailed);
    EXPECT_EQ(OutcomeOf(index).detail, c.detail);
    EXPECT_EQ(DeleteHttpTransfer(index), 0);
  }
}

// The count is kept in 64 bits and only cut to INT_MAX when told: INT_MAX - 5 plus 10 bytes makes
// INT_MAX + 5.
TEST_F(HttpTest, AReceivedCountPast2To31IsKeptAndToldAsTheLargestInt) {
  int index = GetToFile();
  Answer("HTTP/1.0 200 OK\r\n\r\n", false);
  // Waits until the headers are done, with no body byte sent yet, so the count set by hand is only
  // added to afterwards.
  ASSERT_TRUE(PumpUntil([&] { return HttpTable().transfers[index]->state == 3; }));
  // As if 2^31 - 6 bytes had come already.
  HttpTable().transfers[index]->received = INT_MAX - 5;
  ASSERT_TRUE(client_.Send("0123456789"));
  client_.Close();
  ASSERT_TRUE(PumpUntilFinished(index));
  EXPECT_EQ(OutcomeOf(index), (Outcome{0, -1, -1, INT_MAX}));
  EXPECT_EQ(HttpTable().transfers[index]->received, int64_t{INT_MAX} + 5);
}

// A path of kHttpPathMax characters, slash included, is accepted and sent uncut; one more
// character makes the start fail with -1.
TEST_F(HttpTest, TheLongestHostAndPathFitTheRequest) {
  std::string path = "/" + std::string(kHttpPathMax - 1, 'p');
  int index = StartHttpPost("127.0.0.1", server_.port(), path.c_str(), "b", 1, nullptr, &body_);
  ASSERT_GE(index, 0);
  // A numeric address is never that long: the Host header's text is set by hand.
  std::string host(kHttpHostMax, 'h');
  // This must happen before the next pump, which sends the request from these fields. The copy
  // writes kHttpHostMax characters and a terminating NUL.
  std::strcpy(HttpTable().transfers[index]->host, host.c_str());
  HttpTable().transfers[index]->port = 65535;
  std::string expected = "POST " + path + " HTTP/1.0\nHost: " + host + ":65535\nContent-Length: 1\n\nb";
  std::string request = TakeRequest("\n\nb");
  EXPECT_EQ(request, expected);
  EXPECT_GT(expected.size(), 256u) << "longer than a buffer of 256 bytes";
  EXPECT_EQ(StartHttpGet("127.0.0.1", server_.port(), (path + "q").c_str(), nullptr, &body_), -1);
}

TEST_F(HttpTest, AFileThatTakesNoMoreEndsTheTransferWithDetail4) {
  // On Linux, /dev/full can be opened but fails writes as a full disk would.
  int index = StartHttpGet("127.0.0.1", server_.port(), "/", "/dev/full", nullptr);
  ASSERT_GE(index, 0);
  Answer("HTTP/1.0 200 OK\r\n\r\n" + std::string(64 * 1024, 'z'));
  ASSERT_TRUE(PumpUntilFinished(index));
  EXPECT_EQ(OutcomeOf(index).result, kHttpFailed);
  EXPECT_EQ(OutcomeOf(index).detail, kHttpDetailWriteFailed);
}

// The start still succeeds, because the refusal is only noticed while pumping. It is then told
// like a connection lost later, with no length and nothing received.
TEST_F(HttpTest, ARefusedConnectionIsALoss) {
  int port = 0;
  {
    // The listener lives only in this block, so its port is a real one on which nobody listens any
    // more.
    LoopbackListener gone;
    port = gone.port();
  }
  int index = StartHttpGet("127.0.0.1", port, "/", nullptr, &body_);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(PumpUntilFinished(index));
  EXPECT_EQ(OutcomeOf(index), (Outcome{2, 3, -1, 0}));
}

TEST_F(HttpTest, DeletingABusyTransferFinishesItAndLeavesTheBlockWithTheCaller) {
  EXPECT_EQ(StepAllHttpTransfers(), 0);
  EXPECT_EQ(DeleteAllHttpTransfers(), 0);
  // One index lies below the table, one just past its end, and 0 is in range but holds no
  // transfer.
  for (int bad : {-1, kHttpTransferMax, 0}) EXPECT_EQ(DeleteHttpTransfer(bad), -1) << bad;

  int index = GetToMemory();
  Answer("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\npart", false);
  ASSERT_TRUE(PumpUntil([&] { return OutcomeOf(index).received == 4; }));
  void* block = body_;
  ASSERT_NE(block, nullptr);
  // Unlike a lost connection, deleting neither frees the block nor clears body_; TearDown frees it
  // here.
  EXPECT_EQ(DeleteHttpTransfer(index), 0);
  EXPECT_EQ(body_, block);
  EXPECT_EQ(GetHttpTransferResult(index, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_TRUE(client_.WaitForEnd()) << "its connection is closed";
  EXPECT_EQ(HttpTable().count, 0);
}

}  // namespace
