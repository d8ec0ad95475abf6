// Ogg Vorbis through vorbisfile, reading through a stream function set: the
// callbacks that serve the library, opening a stream with the PCM format it
// decodes to, reading, seeking and closing.
#include "engine/sound/ogg_vorbis.h"

// The library's ready-made callbacks are not used: the stream sets serve it.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdlib>
#include <new>

#include "engine/sound/sound_decode.h"

struct OggDecoder {
  OggVorbis_File file;
};

static_assert(kOggHole == OV_HOLE);

namespace {

// Streams the library declares beyond these are refused.
constexpr int kMaxOggChannels = 255;
constexpr long kMaxOggRate = 1000000;

size_t OggReadCallback(void* buffer, size_t size, size_t count, void* set) {
  // Nothing read: the library takes that as the end of the data.
  if (set == nullptr) return 0;
  auto* s = static_cast<StreamFunctionSet*>(set);
  return s->read(buffer, size, count, s->stream);
}

int OggSeekCallback(void* set, ogg_int64_t offset, int origin) {
  if (set == nullptr || offset < INT_MIN || offset > INT_MAX) return -1;
  auto* s = static_cast<StreamFunctionSet*>(set);
  return s->seek(s->stream, static_cast<int>(offset), origin);
}

long OggTellCallback(void* set) {
  if (set == nullptr) return -1;
  auto* s = static_cast<StreamFunctionSet*>(set);
  return s->tell(s->stream);
}

// The stream belongs to the caller.
int OggCloseCallback(void*) { return 0; }

}  // namespace

int OpenOggVorbis(StreamFunctionSet* set, WAVEFORMATEX** formatOut, int* formatSizeOut, OggDecoder** decoderOut) {
  if (set == nullptr || decoderOut == nullptr) return -1;
  *decoderOut = nullptr;
  auto* decoder = new (std::nothrow) OggDecoder{};
  if (decoder == nullptr) return -1;
  OggVorbis_File* ogg = &decoder->file;
  const ov_callbacks callbacks{OggReadCallback, OggSeekCallback, OggCloseCallback, OggTellCallback};
  if (ov_open_callbacks(set, ogg, nullptr, 0, callbacks) != 0) {
    delete decoder;
    return -1;
  }
  const vorbis_info* info = ov_info(ogg, -1);
  const ogg_int64_t frames = ov_pcm_total(ogg, -1);
  const int sampleSize = OggSampleSize();
  if (info == nullptr || info->channels < 1 || info->channels > kMaxOggChannels || info->rate < 1 ||
      info->rate > kMaxOggRate || frames < 0 || frames > INT_MAX / (info->channels * sampleSize)) {
    CloseOggVorbis(decoder);
    return -1;
  }
  auto* f = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
  if (f == nullptr) {
    CloseOggVorbis(decoder);
    return -1;
  }
  f->formatTag = kWaveFormatPcm;
  f->channels = static_cast<uint16_t>(info->channels);
  f->samplesPerSec = static_cast<uint32_t>(info->rate);
  f->bitsPerSample = static_cast<uint16_t>(8 * sampleSize);
  f->blockAlign = static_cast<uint16_t>(info->channels * sampleSize);
  f->avgBytesPerSec = f->blockAlign * f->samplesPerSec;
  f->extraSize = 0;
  if (formatOut != nullptr) {
    *formatOut = f;
  } else {
    std::free(f);
  }
  if (formatSizeOut != nullptr) *formatSizeOut = static_cast<int>(sizeof(WAVEFORMATEX));
  *decoderOut = decoder;
  return static_cast<int>(frames * info->channels * sampleSize);
}

long ReadOggVorbis(OggDecoder* decoder, void* buffer, int bytes, int sampleSize) {
  if (decoder == nullptr) return -1;
  int section = 0;
  return ov_read(&decoder->file, static_cast<char*>(buffer), bytes, 0, sampleSize, 1, &section);
}

int SeekOggVorbis(OggDecoder* decoder, double seconds) {
  if (decoder == nullptr) return -1;
  return ov_time_seek(&decoder->file, seconds) == 0 ? 0 : -1;
}

void CloseOggVorbis(OggDecoder* decoder) {
  if (decoder == nullptr) return;
  ov_clear(&decoder->file);
  delete decoder;
}
