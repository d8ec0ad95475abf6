// The processor's facts from CPUID and its time-stamp counter, on x86;
// other processors report none.
#include <cstring>

#include "platform/fault.h"
#include "platform/system.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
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

}  // namespace

// Fills the result in stages, so a processor that stops at an earlier stage leaves the later
// fields as ProcessorInfo initialises them.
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
  // Leaf 0 spells the vendor in the order EBX, EDX, ECX: "Genu", "ineI", "ntel" on an Intel
  // processor.
  std::memcpy(info.vendor + 0, &ebx, 4);
  std::memcpy(info.vendor + 4, &edx, 4);
  std::memcpy(info.vendor + 8, &ecx, 4);
  info.vendor[12] = '\0';
  if (maxLeaf >= 1) {
    __cpuid(1, eax, ebx, ecx, edx);
    info.timeStampCounter = (edx & kTscBit) != 0;
    info.mmx = (edx & kMmxBit) != 0;
  }
  // The name is read only if its last leaf exists, as it spans all three.
  if (static_cast<unsigned>(__get_cpuid_max(kExtendedBase, nullptr)) >= kNameLeafLast) {
    char* out = info.name;
    // Three leaves of 16 bytes fill name[0] to name[47], so the terminator goes at index 48.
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

// Doesn't check for the counter itself; timeStampCounter from processorInfo() tells whether the
// processor has one. Builds for other processors get 0.
uint64_t readTimeStampCounter() {
#if PLATFORM_HAS_CPUID
  return __rdtsc();
#else
  return 0;
#endif
}

}  // namespace platform::system
