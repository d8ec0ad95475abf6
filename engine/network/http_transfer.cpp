// The HTTP transfer table: starting transfers over new plain connections,
// stepping, finishing and deleting them, and reading their results.
#include "engine/network/http_transfer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text.h"

namespace {

// Holds a pointer to each running or finished transfer; a null slot is free, and `count` matches
// the number of used slots. StartTransfer fills a slot, StepHttpTransfer advances it through the
// step functions while its result is kHttpBusy, and FinishHttpTransfer settles the result but
// keeps the record readable until DeleteHttpTransfer empties the slot.
HttpTransferTable g_http;

bool IsValidIndex(int index) { return index >= 0 && index < kHttpTransferMax; }

HttpTransfer* TransferAt(int index) { return IsValidIndex(index) ? g_http.transfers[index] : nullptr; }

// `max` leaves out the terminating NUL, for which the fields have one more byte; the strcpy calls
// in StartTransfer rely on this check.
bool FitsField(const char* text, int max) { return text != nullptr && std::strlen(text) <= static_cast<size_t>(max); }

// The lowest free index is reused, so an index kept after its transfer was deleted may come to
// name a newer one.
int FirstFreeSlot() {
  for (int i = 0; i < kHttpTransferMax; ++i) {
    if (g_http.transfers[i] == nullptr) return i;
  }
  return -1;
}

// Releases what a transfer that never entered the table holds.
int DiscardTransfer(HttpTransfer* t) {
  if (t->connection != -1) CloseNetHandle(t->connection);
  if (t->file != nullptr) std::fclose(t->file);
  std::free(t->requestBody);
  std::free(t);
  return -1;
}

// The record enters the table only after every step has succeeded, so a failure on the way needs
// DiscardTransfer alone and leaves the slot and the count untouched.
int StartTransfer(int kind, const char* host, int port, const char* path, const void* body, int bodySize,
                  const char* fileName, void** bodyTarget) {
  if (!FitsField(host, kHttpHostMax) || !FitsField(path, kHttpPathMax)) return -1;
  if (port < 0 || port > 65535 || bodySize < 0 || (bodySize > 0 && body == nullptr)) return -1;
  // GET and POST need exactly one destination: both given or both null is refused.
  if (kind != kHttpHead && (fileName == nullptr) == (bodyTarget == nullptr)) return -1;
  int index = FirstFreeSlot();
  if (index < 0) return -1;

  // Zeroed memory puts the transfer in state 0 and leaves the file and request body null, so
  // DiscardTransfer can run after any later failure.
  auto* t = static_cast<HttpTransfer*>(std::calloc(1, sizeof(HttpTransfer)));
  if (t == nullptr) return -1;
  t->kind = kind;
  t->result = kHttpBusy;
  t->detail = -1;
  t->length = -1;
  t->port = port;
  std::strcpy(t->host, host);
  std::strcpy(t->path, path);
  // Unframed, so the bytes pass as they are, and without automatic closing, so that the pump does
  // not close an ended connection whose response is still unread.
  t->connection = ConnectNetWork(host, port, 0, 0);
  if (t->connection == -1) return DiscardTransfer(t);
  if (bodySize > 0) {
    t->requestBody = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bodySize)));
    if (t->requestBody == nullptr) return DiscardTransfer(t);
    // The copy lets the caller release its body at once, though sending may take many steps.
    std::memcpy(t->requestBody, body, static_cast<size_t>(bodySize));
    t->requestBodySize = bodySize;
  }
  if (fileName != nullptr) {
    t->destination = kHttpToFile;
    t->file = std::fopen(platform::text::sjisPathToUtf8(fileName).c_str(), "wb");
    if (t->file == nullptr) return DiscardTransfer(t);
  } else if (bodyTarget != nullptr) {
    t->destination = kHttpToMemory;
    // The caller's pointer is written by later steps and again on a failure, so it must stay valid
    // until the transfer is deleted.
    t->bodyTarget = bodyTarget;
    *bodyTarget = nullptr;
  }
  g_http.transfers[index] = t;
  ++g_http.count;
  return index;
}

// Calls `op` for every transfer, visiting no more of them than the table
// held when the call began.
int ForEachTransfer(int (*op)(int)) {
  // Taken before the loop because `op` may delete transfers and lower the live count, which would
  // end the loop early.
  int left = g_http.count;
  for (int i = 0; i < kHttpTransferMax && left > 0; ++i) {
    if (g_http.transfers[i] == nullptr) continue;
    --left;
    op(i);
  }
  return 0;
}

}  // namespace

