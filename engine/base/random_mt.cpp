// MT19937: seeding by the multiplier 69069, block generation one word at a
// time and, in the MMX form, two words at a time (as one two-lane vector),
// and the draws the game uses.
#include "engine/base/random_mt.h"

#include <cstring>

#include "platform/system.h"

namespace {

constexpr int kN = kRandomMTStateSize;
constexpr int kM = 397;
constexpr int kSplit = kN - kM;  // 227: words whose partner lies ahead
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr uint32_t kTemperB = 0x9D2C5680u;
constexpr uint32_t kTemperC = 0xEFC60000u;
constexpr uint32_t kDefaultSeed = 4357u;

// The MMX forms stay off on this platform, as in the renderer; only a test
// that sets the flag runs the paired generation.
constexpr bool kUseMmxForms = false;

RandomMTState g_random = {{}, {}, kN, 0, 0};

// One step of the recurrence for word k: `cur` points at state[k], `partner`
// at the word it is mixed with.
inline uint32_t Twist(const uint32_t* cur, const uint32_t* partner) {
  const uint32_t y = (cur[0] & kUpperMask) | (cur[1] & kLowerMask);
  return partner[0] ^ (y >> 1) ^ ((y & 1u) != 0 ? kMatrix : 0u);
}

inline uint32_t Temper(uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & kTemperB;
  y ^= (y << 15) & kTemperC;
  y ^= y >> 18;
  return y;
}

// Two words in the lanes of one vector (the compiler's vector types).
typedef uint32_t Pair __attribute__((vector_size(8)));

inline Pair LoadPair(const uint32_t* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void StorePair(uint32_t* p, Pair v) { std::memcpy(p, &v, sizeof v); }

// Words k and k+1 at once.  Both read state[k+1] and state[k+2] before
// either is written, as the one-word loop does.
inline void TwistPair(uint32_t* cur, const uint32_t* partner) {
  const Pair y = (LoadPair(cur) & kUpperMask) | (LoadPair(cur + 1) & kLowerMask);
  // 0 - (y & 1) is all ones exactly for odd y.
  const Pair odd = 0u - (y & 1u);
  StorePair(cur, LoadPair(partner) ^ (y >> 1) ^ (odd & kMatrix));
}

inline void TemperPair(const uint32_t* in, uint32_t* out) {
  Pair y = LoadPair(in);
  y ^= y >> 11;
  y ^= (y << 7) & kTemperB;
  y ^= (y << 15) & kTemperC;
  y ^= y >> 18;
  StorePair(out, y);
}

void GenerateByFlag() {
  if (g_random.mmxFlag) {
    GenerateRandomMTMmx();
  } else {
    GenerateRandomMT();
  }
}

}  // namespace

RandomMTState& RandomMT() { return g_random; }

uint32_t SeedRandomMT(uint32_t seed) {
  RandomMTState& r = g_random;
  for (int i = 0; i < kN; ++i) {
    uint32_t word = seed & 0xFFFF0000u;
    seed = 69069u * seed + 1u;
    word |= seed >> 16;
    seed = 69069u * seed + 1u;
    r.state[i] = word;
  }
  r.mmxFlag = kUseMmxForms && CheckMmxSupport() != 0 ? 1 : 0;
  r.seeded = 1;
  GenerateByFlag();
  return r.outputs[kN - 1];
}

uint32_t NextRandomMT() {
  RandomMTState& r = g_random;
  if (r.readPosition < 0 || r.readPosition >= kN) {
    // Seeding generates the first block itself, so an unseeded generator
    // starts with the first block of seed 4357.
    if (!r.seeded) {
      SeedRandomMT(kDefaultSeed);
    } else {
      GenerateByFlag();
    }
  }
  return r.outputs[r.readPosition++];
}

int RandomUpTo(int maximum) {
  const int64_t parts = static_cast<int64_t>(maximum) + 1;
  const int64_t product = static_cast<int64_t>(NextRandomMT()) * parts;
  return static_cast<int>(product >> 32);
}

int CheckMmxSupport() {
  const platform::system::ProcessorInfo cpu = platform::system::processorInfo();
  return cpu.hasCpuid && cpu.mmx ? 1 : 0;
}

void GenerateRandomMT() {
  uint32_t* s = g_random.state;
  for (int k = 0; k < kSplit; ++k) s[k] = Twist(s + k, s + k + kM);
  s[kN] = s[0];
  for (int k = kSplit; k < kN; ++k) s[k] = Twist(s + k, s + k - kSplit);
  for (int i = 0; i < kN; ++i) g_random.outputs[i] = Temper(s[i]);
  g_random.readPosition = 0;
}

void GenerateRandomMTMmx() {
  uint32_t* s = g_random.state;
  // 227 and 397 words are odd counts: each half ends with a single word.
  int k = 0;
  for (; k + 1 < kSplit; k += 2) TwistPair(s + k, s + k + kM);
  s[k] = Twist(s + k, s + k + kM);
  s[kN] = s[0];
  for (k = kSplit; k + 1 < kN; k += 2) TwistPair(s + k, s + k - kSplit);
  s[k] = Twist(s + k, s + k - kSplit);
  for (int i = 0; i < kN; i += 2) TemperPair(s + i, g_random.outputs + i);
  g_random.readPosition = 0;
}
