// The installed file-access table and the functions that forward to it.  The
// default table is the file layer's; a user table replaces it as a whole.
#include "engine/base/file_access.h"

#include "engine/base/file_layer.h"

namespace {

constexpr FileAccessTable kDefaultFileAccess{
    Win32FileOpen, Win32FileClose, Win32FileTell, Win32FileSeek, Win32FileRead,
    Win32FileEof,  Win32FileIdle,  Win32SetDir,   Win32GetDir,
};

// Holds the defaults from load, so nothing calls through an empty entry
// before start-up installs the table.
FileAccessTable g_fileAccess = kDefaultFileAccess;

}  // namespace

int SetFileAccessFuncs(const FileAccessTable* table) {
  g_fileAccess = table == nullptr ? kDefaultFileAccess : *table;
  return 0;
}

int IsDefaultFileAccess() {
  const FileAccessTable& t = g_fileAccess;
  const FileAccessTable& d = kDefaultFileAccess;
  return t.open == d.open && t.close == d.close && t.tell == d.tell && t.seek == d.seek && t.read == d.read &&
                 t.eof == d.eof && t.idle == d.idle && t.setDir == d.setDir && t.getDir == d.getDir
             ? 1
             : 0;
}

// A user table may leave entries empty: those answer as a failure.
void* FileAccessOpen(const char* path, int readAhead, int blocking) {
  return g_fileAccess.open ? g_fileAccess.open(path, readAhead, blocking) : nullptr;
}

int FileAccessClose(void* file) { return g_fileAccess.close ? g_fileAccess.close(file) : -1; }

int FileAccessTell(void* file) { return g_fileAccess.tell ? g_fileAccess.tell(file) : -1; }

int FileAccessSeek(void* file, int offset, int origin) {
  return g_fileAccess.seek ? g_fileAccess.seek(file, offset, origin) : -1;
}

size_t FileAccessRead(void* buffer, size_t elementSize, size_t count, void* file) {
  return g_fileAccess.read ? g_fileAccess.read(buffer, elementSize, count, file) : 0;
}

int FileAccessEof(void* file) { return g_fileAccess.eof ? g_fileAccess.eof(file) : 0; }

int FileAccessIdle(void* file) { return g_fileAccess.idle ? g_fileAccess.idle(file) : 0; }

int FileAccessSetDir(const char* path) { return g_fileAccess.setDir ? g_fileAccess.setDir(path) : 0; }

int FileAccessGetDir(char* buffer) { return g_fileAccess.getDir ? g_fileAccess.getDir(buffer) : 0; }
