// The engine's random numbers: MT19937 with the multiplier-69069 seeding,
// seeded at window creation from the millisecond clock.
#pragma once

#include <cstdint>

#include "engine/engine.h"

constexpr int kRandomMTStateSize = 624;

struct RandomMTState {
  // The state words, then a spare word standing for word 0 while the last
  // words of a block are generated.
  uint32_t state[kRandomMTStateSize + 1];
  uint32_t outputs[kRandomMTStateSize];  // tempered values of the current block
  int readPosition;                      // next output; the block is used up at 624
  int seeded;
  int mmxFlag;  // 1 selects the two-words-at-a-time form
};

// The generator's one state.  Zero at load except the read position, which
// starts used up so that the first draw seeds with 4357.  Tests may set the
// MMX flag to run the paired form.
RandomMTState& RandomMT();

// 1 when the processor has CPUID and reports MMX, else 0.
int CheckMmxSupport();
// Regenerates the state and the 624 outputs one word at a time, or (the MMX
// form) the identical block two words at a time; the read position becomes 0.
void GenerateRandomMT();
void GenerateRandomMTMmx();
