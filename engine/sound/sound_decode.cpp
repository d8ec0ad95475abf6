// Sound files to PCM: the container test in the order RIFF WAVE, Ogg Vorbis,
// MPEG audio; the WAVE chunk walk; and the decoding of a whole sound with
// the conversion of compressed formats.  Every size from a file is checked
// against the bytes that are really there.
#include "engine/sound/sound_decode.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/base/file_access.h"
#include "engine/base/little_endian.h"
#include "engine/system/message_pump.h"

namespace conv = platform::audioconv;

namespace {

// A "fmt " chunk larger than this is no format any decoder knows.
constexpr uint32_t kMaxFormatChunk = 1024;
constexpr int kFormatRecordSize = static_cast<int>(sizeof(WAVEFORMATEX));

bool ReadExact(StreamFunctionSet* set, void* buffer, size_t bytes) {
  return set->read(buffer, 1, bytes, set->stream) == bytes;
}

// The RIFF WAVE header after "RIFF" and its size: the format chunk, then the
// chunks up to "data".
int ParseWaveHeader(StreamFunctionSet* set, WAVEFORMATEX** formatOut, int* formatSizeOut) {
  uint8_t bytes[8];
  if (!ReadExact(set, bytes, 4) || std::memcmp(bytes, "WAVE", 4) != 0) return -1;
  if (!ReadExact(set, bytes, 8) || std::memcmp(bytes, "fmt ", 4) != 0) return -1;
  const uint32_t formatChunk = ReadLe32(bytes + 4);
  const int left = StreamBytesLeft(set);
  if (formatChunk < 16 || formatChunk > kMaxFormatChunk || left < 0 || formatChunk > static_cast<uint32_t>(left)) {
    return -1;
  }
  const int formatSize = std::max(static_cast<int>(formatChunk), kFormatRecordSize);
  auto* format = static_cast<WAVEFORMATEX*>(std::calloc(static_cast<size_t>(formatSize), 1));
  if (format == nullptr) return -1;
  if (!ReadExact(set, format, formatChunk)) {
    std::free(format);
    return -1;
  }
  // The extra size says no more than the chunk holds.
  const int extraRoom = static_cast<int>(formatChunk) - kFormatRecordSize;
  format->extraSize = extraRoom <= 0 ? 0 : std::min<uint16_t>(format->extraSize, static_cast<uint16_t>(extraRoom));
  if (formatChunk % 2 != 0 && StreamBytesLeft(set) > 0) set->seek(set->stream, 1, 1);

  bool found = false;
  uint32_t dataSize = 0;
  while (set->eof(set->stream) == 0) {
    if (!ReadExact(set, bytes, 8)) break;
    const uint32_t size = ReadLe32(bytes + 4);
    if (std::memcmp(bytes, "data", 4) == 0) {
      found = true;
      dataSize = size;
      break;
    }
    // Chunks are padded to an even size; a skip past the end ends the walk.
    const uint64_t skip = uint64_t{size} + (size & 1u);
    const int rest = StreamBytesLeft(set);
    if (rest < 0 || skip > static_cast<uint64_t>(rest)) break;
    set->seek(set->stream, static_cast<int>(skip), 1);
  }
  const int present = found ? StreamBytesLeft(set) : -1;
  if (present < 0) {
    std::free(format);
    return -1;
  }
  *formatOut = format;
  if (formatSizeOut != nullptr) *formatSizeOut = formatSize;
  return static_cast<int>(std::min<uint64_t>(dataSize, static_cast<uint64_t>(present)));
}

void* CopyBlock(const void* data, size_t bytes) {
  void* copy = std::malloc(std::max<size_t>(bytes, 1));
  if (copy != nullptr && bytes > 0) std::memcpy(copy, data, bytes);
  return copy;
}

struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};
template <typename T>
using Block = std::unique_ptr<T, FreeBlock>;

struct CloseConverter {
  void operator()(conv::Converter* converter) const { conv::close(converter); }
};
using ConverterHandle = std::unique_ptr<conv::Converter, CloseConverter>;

struct CloseOgg {
  void operator()(OggDecoder* ogg) const { CloseOggVorbis(ogg); }
};
using OggHandle = std::unique_ptr<OggDecoder, CloseOgg>;

// A sound as its source holds it: the data and its format record.
struct SourceSound {
  Block<uint8_t> data;
  Block<WAVEFORMATEX> format;
  int formatSize = 0;
  int size = 0;
};

// A block of `bytes` bytes (at least one, so that an empty sound has one).
Block<uint8_t> NewBlock(int bytes) {
  return Block<uint8_t>(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max(bytes, 1)))));
}

