// Processor, system and memory facts, and the capability probe.
#include "platform/system.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

#include "platform/fault.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
// Reports what the processor, the kernel and the memory counters say, asking them afresh on each
// call, and answers the capability probe from a fixed table. Each info function starts from a
// default-built result and fills it in as its sources answer, so an injected fault or a failed
// system call returns the defaults early. No state is kept here, so the calls need no order.
#define PLATFORM_HAS_CPUID 1
#else
#define PLATFORM_HAS_CPUID 0
#endif

namespace platform::system {

namespace {

constexpr uint32_t kTscBit = 1u << 4;
constexpr uint32_t kMmxBit = 1u << 23;
constexpr unsigned kExtendedBase = 0x80000000u;
constexpr unsigned kNameLeafFirst = 0x80000002u;
constexpr unsigned kNameLeafLast = 0x80000004u;

// Digits after the first '#', at most nine so the value fits an int.
int parseBuildNumber(const char* version) {
  const char* p = std::strchr(version, '#');
  if (p == nullptr) return 0;
  ++p;
  int value = 0;
  // The nine-digit cap keeps the value at or below 999999999. "#45-generic" gives 45, and a '#'
  // with no digit after it gives 0.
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
    // Only a line that starts with this label converts a number; 2048 kB becomes 2097152 bytes.
    // Without a match *bytes stays untouched.
    if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
      *bytes = static_cast<uint64_t>(kib) * 1024u;
      found = true;
      break;
    }
  }
  std::fclose(f);
  return found;
}

struct ProbeEntry {
  ProbeStep step;
  const char* faultName;
  bool offered;
};

// A missing row would still compile, as a zeroed entry with a null faultName, so a new step needs
// its row as well as a larger count.
constexpr ProbeEntry kProbeTable[kProbeStepCount] = {
    {ProbeStep::DrawObject, "system.probe.draw", true},
    {ProbeStep::DrawInterface2, "system.probe.draw2", true},
    {ProbeStep::InputLibrary, "system.probe.input", true},
    {ProbeStep::PrimarySurface3, "system.probe.surface3", true},
    {ProbeStep::SurfaceInterface4, "system.probe.surface4", true},
    {ProbeStep::MusicObject, "system.probe.music", true},
    {ProbeStep::DrawInterface7, "system.probe.draw7", true},
    {ProbeStep::Device8Library, "system.probe.device8", false},
    {ProbeStep::NetHelperLibrary, "system.probe.nethelper", false},
};

const ProbeEntry* findProbe(ProbeStep step) {
  for (const ProbeEntry& e : kProbeTable) {
    if (e.step == step) return &e;
  }
  return nullptr;
}

}  // namespace

ProcessorInfo processorInfo() {
  ProcessorInfo info;
#if PLATFORM_HAS_CPUID
  if (fault::fails("system.cpuid")) return info;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid_max answers 0 when the instruction is missing.
  unsigned maxLeaf = __get_cpuid_max(0, nullptr);
  if (maxLeaf == 0) return info;
  info.hasCpuid = true;
  __cpuid(0, eax, ebx, ecx, edx);
  // The vendor text runs EBX, EDX, ECX, not in register order; another order would scramble its
  // three groups of four characters.
  std::memcpy(info.vendor + 0, &ebx, 4);
  std::memcpy(info.vendor + 4, &edx, 4);
  std::memcpy(info.vendor + 8, &ecx, 4);
  info.vendor[12] = '\0';
  if (maxLeaf >= 1) {
    __cpuid(1, eax, ebx, ecx, edx);
    info.timeStampCounter = (edx & kTscBit) != 0;
    info.mmx = (edx & kMmxBit) != 0;
  }
  // Extended leaves have a maximum of their own, so maxLeaf says nothing about them. The name is
  // read only when its last leaf exists.
  if (static_cast<unsigned>(__get_cpuid_max(kExtendedBase, nullptr)) >= kNameLeafLast) {
    char* out = info.name;
    // Each leaf yields 16 characters: the second writes at offset 16, the third ends at 47,
    // leaving index 48 for the terminator.
    for (unsigned leaf = kNameLeafFirst; leaf <= kNameLeafLast; ++leaf, out += 16) {
      __cpuid(leaf, eax, ebx, ecx, edx);
      std::memcpy(out + 0, &eax, 4);
      std::memcpy(out + 4, &ebx, 4);
      std::memcpy(out + 8, &ecx, 4);
      std::memcpy(out + 12, &edx, 4);
    }
    info.name[48] = '\0';
    info.hasName = true;
  }
#endif
  return info;
}

uint64_t readTimeStampCounter() {
#if PLATFORM_HAS_CPUID
  return __rdtsc();
#else
  return 0;
#endif
}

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
  // The counts are in units of mem_unit bytes: 1048576 units of 4096 make 4 GiB. A unit of 0
  // counts as 1 so the totals don't vanish.
  const uint64_t unit = si.mem_unit != 0 ? si.mem_unit : 1;
  info.totalBytes = static_cast<uint64_t>(si.totalram) * unit;
  if (!readAvailableFromMeminfo(&info.availableBytes)) {
    info.availableBytes = (static_cast<uint64_t>(si.freeram) + si.bufferram) * unit;
  }
  // The two figures can come from different sources read at different moments, so the clamp keeps
  // available within total.
  if (info.availableBytes > info.totalBytes) info.availableBytes = info.totalBytes;
  return info;
}

bool probe(ProbeStep step) {
  const ProbeEntry* e = findProbe(step);
  if (e == nullptr || fault::fails(e->faultName)) return false;
  return e->offered;
}

const char* probeFaultName(ProbeStep step) {
  const ProbeEntry* e = findProbe(step);
  return e != nullptr ? e->faultName : "";
}

}  // namespace platform::system
