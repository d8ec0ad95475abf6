// The injector the fault checks ask (see fault.h).
#include "platform/fault.h"

namespace platform::fault {

namespace detail {
Injector* g_injector = nullptr;
}  // namespace detail

void setInjector(Injector* injector) { detail::g_injector = injector; }

}  // namespace platform::fault
