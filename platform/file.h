// Files for reading and the current directory, on POSIX.  Paths arrive as
// Shift-JIS and are converted to the system's UTF-8 ('\' becomes '/').
//
// Asynchronous reads are queued when started and performed only inside
// `alertableWait`, on the calling thread, in the order they were started;
// each one's completion routine runs there right after it.  No other thread
// ever touches a file or runs a completion.
//
// Unbuffered access bypasses the system's page cache (O_DIRECT).  It is only
// offered where the file's file system reports direct-I/O alignment; reads
// then need positions, lengths and buffer addresses aligned to that size.
//
// Every call that can fail asks the fault hook first ("file.<call>"); the
// read performed at a wait asks "file.asyncRead", so a test can make a
// started read complete with an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::file {

struct File;

// The alignment in bytes that unbuffered access to the file at this path
// needs, or 0 when its file system offers none (then only buffered access).
// A non-zero answer is a power of two no larger than 65536.
int unbufferedSectorSize(std::string_view sjisPath);

// Opens an existing regular file for reading; null when it cannot be opened.
File* open(std::string_view sjisPath, bool unbuffered);

// Releases the file in every case; 0, or -1 when the system reported an
// error.  Reads of this file still queued are dropped: their completion
// routines are never called.
int close(File* file);

// Size in bytes, or -1.
int64_t size(File* file);

// Reads up to `bytes` at `offset`, blocking; the count read (fewer only at
// the end of the file), or -1 on an error.
int64_t read(File* file, int64_t offset, void* buffer, size_t bytes);

// `error` is 0 on success, else an errno value (then `bytes` is 0).
using ReadCompletion = void (*)(int error, size_t bytes, void* context);

// Queues a read of up to `bytes` at `offset` into `buffer`, which must stay
// valid until the completion runs.  False when the read is refused (nothing
// is queued then).
bool startRead(File* file, int64_t offset, void* buffer, size_t bytes, ReadCompletion done, void* context);

// Performs the reads that were queued when the wait began and runs their
// completions, then returns at once; with nothing queued it sleeps for the
// given milliseconds (0 yields).  Answers how many completions ran.
int alertableWait(int milliseconds);

// The current directory as Shift-JIS into `buffer`: its length without the
// terminating zero; when the buffer is too small, the size it needs
// (terminator counted) and the buffer is left alone; 0 on failure.
int getCurrentDirectory(char* buffer, int bufferSize);

// Writing, for the application log: `empty` creates the file or cuts it to
// nothing; `append` adds the bytes at its end (creating it when missing).
// Each opens and closes the file, so nothing stays open between writes.
// False when the file cannot be opened or written.
bool empty(std::string_view sjisPath);
bool append(std::string_view sjisPath, const void* data, size_t bytes);
// Makes the Shift-JIS path the current directory; false on failure.
bool setCurrentDirectory(std::string_view sjisPath);

}  // namespace platform::file
