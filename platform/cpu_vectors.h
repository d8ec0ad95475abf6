// The vector widths of the processor, found once at run time: the one place
// where the platform's and the engine's pixel loops learn which of their
// forms (16-byte SSE2, 32-byte AVX2, 64-byte AVX-512BW with
// its 16- and 32-byte forms, AVX-512VL) they may run.
#pragma once

#include <atomic>

namespace platform::cpu {

enum class VectorWidth { Bytes16, Bytes32, Bytes64 };

namespace detail {
// The processor's widest vectors within the limit, set while the program's
// statics start and at every limitVectors (16 bytes before that).
extern std::atomic<VectorWidth> g_widest;
}  // namespace detail

// Whether the processor runs vectors of this width (16 bytes always).
bool processorHas(VectorWidth width);

// The widest vectors the loops use: the processor's widest, or less where
// limitVectors asked for less.
inline VectorWidth widestVectors() { return detail::g_widest.load(std::memory_order_relaxed); }

// Keeps the loops to `width` at most (tests and benchmarks compare the forms
// of one loop); answers the limit it replaces.  Widths the processor lacks
// are never used whatever the limit.
VectorWidth limitVectors(VectorWidth width);

}  // namespace platform::cpu
