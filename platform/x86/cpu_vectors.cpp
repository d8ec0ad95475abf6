// The processor's vector widths, asked of the processor once.
#include "platform/cpu_vectors.h"

#include <atomic>

namespace platform::cpu {

namespace {

VectorWidth nativeWidest() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const VectorWidth widest =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
          ? VectorWidth::Bytes64
      : __builtin_cpu_supports("avx2") ? VectorWidth::Bytes32
                                       : VectorWidth::Bytes16;
  return widest;
#else
  return VectorWidth::Bytes16;
#endif
}

VectorWidth processorWidest() {
#if defined(PIXEL_PORTABLE_64)
  // A test program whose 64-byte loops run over the portable 64-byte
  // vectors (platform/pixel/vector_unit.h) runs them wherever the 32-byte
  // loops, to which they hand rows narrower than a vector, run.
  const VectorWidth native = nativeWidest();
  return native == VectorWidth::Bytes16 ? native : VectorWidth::Bytes64;
#else
  return nativeWidest();
#endif
}

std::atomic<VectorWidth> g_limit{VectorWidth::Bytes64};

}  // namespace

bool processorHas(VectorWidth width) { return width <= processorWidest(); }

namespace {

VectorWidth withinLimit(VectorWidth limit) {
  VectorWidth have = processorWidest();
  return limit < have ? limit : have;
}

}  // namespace

// g_limit is constant-initialised, so a limit set by another file's statics
// before this line runs still holds.
std::atomic<VectorWidth> detail::g_widest{withinLimit(g_limit.load(std::memory_order_relaxed))};

VectorWidth limitVectors(VectorWidth width) {
  VectorWidth before = g_limit.exchange(width, std::memory_order_relaxed);
  detail::g_widest.store(withinLimit(width), std::memory_order_relaxed);
  return before;
}

}  // namespace platform::cpu
