// The network layer: up to 64 TCP connections, framed (each chunk preceded
// by its 4-byte little-endian length) or plain, driven by socket event
// messages that the message pump dispatches; and up to 100 HTTP/1.0
// transfers over plain connections, stepped once per pump pass.
#pragma once

#include "engine/engine.h"
#include "engine/base/engine_types.h"

// --- services of the application frame --------------------------------------
int ResetHttpTable();
int ShutdownHttp();
int ShutdownNetwork();
int PumpNetMessages(int closeLost);
int StepAllHttpTransfers();
int OnSocketEvent(WindowHandle window, uint32_t message, MessageParam socket, MessageLong event);

// The connections: the accept step of a listening connection, the log lines
// of the layer, and how a connection ended.
int AcceptNetWork();
int NetLogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
int NetLog(const char* text);
// 1 when the connection ended with the peer's reset rather than its close,
// so that bytes it sent may be missing; 0 otherwise; -1 for a refused
// handle.
int IsNetConnectionReset(int handle);

// --- HTTP transfers ------------------------------------------------------------
int StepHttpTransfer(int index);
// Takes one line (without its line feed) from a plain connection into a
// destination of 256 bytes; 0, or -1 when no whole line of fewer than 255
// bytes waits.
int ReadNetLine(int handle, char* destination);
