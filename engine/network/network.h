// The network layer: up to 64 TCP connections, framed (each chunk preceded
// by its 4-byte little-endian length) or plain, driven by socket event
// messages that the message pump dispatches; and up to 100 HTTP/1.0
// transfers over plain connections, stepped once per pump pass.
#pragma once

#include "engine/base/engine_types.h"

// --- services of the application frame --------------------------------------
int ResetHttpTable();
int ShutdownHttp();
int ShutdownNetwork();
int PumpNetMessages(int closeLost);
int StepAllHttpTransfers();
int OnSocketEvent(WindowHandle window, uint32_t message, MessageParam socket, MessageLong event);

// --- connections ---------------------------------------------------------------
// Starts the layer: its window, the event search over every record, and the
// started flag.  0, or -1 when the window cannot be made.
int StartNetwork();
// Listens on a port (0: any free one) of a numeric IPv4 address (null: every
// local address); the listening record's handle, or -1.
int ListenNetWork(int port, const char* ipv4Address);
// Connects to a numeric IPv4 or IPv6 address; the new connection's handle,
// or -1.  It counts as connected once the connect event has come.
int ConnectNetWork(const char* address, int port, int framed, int autoClose);
// The handle of the oldest accepted connection not yet handed out, or -1.
int GetNewAcceptNetWork();

int AcceptNetWork();
int CloseNetHandle(int handle);
int IsNetConnected(int handle);
int GetNetReceivedSize(int handle);
int ReadNetData(int handle, void* buffer, int size);
int PeekNetData(int handle, void* buffer, int size);
int SendNetData(int handle, const void* data, int length);
// Bytes handed to SendNetData that have not yet gone out (a plain connection
// queues none: 0); -1 refused.
int GetNetUnsentSize(int handle);
// A framed connection stops taking bytes from its socket while it holds this
// many received bytes that the program has not read, so that the peer is
// held back (default 4 MB); SendNetData refuses bytes that would leave more
// than this many waiting to be sent on a framed connection (default 64 MB).
// 0, or -1 for a size below 1.  The settings hold until ShutdownNetwork.
int SetNetReceiveLimit(int bytes);
int SetNetSendLimit(int bytes);
int NetLogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
int NetLog(const char* text);

// --- HTTP transfers ------------------------------------------------------------
constexpr int kHttpTransferMax = 100;
constexpr int kHttpHostMax = 127;  // characters
constexpr int kHttpPathMax = 255;

// Transfer results: busy, finished, failed; and the details of a failure.
constexpr int kHttpBusy = -1;
constexpr int kHttpDone = 0;
constexpr int kHttpFailed = 2;
constexpr int kHttpDetailOtherStatus = 0;
constexpr int kHttpDetailNotFound = 1;
constexpr int kHttpDetailNoMemory = 2;
constexpr int kHttpDetailLost = 3;
constexpr int kHttpDetailWriteFailed = 4;

// Each starts a transfer to a numeric host address and answers its index,
// or -1.  The body goes to a new file (Shift-JIS name) or, with a null name,
// into a heap block whose address the transfer stores in *bodyTarget (the
// caller frees it with free); a failed transfer frees the block and sets
// *bodyTarget to null.
int StartHttpGet(const char* host, int port, const char* path, const char* fileName, void** bodyTarget);
int StartHttpPost(const char* host, int port, const char* path, const void* body, int bodySize, const char* fileName,
                  void** bodyTarget);
int StartHttpHead(const char* host, int port, const char* path);
// The result (-1 busy, 0 finished, 2 failed), its detail, the length from
// Content-Length (-1 when none came) and the body bytes received (at most
// 2^31 - 1 told); 0, or -1
// for an index that holds no transfer.  Null pointers are skipped.
int GetHttpTransferResult(int index, int* result, int* detail, int* length, int* received);

int DeleteHttpTransfer(int index);
int DeleteAllHttpTransfers();
int StepHttpTransfer(int index);
// Takes one line (without its line feed) from a plain connection into a
// destination of 256 bytes; 0, or -1 when no whole line of fewer than 255
// bytes waits.
int ReadNetLine(int handle, char* destination);