// Decodes the whole Ogg Vorbis stream into one block of the length it
// declares.  A stream that gives less keeps only what it gave, so a false
// length holds memory only while it decodes.  The bytes decoded, or -1.
int DecodeOggVorbis(OggDecoder* ogg, int declared, Block<uint8_t>* out) {
  Block<uint8_t> data = NewBlock(declared);
  if (data == nullptr) return -1;
  int at = 0;
  while (at < declared) {
    const int want = std::min(declared - at, kOggReadLimit);
    const long got = ReadOggVorbis(ogg, data.get() + at, want, OggSampleSize());
    if (got == 0) break;
    if (got == kOggHole) continue;  // a gap in the data: decoding goes on after it
    if (got < 0 || got > want) return -1;
    at += static_cast<int>(got);
  }
  if (at < declared) {
    uint8_t* block = data.release();
    if (void* kept = std::realloc(block, static_cast<size_t>(std::max(at, 1)))) block = static_cast<uint8_t*>(kept);
    data.reset(block);
  }
  *out = std::move(data);
  return at;
}

// True when the sound is handed out as its file holds it.
bool PassesUnchanged(const WAVEFORMATEX* format, int convertAll, const WAVEFORMATEX* wanted) {
  return (format->formatTag == kWaveFormatPcm || convertAll != 1) &&
         (wanted == nullptr || SameSoundFormat(format, wanted));
}

// Copies a sound that the caller holds in memory.  0 or -1.
int CopySourceSound(const void* data, int size, const WAVEFORMATEX* format, int formatSize, SourceSound* out) {
  out->format.reset(static_cast<WAVEFORMATEX*>(CopyBlock(format, static_cast<size_t>(formatSize))));
  out->data.reset(static_cast<uint8_t*>(CopyBlock(data, static_cast<size_t>(size))));
  if (out->format == nullptr || out->data == nullptr) return -1;
  out->formatSize = formatSize;
  out->size = size;
  out->format->extraSize = static_cast<uint16_t>(std::min<int>(out->format->extraSize, formatSize - kFormatRecordSize));
  return 0;
}

// Reads a sound from its stream; Ogg Vorbis is decoded here, and the
// caller's Ogg state is closed whatever the outcome.  A size known before
// decoding is held to the limit first.  0, kSoundTooLarge or -1.
int ReadSourceSound(StreamFunctionSet* set, int convertAll, const WAVEFORMATEX* wanted, int maxBytes, int* isOgg,
                    OggDecoder** ogg, SourceSound* out) {
  WAVEFORMATEX* format = nullptr;
  const int size = ParseSoundFileHeader(set, &format, &out->formatSize, isOgg, ogg);
  if (size < 0) return -1;
  out->format.reset(format);
  OggHandle decoder;
  if (*isOgg != 0) {
    decoder.reset(*ogg);
    *ogg = nullptr;
    *isOgg = 0;
  }
  if (size > maxBytes && (decoder != nullptr || PassesUnchanged(format, convertAll, wanted))) return kSoundTooLarge;
  if (decoder != nullptr) {
    out->size = DecodeOggVorbis(decoder.get(), size, &out->data);
    return out->size < 0 ? -1 : 0;
  }
  out->data = NewBlock(size);
  if (out->data == nullptr) return -1;
  // Only the bytes really read are kept.
  out->size = static_cast<int>(set->read(out->data.get(), 1, static_cast<size_t>(size), set->stream));
  return 0;
}

// Converts the sound into one block of the size that the conversion gives
// at most, in one call: output beyond it (frames that give no length of
// their own) is cut there.  The PCM size, kSoundTooLarge or -1.
int ConvertToPcm(const SourceSound& sound, const WAVEFORMATEX* wanted, int maxBytes, void** pcmOut,
                 WAVEFORMATEX** formatOut) {
  const conv::WaveFormat source = ToConvFormat(sound.format.get(), sound.formatSize);
  conv::WaveFormat target;
  if (wanted != nullptr) {
    target = ToConvFormat(wanted, kFormatRecordSize);
  } else if (conv::suggestPcm(source, &target) != 0) {
    return -1;
  }
  ConverterHandle converter(conv::open(source, target));
  if (converter == nullptr) return -1;
  const auto bytes = static_cast<size_t>(sound.size);
  const size_t capacity = conv::destinationSize(converter.get(), sound.data.get(), bytes);
  if (capacity > static_cast<size_t>(std::max(maxBytes, 0))) return kSoundTooLarge;
  Block<uint8_t> destination = NewBlock(static_cast<int>(capacity));
  if (destination == nullptr) return -1;
  size_t used = 0;
  size_t written = 0;
  if (conv::convert(converter.get(), sound.data.get(), bytes, destination.get(), capacity, &used, &written) != 0) {
    return -1;
  }
  if (PumpWindowMessages() != 0) return -1;
  Block<WAVEFORMATEX> record;
  if (formatOut != nullptr) {
    record.reset(MakeFormatRecord(target));
    if (record == nullptr) return -1;
    *formatOut = record.release();
  }
  *pcmOut = destination.release();
  return static_cast<int>(written);
}

}  // namespace

int StreamBytesLeft(StreamFunctionSet* set) {
  const int at = set->tell(set->stream);
  if (at < 0 || set->seek(set->stream, 0, 2) != 0) return -1;
  const int end = set->tell(set->stream);
  set->seek(set->stream, at, 0);
  return end < at ? -1 : end - at;
}

int OggSampleSize() {
  const int size = SoundState().oggSampleSize;
  return size == 1 || size == 2 ? size : 2;
}

