// The display object surfaces are made on.
#include "platform/display.h"

#include "platform/fault.h"

namespace platform {

std::unique_ptr<Display> Display::create(size_t videoMemoryBytes) {
  if (fault::fails("display.create")) return nullptr;
  return std::unique_ptr<Display>(new Display(videoMemoryBytes));
}

}  // namespace platform
