// The steps of the HTTP transfers: sending the request (what the connection
// does not take goes out on later steps), the status line, the header lines
// one per step, and the body to a file or a heap block; and the line reader
// of plain connections.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/base/app_log.h"
#include "engine/network/http_transfer.h"

namespace {

constexpr int kLinePeekMax = 255;  // a line has at most 254 bytes before its line feed
constexpr int kWordMax = 127;
constexpr int kBodyBufferSize = 4096;
// A file destination reads through a buffer of this size: a large read
// makes the fewest calls per byte.
constexpr int kFileReadSize = 64 * 1024;
constexpr int kHeaderBytesMax = 64 * 1024;
constexpr int kBodyBlockMax = 256 * 1024 * 1024;
// Body bytes one step takes at most, so that a server sending without end
// cannot hold the frame.
constexpr int kBodyBytesPerStep = 4 * 1024 * 1024;
constexpr int kStatusOk = 200;
constexpr int kStatusNotFound = 404;

enum LineResult { kLineTaken, kNoLine, kLineTooLong };

// One line from the connection into `destination` (256 bytes), found with
// memchr so that a NUL byte does not hide the line feed.  `taken` receives
// the bytes taken with the line feed.
LineResult TakeLine(int handle, char* destination, int* taken) {
  char peeked[kLinePeekMax + 1];
  int n = PeekNetData(handle, peeked, kLinePeekMax);
  if (n <= 0) return kNoLine;
  const char* feed = static_cast<const char*>(std::memchr(peeked, '\n', static_cast<size_t>(n)));
  if (feed == nullptr) return n >= kLinePeekMax ? kLineTooLong : kNoLine;
  int length = static_cast<int>(feed - peeked);
  std::memcpy(destination, peeked, static_cast<size_t>(length));
  destination[length] = '\0';
  ReadNetData(handle, peeked, length + 1);
  *taken = length + 1;
  return kLineTaken;
}

// The first word (at most 127 characters) and the number after it, as
// "%s%d" reads them, but refusing a number outside the int range.  False
// when no number follows.
bool ReadWordAndNumber(const char* line, char* word, int* number) {
  const char* p = line;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  int w = 0;
  for (; *p != '\0' && !std::isspace(static_cast<unsigned char>(*p)); ++p) {
    if (w < kWordMax) word[w++] = *p;
  }
  word[w] = '\0';
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return false;
  *number = static_cast<int>(value);
  return true;
}

bool IsContentLength(const char* word) { return std::strcmp(word, "Content-Length:") == 0; }

// Sends what is left of the request and then of the request body; true once
// everything went.
bool SendRequest(HttpTransfer* t) {
  if (t->requestLength == 0) {
    int n = 0;
    switch (t->kind) {
      case kHttpGet:
        n = std::snprintf(t->request, sizeof t->request, "GET %s HTTP/1.0\r\nHost: %s:%d\r\nConnection: close\r\n\r\n",
                          t->path, t->host, t->port);
        break;
      case kHttpPost:
        n = std::snprintf(t->request, sizeof t->request, "POST %s HTTP/1.0\nHost: %s:%d\nContent-Length: %d\n\n",
                          t->path, t->host, t->port, t->requestBodySize);
        break;
      default:
        n = std::snprintf(t->request, sizeof t->request, "HEAD %s HTTP/1.0\n\n", t->path);
        break;
    }
    t->requestLength = std::clamp(n, 0, kHttpRequestMax - 1);
  }
  while (t->requestSent < t->requestLength) {
    int sent = SendNetData(t->connection, t->request + t->requestSent, t->requestLength - t->requestSent);
    if (sent <= 0) return false;
    t->requestSent += sent;
  }
  while (t->requestBodySent < t->requestBodySize) {
    int sent = SendNetData(t->connection, t->requestBody + t->requestBodySent, t->requestBodySize - t->requestBodySent);
    if (sent <= 0) return false;
    t->requestBodySent += sent;
  }
  return true;
}

// A response line for the status or header states: kLineTaken with the line
// in `line`, kNoLine, or kLineTooLong once an over-long line has been
// dropped through its line feed.  An over-long status line, or more header
// bytes than allowed, finishes the transfer (2, 0) with kNoLine.
LineResult TakeResponseLine(int index, HttpTransfer* t, char* line) {
  LineResult result = kNoLine;
  int taken = 0;
  if (!t->skippingLine) {
    // Asked before the line is looked for: once the server has closed, every
    // byte it sent can be seen, and a line without its line feed never ends.
    bool ended = IsNetConnected(t->connection) == 0;
    result = TakeLine(t->connection, line, &taken);
    if (result == kNoLine && ended) {
      FinishHttpTransfer(index, kHttpFailed, kHttpDetailLost);
      return kNoLine;
    }
    if (result == kLineTooLong && t->state == 1) {
      FinishHttpTransfer(index, kHttpFailed, kHttpDetailOtherStatus);
      return kNoLine;
    }
    if (result == kLineTooLong) t->skippingLine = 1;
  }
  while (t->skippingLine) {
    char dropped[kLinePeekMax];
    int n = PeekNetData(t->connection, dropped, kLinePeekMax);
    if (n <= 0) {
      result = kNoLine;
      break;
    }
    const char* feed = static_cast<const char*>(std::memchr(dropped, '\n', static_cast<size_t>(n)));
    int drop = feed != nullptr ? static_cast<int>(feed - dropped) + 1 : n;
    ReadNetData(t->connection, dropped, drop);
    taken += drop;
    if (feed != nullptr) {
      t->skippingLine = 0;
      result = kLineTooLong;
    }
    if (t->headerBytes + taken > kHeaderBytesMax) break;
  }
  t->headerBytes += taken;
  if (t->headerBytes > kHeaderBytesMax) {
    FinishHttpTransfer(index, kHttpFailed, kHttpDetailOtherStatus);
    return kNoLine;
  }
  return result;
}

// The status line: true when it says 200; otherwise the transfer is
// finished.
bool AcceptStatus(int index, HttpTransfer* t, const char* line) {
  char word[kWordMax + 1];
  int status = 0;
  if (!ReadWordAndNumber(line, word, &status)) status = 0;
  if (status == kStatusOk) return true;
  if (t->kind == kHttpGet) WriteAppLogFormat("接続に失敗しました (戻り値:%d)", status);
  FinishHttpTransfer(index, kHttpFailed, status == kStatusNotFound ? kHttpDetailNotFound : kHttpDetailOtherStatus);
  return false;
}

// Makes the memory destination's block hold at least `size` bytes; a size
// over the limit or an exhausted heap finishes the transfer (2, 2).
bool GrowBodyBlock(int index, HttpTransfer* t, int64_t size) {
  if (size <= t->bodyCapacity) return true;
  void* block = size <= kBodyBlockMax ? std::realloc(*t->bodyTarget, static_cast<size_t>(size)) : nullptr;
  if (block == nullptr) {
    FinishHttpTransfer(index, kHttpFailed, kHttpDetailNoMemory);
    return false;
  }
  *t->bodyTarget = block;
  t->bodyCapacity = static_cast<int>(size);
  return true;
}

// A Content-Length header: the length, and for the memory destination a
// new block of that size in place of any earlier one.
void TakeContentLength(int index, HttpTransfer* t, int length) {
  t->length = length;
  if (t->destination != kHttpToMemory || t->bodyTarget == nullptr) return;
  std::free(*t->bodyTarget);
  *t->bodyTarget = nullptr;
  t->bodyCapacity = 0;
  GrowBodyBlock(index, t, std::max(length, 1));
}

// One header line of GET or POST; true when it ended the header.
bool TakeHeaderLine(int index, HttpTransfer* t, const char* line) {
  if (std::strchr(line, ':') == nullptr) return true;
  char word[kWordMax + 1];
  int length = 0;
  if (ReadWordAndNumber(line, word, &length) && IsContentLength(word) && length >= 0) {
    TakeContentLength(index, t, length);
  }
  return false;
}

// Reads body bytes into the file or the block; the bytes got (0 when none
// wait or the connection ended), -1 when nothing could be read, -2 when the
// transfer was finished.
int ReadBody(int index, HttpTransfer* t) {
  int want = t->length >= 0 ? static_cast<int>(t->length - t->received) : INT_MAX;
  if (t->destination == kHttpToFile) {
    char buffer[kFileReadSize];
    want = std::min(want, kFileReadSize);
    int n = want > 0 ? ReadNetData(t->connection, buffer, want) : 0;
    if (n <= 0) return n;
    if (std::fwrite(buffer, 1, static_cast<size_t>(n), t->file) != static_cast<size_t>(n)) {
      FinishHttpTransfer(index, kHttpFailed, kHttpDetailWriteFailed);
      return -2;
    }
    return n;
  }
  if (t->bodyTarget == nullptr) return 0;
  if (t->length < 0) {
    // No length: the block grows as the bytes come.
    if (t->bodyCapacity - t->received < kBodyBufferSize &&
        !GrowBodyBlock(index, t, std::max<int64_t>(int64_t{t->bodyCapacity} * 2, kBodyBufferSize))) {
      return -2;
    }
    want = static_cast<int>(t->bodyCapacity - t->received);
  }
  if (want <= 0) return 0;
  return ReadNetData(t->connection, static_cast<char*>(*t->bodyTarget) + t->received, want);
}

// The body state of GET and POST: reads while bytes come (POST without a
// length: one read a step) and finishes once the body is complete.
int StepBody(int index, HttpTransfer* t) {
  for (int taken = 0; taken < kBodyBytesPerStep;) {
    int n = ReadBody(index, t);
    if (n < 0) return 0;
    t->received += n;
    taken += n;
    bool complete = t->length >= 0 ? t->received >= t->length
                                   : IsNetConnected(t->connection) == 0 && GetNetReceivedSize(t->connection) == 0;
    if (complete) {
      // Only a close ends a body without a length: after a reset, bytes the
      // server sent may never have come.
      if (t->length < 0 && IsNetConnectionReset(t->connection) == 1) {
        FinishHttpTransfer(index, kHttpFailed, kHttpDetailLost);
        return 0;
      }
      t->state = 4;
      FinishHttpTransfer(index, kHttpDone, -1);
      return 0;
    }
    if (n == 0 || (t->kind == kHttpPost && t->length < 0)) return 0;
  }
  return 0;
}

// The first two states of every transfer: send the request, then take the
// status line. True once both are done (state 2 or later).
bool StepRequestAndStatus(int index, HttpTransfer* t, char* line) {
  if (t->state == 0) {
    // A server may answer before it has taken the whole request (refusing a
    // body, say) and take no more: once bytes wait, or the server has
    // closed, the rest is not sent and its answer is read.
    if (!SendRequest(t) && GetNetReceivedSize(t->connection) < 0) return false;
    t->state = 1;
  }
  if (t->state == 1) {
    if (TakeResponseLine(index, t, line) != kLineTaken || !AcceptStatus(index, t, line)) return false;
    t->state = 2;
  }
  return true;
}

// GET and POST: request, status line, header lines, body, done.
int StepGetOrPost(int index) {
  HttpTransfer* t = HttpTable().transfers[index];
  if (t == nullptr) return -1;
  char line[kLinePeekMax + 1];
  if (!StepRequestAndStatus(index, t, line)) return 0;
  switch (t->state) {
    case 2:
      if (TakeResponseLine(index, t, line) != kLineTaken || !TakeHeaderLine(index, t, line)) return 0;
      t->state = 3;
      [[fallthrough]];
    case 3:
      return StepBody(index, t);
    case 4:
      FinishHttpTransfer(index, kHttpDone, -1);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int ReadNetLine(int handle, char* destination) {
  int taken = 0;
  return TakeLine(handle, destination, &taken) == kLineTaken ? 0 : -1;
}

int StepHttpGet(int index) { return StepGetOrPost(index); }

int StepHttpPost(int index) { return StepGetOrPost(index); }

int StepHttpHead(int index) {
  HttpTransfer* t = HttpTable().transfers[index];
  if (t == nullptr) return -1;
  char line[kLinePeekMax + 1];
  if (!StepRequestAndStatus(index, t, line)) return 0;
  switch (t->state) {
    case 2: {
      if (TakeResponseLine(index, t, line) != kLineTaken) return 0;
      char word[kWordMax + 1];
      int length = 0;
      if (!ReadWordAndNumber(line, word, &length) || !IsContentLength(word) || length < 0) return 0;
      t->length = length;
      t->state = 3;
      FinishHttpTransfer(index, kHttpDone, -1);
      return 0;
    }
    case 3:
      FinishHttpTransfer(index, kHttpDone, -1);
      return 0;
    default:
      return 0;
  }
}
