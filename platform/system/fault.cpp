// The injector the fault checks ask (see fault.h).
#include "platform/fault.h"

namespace platform::fault {

namespace detail {
Injector* g_injector = nullptr;
}  // namespace detail

}  // namespace platform::fault
