// Files on POSIX: open, size, positioned reads, the queue of asynchronous
// reads that the alertable wait performs, and the current directory.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <string>

#include "platform/clock.h"
#include "platform/fault.h"
#include "platform/text.h"

namespace platform::file {

struct File {
  int fd;
};

namespace {

// Largest alignment that unbuffered access accepts: the engine reads in
// 64 KB blocks, which must be whole multiples of it.
constexpr unsigned kMaxSectorSize = 65536;

struct PendingRead {
  File* file;
  int64_t offset;
  void* buffer;
  size_t bytes;
  ReadCompletion done;
  void* context;
  uint64_t sequence;  // order of starting
};

// One engine thread: the queue needs no lock.
std::deque<PendingRead>& pendingReads() {
  static std::deque<PendingRead> queue;
  return queue;
}
// Grows by one for each queued read and is never reset, so the queue stays sorted by sequence from
// front to back.
uint64_t g_nextSequence = 0;

// A power of two shares no bit with its predecessor: 4096 & 4095 is 0, while 6 & 5 is 4. Zero
// would pass that test and is excluded first.
bool isPowerOfTwo(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }

// pread until `bytes` are read, the file ends, or an error; -1 and errno set
// on an error before anything was read.
int64_t readFully(int fd, int64_t offset, void* buffer, size_t bytes) {
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < bytes) {
    // pread takes its own offset and leaves the descriptor's position alone, so reads of one file
    // at different offsets do not disturb each other.
    ssize_t n = ::pread(fd, out + done, bytes - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes already read win over the error: the caller gets a short count, which looks the same
      // as reaching the end of the file.
      if (done > 0) break;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

}  // namespace

// Returns the alignment that unbuffered reads of this file need, or 0 when it is unknown,
// unsupported or unusable.
int unbufferedSectorSize(std::string_view sjisPath) {
  if (fault::fails("file.unbufferedSectorSize")) return 0;
#ifdef STATX_DIOALIGN
  std::string path = text::sjisPathToUtf8(sjisPath);
  if (path.empty()) return 0;
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_DIOALIGN, &sx) != 0) return 0;
  // The kernel sets this bit only when it filled in the alignment fields; without it they say
  // nothing.
  if ((sx.stx_mask & STATX_DIOALIGN) == 0) return 0;
  // Of two powers of two the larger is a multiple of the smaller, so one value serves both buffer
  // and offset: 512 and 4096 give 4096.
  unsigned align = std::max(sx.stx_dio_mem_align, sx.stx_dio_offset_align);
  if (sx.stx_dio_mem_align == 0 || sx.stx_dio_offset_align == 0) return 0;
  if (!isPowerOfTwo(align) || align > kMaxSectorSize) return 0;
  return static_cast<int>(align);
#else
  (void)sjisPath;
  (void)isPowerOfTwo;
  return 0;
#endif
}

File* open(std::string_view sjisPath, bool unbuffered) {
  if (fault::fails("file.open")) return nullptr;
  std::string path = text::sjisPathToUtf8(sjisPath);
  if (path.empty()) return nullptr;
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  // With O_DIRECT the caller must align buffers, offsets and lengths itself; read and startRead
  // pass them on unchanged.
  if (unbuffered) flags |= O_DIRECT;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Checking the open descriptor instead of the path means the answer is about the very file that
  // was opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  File* file = new (std::nothrow) File{fd};
  if (file == nullptr) ::close(fd);
  return file;
}

int close(File* file) {
  if (file == nullptr) return -1;
  const bool injected = fault::fails("file.close");  // reported, but released all the same
  auto& queue = pendingReads();
  // Reads still queued for this file are dropped without calling their completion. Left in place,
  // they would make alertableWait use the deleted File.
  queue.erase(std::remove_if(queue.begin(), queue.end(), [file](const PendingRead& r) { return r.file == file; }),
              queue.end());
  const int r = ::close(file->fd);
  delete file;
  return (injected || r != 0) ? -1 : 0;
}

int64_t size(File* file) {
  if (file == nullptr || fault::fails("file.size")) return -1;
  struct stat st {};
  if (::fstat(file->fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t read(File* file, int64_t offset, void* buffer, size_t bytes) {
  if (file == nullptr || offset < 0 || (buffer == nullptr && bytes > 0)) return -1;
  if (fault::fails("file.read")) return -1;
  return readFully(file->fd, offset, buffer, bytes);
}

// Only queues the read; the data arrives in a later alertableWait. The buffer and context must
// stay valid until the completion runs or the file is closed.
bool startRead(File* file, int64_t offset, void* buffer, size_t bytes, ReadCompletion done, void* context) {
  if (file == nullptr || offset < 0 || done == nullptr || (buffer == nullptr && bytes > 0)) {
    return false;
  }
  if (fault::fails("file.startRead")) return false;
  pendingReads().push_back(PendingRead{file, offset, buffer, bytes, done, context, g_nextSequence++});
  return true;
}

int alertableWait(int milliseconds) {
  auto& queue = pendingReads();
  if (queue.empty()) {
    // The full sleep happens only with nothing queued; otherwise the wait performs the reads and
    // returns without sleeping.
    clock::sleepMs(milliseconds);
    return 0;
  }
  // Only the reads queued before the wait: a completion that starts another
  // read sees it performed at the next wait, not in this one.
  const uint64_t limit = g_nextSequence;
  int delivered = 0;
  // With reads 5 and 6 queued the limit is 7; a read started by a completion gets 7 or more and
  // ends the loop.
  while (!queue.empty() && queue.front().sequence < limit) {
    // Copied and removed before the completion runs, since that may start reads or close files and
    // so change the queue.
    PendingRead r = queue.front();
    queue.pop_front();
    int error = 0;
    size_t bytes = 0;
    if (fault::fails("file.asyncRead")) {
      error = EIO;
    } else {
      int64_t n = readFully(r.file->fd, r.offset, r.buffer, r.bytes);
      if (n < 0) {
        error = errno != 0 ? errno : EIO;
      } else {
        // A short read or the end of the file is no error: the completion gets error 0 and the
        // smaller count.
        bytes = static_cast<size_t>(n);
      }
    }
    r.done(error, bytes, r.context);
    ++delivered;
  }
  return delivered;
}

int getCurrentDirectory(char* buffer, int bufferSize) {
  if (fault::fails("file.getCurrentDirectory")) return 0;
  // With a null buffer getcwd allocates the result itself, so it must be released with free.
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return 0;
  std::string sjis = text::utf8PathToSjis(cwd);
  std::free(cwd);
  if (sjis.size() >= static_cast<size_t>(std::numeric_limits<int>::max())) return 0;
  int length = static_cast<int>(sjis.size());
  // A result of at least bufferSize means nothing was written and gives the size needed,
  // terminator included: a 10-byte path with bufferSize 10 returns 11.
  if (buffer == nullptr || bufferSize <= length) return length + 1;
  std::memcpy(buffer, sjis.data(), sjis.size());
  buffer[length] = '\0';
  return length;
}

namespace {

bool openForWriting(std::string_view sjisPath, int extraFlags, int* fd) {
  std::string path = text::sjisPathToUtf8(sjisPath);
  if (path.empty()) return false;
  *fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | extraFlags, 0644);
  return *fd >= 0;
}

}  // namespace

// Truncates an existing file to zero length and creates a missing one.
bool empty(std::string_view sjisPath) {
  if (fault::fails("file.empty")) return false;
  int fd = -1;
  if (!openForWriting(sjisPath, O_TRUNC, &fd)) return false;
  return ::close(fd) == 0;
}

bool append(std::string_view sjisPath, const void* data, size_t bytes) {
  if (fault::fails("file.append")) return false;
  int fd = -1;
  // O_APPEND makes each write go to the current end of the file, even if another process has
  // extended it meanwhile.
  if (!openForWriting(sjisPath, O_APPEND, &fd)) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < bytes) {
    ssize_t n = ::write(fd, p + done, bytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The descriptor is closed even after a failed write, and close itself can report a late write
  // error. On failure, bytes already written stay in the file.
  const bool closed = ::close(fd) == 0;
  return closed && done == bytes;
}

// The directory belongs to the whole process, so it changes how every later relative path
// resolves.
bool setCurrentDirectory(std::string_view sjisPath) {
  if (fault::fails("file.setCurrentDirectory")) return false;
  std::string path = text::sjisPathToUtf8(sjisPath);
  if (path.empty()) return false;
  return ::chdir(path.c_str()) == 0;
}

}  // namespace platform::file
