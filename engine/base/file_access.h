// The replaceable low-level file functions behind the file stream set, with
// the set-directory and get-directory functions the engine changes the
// current directory through.  Paths are Shift-JIS.
#pragma once

#include <cstddef>

#include "engine/engine.h"

int IsDefaultFileAccess();

void* FileAccessOpen(const char* path, int readAhead, int blocking);
int FileAccessClose(void* file);
int FileAccessTell(void* file);
int FileAccessSeek(void* file, int offset, int origin);
size_t FileAccessRead(void* buffer, size_t elementSize, size_t count, void* file);
int FileAccessEof(void* file);
int FileAccessIdle(void* file);
int FileAccessSetDir(const char* path);
int FileAccessGetDir(char* buffer);
