// Clocks over the layer's clocks and the time-stamp counter whose
// rate the system report measured.
#include "engine/base/clock.h"

#include "platform/clock.h"
#include "platform/system.h"

namespace {

using Wide = unsigned __int128;

ClockSource g_clocks{};

// Time-stamp ticks per second, or 0 when the counter is not to be used: it
// is absent, the engine is not started, or no rate was measured.
uint64_t UsableTscTicksPerSecond(int useCpuCounter) {
  const ClockSource& s = g_clocks;
  if (useCpuCounter != 1 || !s.tscFlag || !s.engineStarted || s.tscTicksPer500ms <= 0) return 0;
  return static_cast<uint64_t>(s.tscTicksPer500ms) * 2u;
}

// count x scale / perSecond, exact in 128 bits and cut to 64 like the
// registers it stands for.
uint64_t ScaleCount(uint64_t count, uint64_t scale, uint64_t perSecond) {
  return static_cast<uint64_t>(static_cast<Wide>(count) * scale / perSecond);
}

}  // namespace

ClockSource& Clocks() { return g_clocks; }

uint32_t ReadMillisecondClock(int useCpuCounter) {
  const uint64_t tps = UsableTscTicksPerSecond(useCpuCounter);
  if (tps != 0) {
    return static_cast<uint32_t>(ScaleCount(platform::system::readTimeStampCounter(), 1000u, tps));
  }
  return platform::clock::milliseconds();
}

uint64_t ReadMicrosecondClock(int useCpuCounter) {
  const uint64_t tps = UsableTscTicksPerSecond(useCpuCounter);
  if (tps != 0) return ScaleCount(platform::system::readTimeStampCounter(), 1000000u, tps);
  const ClockSource& s = g_clocks;
  if (s.usePerformanceCounter && s.performanceFrequency > 0) {
    return ScaleCount(platform::clock::counter(), 1000000u, static_cast<uint64_t>(s.performanceFrequency));
  }
  return static_cast<uint64_t>(platform::clock::milliseconds()) * 1000u;
}