int AlignToFormatBlock(int bytes, const WAVEFORMATEX* format) {
  if (format == nullptr || format->blockAlign == 0) return bytes;
  return bytes / format->blockAlign * format->blockAlign;
}

int AlignToSoundBlock(int bytes, const SoundRecord* sound) {
  return sound == nullptr ? bytes : AlignToFormatBlock(bytes, sound->format);
}

int FormatRecordSize(const WAVEFORMATEX* format) { return kFormatRecordSize + format->extraSize; }

conv::WaveFormat ToConvFormat(const WAVEFORMATEX* f, int formatSize) {
  conv::WaveFormat w;
  w.tag = f->formatTag;
  w.channels = f->channels;
  w.sampleRate = f->samplesPerSec;
  w.bytesPerSecond = f->avgBytesPerSec;
  w.blockAlign = f->blockAlign;
  w.bitsPerSample = f->bitsPerSample;
  const int room = formatSize - kFormatRecordSize;
  if (room > 0) {
    w.extra = reinterpret_cast<const uint8_t*>(f) + kFormatRecordSize;
    w.extraSize = std::min<size_t>(f->extraSize, static_cast<size_t>(room));
  }
  return w;
}

WAVEFORMATEX* MakeFormatRecord(const conv::WaveFormat& w) {
  auto* f = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
  if (f == nullptr) return nullptr;
  f->formatTag = w.tag;
  f->channels = w.channels;
  f->samplesPerSec = w.sampleRate;
  f->avgBytesPerSec = w.bytesPerSecond;
  f->blockAlign = w.blockAlign;
  f->bitsPerSample = w.bitsPerSample;
  f->extraSize = 0;
  return f;
}

bool SameSoundFormat(const WAVEFORMATEX* a, const WAVEFORMATEX* b) {
  return a->formatTag == b->formatTag && a->channels == b->channels && a->samplesPerSec == b->samplesPerSec &&
         a->avgBytesPerSec == b->avgBytesPerSec && a->blockAlign == b->blockAlign &&
         a->bitsPerSample == b->bitsPerSample;
}

int ParseSoundFileHeader(StreamFunctionSet* set, WAVEFORMATEX** formatOut, int* formatSizeOut, int* isOggOut,
                         OggDecoder** ogg) {
  if (set == nullptr || formatOut == nullptr) return -1;
  *formatOut = nullptr;
  uint8_t header[8];
  if (ReadExact(set, header, 8) && std::memcmp(header, "RIFF", 4) == 0) {
    if (isOggOut != nullptr) *isOggOut = 0;
    return ParseWaveHeader(set, formatOut, formatSizeOut);
  }
  set->seek(set->stream, 0, 0);
  if (ogg != nullptr && isOggOut != nullptr) {
    const int size = OpenOggVorbis(set, formatOut, formatSizeOut, ogg);
    if (size >= 0) {
      *isOggOut = 1;
      return size;
    }
  }
  if (isOggOut != nullptr) *isOggOut = 0;
  return ParseMp3Header(set, formatOut, formatSizeOut);
}

int DecodeSoundToPcm(StreamFunctionSet* set, void** pcmOut, WAVEFORMATEX** formatOut, int convertAll,
                     const WAVEFORMATEX* wanted, const void* sourceData, int sourceSize,
                     const WAVEFORMATEX* sourceFormat, int sourceFormatSize, int* isOgg, OggDecoder** ogg,
                     int maxBytes) {
  if (pcmOut == nullptr) return -1;
  OggDecoder* localOgg = nullptr;
  int localIsOgg = 0;
  if (ogg == nullptr || isOgg == nullptr) {
    ogg = &localOgg;
    isOgg = &localIsOgg;
  }
  *isOgg = 0;
  if (formatOut != nullptr) *formatOut = nullptr;

  SourceSound sound;
  int read = -1;
  if (sourceData != nullptr && sourceSize > 0 && sourceFormat != nullptr && sourceFormatSize >= kFormatRecordSize) {
    read = CopySourceSound(sourceData, sourceSize, sourceFormat, sourceFormatSize, &sound);
  } else if (set != nullptr) {
    read = ReadSourceSound(set, convertAll, wanted, maxBytes, isOgg, ogg, &sound);
  }
  if (read != 0) return read;

  if (!PassesUnchanged(sound.format.get(), convertAll, wanted)) {
    return ConvertToPcm(sound, wanted, maxBytes, pcmOut, formatOut);
  }
  *pcmOut = sound.data.release();
  if (formatOut != nullptr) *formatOut = sound.format.release();
  return sound.size;
}

int DecodeSoundFile(const char* path, void** pcmOut, WAVEFORMATEX** formatOut, int convertAll,
                    const WAVEFORMATEX* wanted, int maxBytes) {
  void* file = FileAccessOpen(path, 0, 1);
  if (file == nullptr) return -1;
  StreamFunctionSet set = *GetFileStreamFuncs();
  set.stream = file;
  const int size =
      DecodeSoundToPcm(&set, pcmOut, formatOut, convertAll, wanted, nullptr, 0, nullptr, 0, nullptr, nullptr, maxBytes);
  FileAccessClose(file);
  return size;
}
