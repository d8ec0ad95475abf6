// What the libraries below SDL print on standard error while a device is
// looked for (a sound library's search through its cards, a display
// library's complaint about a missing runtime folder), held back so that
// the program can say in one line of its own what went wrong.
#pragma once

#include <string>

namespace platform {

// Redirects standard error into memory from construction until `release`
// (or destruction, which writes what was held back to standard error).
// Without a standard error, or when the redirection cannot be made, nothing
// is held back.
class StandardErrorCapture {
 public:
  StandardErrorCapture();
  ~StandardErrorCapture();
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // Ends the redirection and returns what was written meanwhile; nothing is
  // written to standard error.
  std::string release();

 private:
  int saved_ = -1;  // the real standard error while redirected
  int held_ = -1;   // the memory file that stands in for it
};

}  // namespace platform
