// Whole sound files decoded to PCM from memory: the container test, the
// WAVE, Ogg Vorbis and MPEG readers and the conversion of what they hold.
#include <climits>
#include <cstdlib>

#include "engine/sound/sound_decode.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartEngine();
  if (size > INT_MAX) return 0;
  StreamFunctionSet set = *GetMemStreamFuncs();
  set.stream = CreateMemoryStream(data, static_cast<int>(size));
  FUZZ_CHECK(set.stream != nullptr);
  void* pcm = nullptr;
  WAVEFORMATEX* format = nullptr;
  const int bytes = DecodeSoundToPcm(&set, &pcm, &format, 1, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr);
  if (bytes >= 0) {
    FUZZ_CHECK(pcm != nullptr && format != nullptr);
    FUZZ_CHECK(fuzz::BlockBytes(pcm) >= static_cast<size_t>(bytes));
    FUZZ_CHECK(format->formatTag == kWaveFormatPcm);
    FUZZ_CHECK(fuzz::BlockBytes(format) >= static_cast<size_t>(FormatRecordSize(format)));
  } else {
    FUZZ_CHECK(format == nullptr);
  }
  std::free(pcm);
  std::free(format);
  set.close(set.stream);
  return 0;
}
