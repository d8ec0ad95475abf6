// Standard error held back in a memory file (see stderr_capture.h).
#include "platform/posix/stderr_capture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

// Swaps the descriptor beneath stderr, so direct writes to it are caught too; `saved_` stays
// non-negative only while redirected, which makes a second `release`, or destruction after one, do
// nothing.
StandardErrorCapture::StandardErrorCapture() {
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  if (saved_ < 0) return;
  held_ = memfd_create("stderr", MFD_CLOEXEC);
  if (held_ < 0 || dup2(held_, STDERR_FILENO) < 0) {
    if (held_ >= 0) close(held_);
    close(saved_);
    held_ = saved_ = -1;
  }
}

StandardErrorCapture::~StandardErrorCapture() {
  if (saved_ < 0) return;
  const std::string text = release();
  if (!text.empty()) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
}

std::string StandardErrorCapture::release() {
  if (saved_ < 0) return {};
  // Text still buffered must reach the memory file before the descriptor is switched back.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  saved_ = -1;
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  off_t at = 0;
  // Writes through the duplicated descriptor moved the shared file offset to the end; `pread`
  // starts from 0 regardless.
  while ((n = pread(held_, buffer, sizeof buffer, at)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  close(held_);
  held_ = -1;
  return text;
}

}  // namespace platform
