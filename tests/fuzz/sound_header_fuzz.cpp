// The walks over sound file headers: the RIFF chunks up to the data, the
// Ogg Vorbis opening, and the MPEG frame walk past ID3 tags.  The data they
// announce must lie inside the file, and the format record must hold what
// it says.
#include <climits>
#include <cstdlib>

#include "engine/sound/sound_decode.h"
#include "support/fuzz_support.h"

namespace {

void CheckFound(StreamFunctionSet* set, int dataSize, const WAVEFORMATEX* format, int formatSize, bool ogg,
                int fileSize) {
  FUZZ_CHECK(format != nullptr);
  FUZZ_CHECK(formatSize >= static_cast<int>(sizeof(WAVEFORMATEX)));
  FUZZ_CHECK(fuzz::BlockBytes(format) >= static_cast<size_t>(formatSize));
  FUZZ_CHECK(FormatRecordSize(format) <= formatSize);
  if (ogg) return;  // the size is that of the decoded PCM
  const int at = set->tell(set->stream);
  FUZZ_CHECK(at >= 0 && int64_t{at} + dataSize <= fileSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartEngine();
  if (size > INT_MAX) return 0;
  const int fileSize = static_cast<int>(size);
  StreamFunctionSet set = *GetMemStreamFuncs();
  set.stream = CreateMemoryStream(data, fileSize);
  FUZZ_CHECK(set.stream != nullptr);

  WAVEFORMATEX* format = nullptr;
  int formatSize = 0;
  int isOgg = 0;
  OggDecoder* ogg = nullptr;
  const int found = ParseSoundFileHeader(&set, &format, &formatSize, &isOgg, &ogg);
  if (found >= 0) CheckFound(&set, found, format, formatSize, isOgg != 0, fileSize);
  if (isOgg != 0) CloseOggVorbis(ogg);
  std::free(format);

  format = nullptr;
  formatSize = 0;
  const int mp3 = ParseMp3Header(&set, &format, &formatSize);
  if (mp3 >= 0) {
    CheckFound(&set, mp3, format, formatSize, false, fileSize);
    FUZZ_CHECK(format->formatTag == kWaveFormatMpegLayer3);
  }
  std::free(format);
  set.close(set.stream);
  return 0;
}
