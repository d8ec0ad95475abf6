// Sound files to PCM: the container test in the order RIFF WAVE, Ogg Vorbis,
// MPEG audio; the WAVE chunk walk; and the decoding of a whole sound with
// the conversion of compressed formats.  Every size from a file is checked
// against the bytes that are really there.
#include "engine/sound/sound_decode.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/base/file_access.h"
#include "engine/system/message_pump.h"

namespace conv = platform::audioconv;

namespace {

// A "fmt " chunk larger than this is no format any decoder knows.
constexpr uint32_t kMaxFormatChunk = 1024;
constexpr int kFormatRecordSize = static_cast<int>(sizeof(WAVEFORMATEX));
constexpr int kOggReadLimit = 4096;
// The first block of decoded Ogg Vorbis data; it doubles as needed.
constexpr int kOggFirstBlock = 1 << 20;

uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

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

// Decodes the whole Ogg Vorbis stream into a new block that grows as the
// data comes, up to the length the stream declares: a false length costs
// nothing.  The bytes decoded, or -1.
int DecodeOggVorbis(OggDecoder* ogg, uint8_t** out, int declared) {
  int capacity = std::max(std::min(declared, kOggFirstBlock), 1);
  auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
  if (data == nullptr) return -1;
  int at = 0;
  while (at < declared) {
    if (at == capacity) {
      const int grown = capacity > declared / 2 ? declared : capacity * 2;
      auto* bigger = static_cast<uint8_t*>(std::realloc(data, static_cast<size_t>(grown)));
      if (bigger == nullptr) break;
      data = bigger;
      capacity = grown;
    }
    const int want = std::min(capacity - at, kOggReadLimit);
    const long got = ReadOggVorbis(ogg, data + at, want, OggSampleSize());
    if (got == 0) break;
    if (got == kOggHole) continue;  // a gap in the data: decoding goes on after it
    if (got < 0 || got > want) {
      std::free(data);
      return -1;
    }
    at += static_cast<int>(got);
  }
  *out = data;
  return at;
}

// True when the sound is handed out as its file holds it.
bool PassesUnchanged(const WAVEFORMATEX* format, int convertAll, const WAVEFORMATEX* wanted) {
  return (format->formatTag == kWaveFormatPcm || convertAll != 1) &&
         (wanted == nullptr || SameSoundFormat(format, wanted));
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
  bool tooLarge = false;
  OggDecoder* localOgg = nullptr;
  int localIsOgg = 0;
  if (ogg == nullptr || isOgg == nullptr) {
    ogg = &localOgg;
    isOgg = &localIsOgg;
  }
  *isOgg = 0;
  if (formatOut != nullptr) *formatOut = nullptr;

  uint8_t* data = nullptr;
  WAVEFORMATEX* format = nullptr;
  int formatSize = 0;
  int size = 0;
  conv::Converter* converter = nullptr;
  uint8_t* destination = nullptr;

  if (sourceData != nullptr && sourceSize > 0 && sourceFormat != nullptr && sourceFormatSize >= kFormatRecordSize) {
    format = static_cast<WAVEFORMATEX*>(CopyBlock(sourceFormat, static_cast<size_t>(sourceFormatSize)));
    data = static_cast<uint8_t*>(CopyBlock(sourceData, static_cast<size_t>(sourceSize)));
    formatSize = sourceFormatSize;
    size = sourceSize;
    if (format == nullptr || data == nullptr) goto fail;
    format->extraSize = static_cast<uint16_t>(std::min<int>(format->extraSize, formatSize - kFormatRecordSize));
  } else {
    if (set == nullptr) return -1;
    size = ParseSoundFileHeader(set, &format, &formatSize, isOgg, ogg);
    if (size < 0) return -1;
    // Sizes known before decoding are held to the limit before any work.
    if (size > maxBytes && (*isOgg != 0 || PassesUnchanged(format, convertAll, wanted))) {
      tooLarge = true;
      goto fail;
    }
    if (*isOgg != 0) {
      size = DecodeOggVorbis(*ogg, &data, size);
      CloseOggVorbis(*ogg);
      *ogg = nullptr;
      *isOgg = 0;
      if (size < 0) goto fail;
    } else {
      data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max(size, 1))));
      if (data == nullptr) goto fail;
      // Only the bytes really read are kept.
      size = static_cast<int>(set->read(data, 1, static_cast<size_t>(size), set->stream));
    }
  }

  if (PassesUnchanged(format, convertAll, wanted)) {
    *pcmOut = data;
    if (formatOut != nullptr) {
      *formatOut = format;
    } else {
      std::free(format);
    }
    return size;
  }

  {
    const conv::WaveFormat source = ToConvFormat(format, formatSize);
    conv::WaveFormat target;
    if (wanted != nullptr) {
      target = ToConvFormat(wanted, kFormatRecordSize);
    } else if (conv::suggestPcm(source, &target) != 0) {
      goto fail;
    }
    converter = conv::open(source, target);
    if (converter == nullptr) goto fail;
    // The conversion's estimate of its output, grown when a stream gives
    // more (MPEG frames may change rate on the way).
    const size_t limit = static_cast<size_t>(std::max(maxBytes, 0));
    const size_t frame = target.blockAlign;
    size_t capacity = std::max(conv::destinationSize(converter, data, static_cast<size_t>(size)), frame);
    if (capacity > limit) {
      tooLarge = true;
      goto fail;
    }
    destination = static_cast<uint8_t*>(std::malloc(capacity));
    if (destination == nullptr) goto fail;
    size_t taken = 0;
    size_t written = 0;
    for (;;) {
      size_t used = 0;
      size_t got = 0;
      if (conv::convert(converter, data + taken, static_cast<size_t>(size) - taken, destination + written,
                        capacity - written, &used, &got) != 0) {
        goto fail;
      }
      taken += used;
      written += got;
      if (capacity - written >= frame) break;  // room was left: that was everything
      // Full: one more frame tells whether the conversion holds more.
      uint8_t next[4];
      if (conv::convert(converter, data + taken, static_cast<size_t>(size) - taken, next, frame, &used, &got) != 0) {
        goto fail;
      }
      taken += used;
      if (got == 0) break;
      const size_t grown = std::min(std::max(2 * capacity, written + got), limit);
      if (grown < written + got) {
        tooLarge = true;
        goto fail;
      }
      auto* bigger = static_cast<uint8_t*>(std::realloc(destination, grown));
      if (bigger == nullptr) goto fail;
      destination = bigger;
      capacity = grown;
      std::memcpy(destination + written, next, got);
      written += got;
    }
    if (PumpWindowMessages() != 0) goto fail;
    conv::close(converter);
    converter = nullptr;

    WAVEFORMATEX* targetRecord = nullptr;
    if (formatOut != nullptr) {
      targetRecord = MakeFormatRecord(target);
      if (targetRecord == nullptr) goto fail;
    }
    std::free(data);
    std::free(format);
    *pcmOut = destination;
    if (formatOut != nullptr) *formatOut = targetRecord;
    return static_cast<int>(written);
  }

fail:
  if (*isOgg != 0) {
    CloseOggVorbis(*ogg);
    *ogg = nullptr;
    *isOgg = 0;
  }
  conv::close(converter);
  std::free(destination);
  std::free(data);
  std::free(format);
  return tooLarge ? kSoundTooLarge : -1;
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
