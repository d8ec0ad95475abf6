// The default low-level file functions behind the file-access table: files
// opened blocking, non-blocking (one asynchronous read at a time), or
// blocking with read-ahead into two 64 KB buffers that are filled while the
// program runs.  Every open file stands in a list that the message pump
// services once per frame.  Paths are Shift-JIS.
#pragma once

#include <cstddef>

// A record, or null.  Read-ahead is used only with blocking.
void* Win32FileOpen(const char* path, int readAhead, int blocking);
// 0 (also when the close is deferred until no read is in flight), or -1.
int Win32FileClose(void* file);
int Win32FileTell(void* file);
int Win32FileSeek(void* file, int offset, int origin);
// Elements read; for a non-blocking file 1 when the read was started.
size_t Win32FileRead(void* buffer, size_t elementSize, size_t count, void* file);
int Win32FileEof(void* file);
// 1 for a blocking file, else 1 when no read is pending.
int Win32FileIdle(void* file);
// Non-zero on success.
int Win32SetDir(const char* path);
// Fills a buffer of kPathMax (260) characters; the length, or 0 on failure.
int Win32GetDir(char* buffer);

// The completion routine of every asynchronous read of this layer.
void OnReadComplete(int error, size_t bytes, void* overlapped);

// Keeps the read-ahead of every open file going and completes deferred
// closes; the message pump calls it once per frame.
void ServiceOpenFiles();
