// The PNG loader alone over any bytes.
#include "engine/graphics/loaders/image_loaders.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RunLoader(LoadPngImage, data, size);
  return 0;
}
