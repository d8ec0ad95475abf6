// Lock files over flock (see lock_file.h).
#include "platform/posix/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform::lockfile {

std::string path(std::string_view directory, std::string_view name) {
  std::string dir(directory);
  if (dir.empty()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // A relative, missing or non-directory value falls back to /tmp. There, name "app" for user
    // 1000 gives /tmp/app-1000.lock.
    if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) {
      dir = runtime;
    } else {
      dir = "/tmp";
    }
  }
  return dir + "/" + std::string(name) + "-" + std::to_string(getuid()) + ".lock";
}

int open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  // O_NOFOLLOW has already refused a symbolic link as the last component; this checks the opened
  // file itself.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// flock ties the lock to the open file, so a second open of the same path conflicts even within
// one process.
bool tryLock(int file) { return flock(file, LOCK_EX | LOCK_NB) == 0; }

void close(int file) {
  if (file >= 0) ::close(file);
}

}  // namespace platform::lockfile
