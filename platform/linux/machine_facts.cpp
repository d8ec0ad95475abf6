// The operating system's and the memory's facts, from uname, sysinfo and
// /proc/meminfo on Linux.
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

#include "platform/fault.h"
#include "platform/system.h"

namespace platform::system {

namespace {

// Digits after the first '#', at most nine so the value fits an int.
int parseBuildNumber(const char* version) {
  const char* p = std::strchr(version, '#');
  if (p == nullptr) return 0;
  ++p;
  int value = 0;
  for (int digits = 0; digits < 9 && *p >= '0' && *p <= '9'; ++digits, ++p) {
    value = value * 10 + (*p - '0');
  }
  return value;
}

// MemAvailable of /proc/meminfo in bytes; false when the line is missing.
bool readAvailableFromMeminfo(uint64_t* bytes) {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (f == nullptr) return false;
  char line[256];
  bool found = false;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    unsigned long long kib = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
      *bytes = static_cast<uint64_t>(kib) * 1024u;
      found = true;
      break;
    }
  }
  std::fclose(f);
  return found;
}

}  // namespace

OsInfo osInfo() {
  OsInfo info;
  utsname u{};
  if (fault::fails("system.uname") || uname(&u) != 0) return info;
  info.sysname = u.sysname;
  info.release = u.release;
  info.version = u.version;
  info.machine = u.machine;
  info.buildNumber = parseBuildNumber(u.version);
  return info;
}

MemoryInfo memoryInfo() {
  MemoryInfo info;
  struct sysinfo si {};
  if (fault::fails("system.memory") || sysinfo(&si) != 0) return info;
  const uint64_t unit = si.mem_unit != 0 ? si.mem_unit : 1;
  info.totalBytes = static_cast<uint64_t>(si.totalram) * unit;
  if (!readAvailableFromMeminfo(&info.availableBytes)) {
    info.availableBytes = (static_cast<uint64_t>(si.freeram) + si.bufferram) * unit;
  }
  if (info.availableBytes > info.totalBytes) info.availableBytes = info.totalBytes;
  return info;
}

}  // namespace platform::system
