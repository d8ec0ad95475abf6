// The HTTP tests' scripted server on 127.0.0.1 and the outcome of a
// transfer as GetHttpTransferResult tells it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "engine/network/http_transfer.h"
#include "network_fixture.h"

// What GetHttpTransferResult tells of a transfer.
struct Outcome {
  int result = -9;
  int detail = -9;
  int length = -9;
  int received = -9;
  bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{" << o.result << ", " << o.detail << ", length " << o.length << ", received " << o.received << "}";
}

// A scripted HTTP server on 127.0.0.1: it takes the transfer's connection,
// reads its request and answers what the test tells it, between pump calls.
class HttpTest : public NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    ASSERT_EQ(StartNetwork(), 0);
  }
  void TearDown() override {
    std::free(body_);
    NetworkTest::TearDown();
  }

  Outcome OutcomeOf(int index) {
    Outcome o;
    EXPECT_EQ(GetHttpTransferResult(index, &o.result, &o.detail, &o.length, &o.received), 0);
    return o;
  }
  // Takes the transfer's connection and its request up to `end`.
  std::string TakeRequest(const std::string& end) {
    EXPECT_TRUE(PumpUntil([&] { return (client_ = server_.Accept(0)).connected(); }));
    std::string request;
    EXPECT_TRUE(PumpUntil([&] {
      request += client_.ReceiveWaiting();
      return request.find(end) != std::string::npos;
    }));
    return request;
  }
  // Answers a GET, sending the response and closing when `close`.
  void Answer(const std::string& response, bool close = true) {
    TakeRequest("\r\n\r\n");
    ASSERT_TRUE(client_.Send(response));
    if (close) client_.Close();
  }
  bool PumpUntilFinished(int index) {
    return PumpUntil([&] { return OutcomeOf(index).result != kHttpBusy; });
  }
  std::string Body() const { return std::string(static_cast<const char*>(body_), static_cast<size_t>(bodySize_)); }
  int GetToMemory(const char* path = "/") { return StartHttpGet("127.0.0.1", server_.port(), path, nullptr, &body_); }
  int GetToFile(const char* path = "/") {
    return StartHttpGet("127.0.0.1", server_.port(), path, dir().file("got.bin").c_str(), nullptr);
  }
  std::string FileBody() const { return testsupport::ReadFileBytes(dir().file("got.bin")); }

  testsupport::LoopbackListener server_;
  testsupport::LoopbackPeer client_;
  void* body_ = nullptr;
  int bodySize_ = 0;
};
