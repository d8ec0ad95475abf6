// What tests do to the windows (see window_testing.h).
#include "platform/testing/window_testing.h"

#include <string>

#include "platform/host.h"
#include "platform/posix/lock_file.h"
#include "platform/window/window_system.h"

namespace platform {

// Sets the folder of the instance locks and puts the window state back to its defaults.
void setInstanceLockDirectory(std::string_view directory) { windowSystem().lockDirectory = std::string(directory); }

void resetWindows() {
  WindowSystem& s = windowSystem();
  // Closed first, as replacing the state below drops the descriptors.
  for (auto& [name, fd] : s.locks) lockfile::close(fd);
  bool hadHostWindow = false;
  for (auto& [h, w] : s.windows) hadHostWindow |= w.onHost;
  // Without the hasHost check, host() would create one just to close it.
  if (hadHostWindow && hasHost()) host().closeWindow();
  std::string dir = s.lockDirectory;
  s = WindowSystem{};
  s.lockDirectory = dir;
}

}  // namespace platform
