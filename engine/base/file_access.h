// The replaceable low-level file functions behind the file stream set, with
// the set-directory and get-directory functions the engine changes the
// current directory through.  Paths are Shift-JIS.
#pragma once

#include <cstddef>

struct FileAccessTable {
  void* (*open)(const char* path, int readAhead, int blocking);
  int (*close)(void* file);
  int (*tell)(void* file);
  int (*seek)(void* file, int offset, int origin);
  size_t (*read)(void* buffer, size_t elementSize, size_t count, void* file);
  int (*eof)(void* file);
  int (*idle)(void* file);
  int (*setDir)(const char* path);
  int (*getDir)(char* buffer);  // buffer of kPathMax (260) characters
};

// Installs a table (null installs the defaults).
int SetFileAccessFuncs(const FileAccessTable* table);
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
