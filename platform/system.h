// Facts about the machine: the processor (by CPUID and the time-stamp counter
// on x86-64, nothing elsewhere), the operating system, physical memory, and
// the capability probe that tells which graphics interface levels this layer
// offers.  Every answer is the real one unless a test injects a fault.
#pragma once

#include <cstdint>
#include <string>

namespace platform::system {

// What CPUID tells.  Without CPUID (another architecture, or the fault
// "system.cpuid") every field is empty or false.
struct ProcessorInfo {
  bool hasCpuid = false;
  char vendor[13] = {};  // 12 characters from leaf 0, terminated
  bool hasName = false;
  char name[49] = {};             // 48 characters from leaves 0x80000002-4, terminated
  bool timeStampCounter = false;  // leaf 1, EDX bit 4
  bool mmx = false;               // leaf 1, EDX bit 23
};

ProcessorInfo processorInfo();

// The time-stamp counter; 0 where the processor has none.
uint64_t readTimeStampCounter();

// The running system as `uname` reports it.  `buildNumber` is the number after
// '#' in the kernel's version text (how many times that kernel was built), 0
// when it has none.
struct OsInfo {
  std::string sysname;
  std::string release;
  std::string version;
  std::string machine;
  int buildNumber = 0;
};

OsInfo osInfo();

// Physical memory in bytes; both 0 when the system does not tell.
struct MemoryInfo {
  uint64_t totalBytes = 0;
  uint64_t availableBytes = 0;
};

MemoryInfo memoryInfo();

// The steps of the graphics capability probe, lowest level first.  The layer
// offers everything up to the seventh drawing interface; the last two steps
// ask for libraries of a later generation that it does not have.
enum class ProbeStep {
  DrawObject,         // a 2D drawing object on the default device
  DrawInterface2,     // its second interface
  InputLibrary,       // the input library and its create entry
  PrimarySurface3,    // a primary surface with its third surface interface
  SurfaceInterface4,  // the fourth surface interface
  MusicObject,        // the music object (needs the component library started)
  DrawInterface7,     // the seventh drawing interface
  Device8Library,     // the 3D library of the next generation
  NetHelperLibrary,   // the network helper library of that generation
};

constexpr int kProbeStepCount = 9;

// True when the layer offers the step.  Each step first asks the fault hook
// under its own name (see `probeFaultName`), so a test can stop the probe at
// any step.
bool probe(ProbeStep step);
const char* probeFaultName(ProbeStep step);

}  // namespace platform::system
