// Lock files: a file per name whose exclusive lock one process at a time
// can hold, dropped when the holder closes it or ends.
#pragma once

#include <string>
#include <string_view>

namespace platform::lockfile {

// The lock file of `name` in `directory`, or in the user's runtime folder
// (/tmp without one) when `directory` is empty; the file name carries the
// user, so users do not share locks.
std::string path(std::string_view directory, std::string_view name);

// Opens (creating it) the lock file at `path`, refusing anything but a
// regular file of this user; -1 when refused or failed.
int open(const std::string& path);
// Takes the exclusive lock without waiting; false when another holds it.
bool tryLock(int file);
// Closes the file, dropping a lock it holds.
void close(int file);

}  // namespace platform::lockfile