HttpTransferTable& HttpTable() { return g_http; }

// Drops the pointers without releasing the records, so transfers have to be deleted first.
int ResetHttpTable() {
  g_http = HttpTransferTable{};
  return 0;
}

int ShutdownHttp() { return DeleteAllHttpTransfers(); }

int DeleteAllHttpTransfers() { return ForEachTransfer(DeleteHttpTransfer); }

int StepAllHttpTransfers() { return ForEachTransfer(StepHttpTransfer); }

int DeleteHttpTransfer(int index) {
  if (TransferAt(index) == nullptr) return -1;
  FinishHttpTransfer(index, kHttpDone, -1);
  FreeHttpSlot(index);
  return 0;
}

// Frees the record alone; the connection, file and request body must already have been released by
// FinishHttpTransfer.
int FreeHttpSlot(int index) {
  HttpTransfer* t = TransferAt(index);
  if (t == nullptr) return 0;
  std::free(t);
  g_http.transfers[index] = nullptr;
  --g_http.count;
  return 0;
}

// May be called again on a finished transfer: released members are cleared, and the first result
// stays. Deleting a failed transfer therefore passes kHttpDone without turning it into a success.
int FinishHttpTransfer(int index, int result, int detail) {
  HttpTransfer* t = TransferAt(index);
  if (t == nullptr) return -1;
  if (t->connection != -1) CloseNetHandle(t->connection);
  t->connection = -1;
  std::free(t->requestBody);
  t->requestBody = nullptr;
  if (t->file != nullptr) {
    std::fclose(t->file);
    t->file = nullptr;
  }
  if (t->result == kHttpBusy) t->result = result;
  if (t->detail == -1) t->detail = detail;
  // Tests the stored result, not the argument. A failed transfer leaves the caller a null pointer
  // instead of a partial block; a finished one leaves the block for the caller to free.
  if (t->bodyTarget != nullptr && t->result != kHttpDone) {
    std::free(*t->bodyTarget);
    *t->bodyTarget = nullptr;
  }
  return 0;
}

int StepHttpTransfer(int index) {
  HttpTransfer* t = TransferAt(index);
  if (t == nullptr) return -1;
  if (t->result != kHttpBusy) return 0;
  // A body without Content-Length ends with the connection: its loop tells
  // the end from a loss.
  bool bodyUntilClose = t->kind != kHttpHead && t->state == 3 && t->length == -1;
  // IsNetConnected also gives 0 while the connection is still being made, so it does not prove a
  // loss by itself. Bytes still waiting after a close are left for the steps to read.
  if (!bodyUntilClose && IsNetConnected(t->connection) == 0 && GetNetReceivedSize(t->connection) == 0) {
    FinishHttpTransfer(index, kHttpFailed, kHttpDetailLost);
    return 0;
  }
  switch (t->kind) {
    case kHttpGet:
      return StepHttpGet(index);
    case kHttpPost:
      return StepHttpPost(index);
    case kHttpHead:
      return StepHttpHead(index);
    default:
      return 0;
  }
}

int StartHttpGet(const char* host, int port, const char* path, const char* fileName, void** bodyTarget) {
  return StartTransfer(kHttpGet, host, port, path, nullptr, 0, fileName, bodyTarget);
}

int StartHttpPost(const char* host, int port, const char* path, const void* body, int bodySize, const char* fileName,
                  void** bodyTarget) {
  return StartTransfer(kHttpPost, host, port, path, body, bodySize, fileName, bodyTarget);
}

int StartHttpHead(const char* host, int port, const char* path) {
  return StartTransfer(kHttpHead, host, port, path, nullptr, 0, nullptr, nullptr);
}

int GetHttpTransferResult(int index, int* result, int* detail, int* length, int* received) {
  const HttpTransfer* t = TransferAt(index);
  if (t == nullptr) return -1;
  if (result != nullptr) *result = t->result;
  if (detail != nullptr) *detail = t->detail;
  if (length != nullptr) *length = t->length;
  // The count is 64 bits wide, so 3,000,000,000 received bytes are reported as 2,147,483,647.
  if (received != nullptr) *received = static_cast<int>(std::min<int64_t>(t->received, INT_MAX));
  return 0;
}
