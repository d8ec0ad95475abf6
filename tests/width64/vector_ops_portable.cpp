// The cases of vector_ops.h over the portable 64-byte vectors.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/pixel/vector_portable64.h"
#include "width64/vector_ops.h"

namespace vectorops::portable {

using namespace pixelvec64p;

#include "width64/vector_ops_cases.inc"

}  // namespace vectorops::portable
