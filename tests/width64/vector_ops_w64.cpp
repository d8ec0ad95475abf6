// The cases of vector_ops.h over the 64-byte vectors of AVX-512, compiled
// for it: they run only where the processor has it.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/pixel/vector_avx512.h"
#include "width64/vector_ops.h"

namespace vectorops::w64 {

using namespace pixelvec64;

#include "width64/vector_ops_cases.inc"

}  // namespace vectorops::w64
