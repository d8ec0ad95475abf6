// Stream sounds: queuing parts (PCM in memory, a file image in memory, or an
// open file, decoded as they play), the ring that is filled four seconds
// ahead of the play cursor an eighth of a second at a time, repeats of a
// part, looping of the queue, and the silence after the end until the
// cursor has passed it.
#include "engine/sound/stream_sound.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/sound/sound.h"
#include "engine/sound/sound_decode.h"
#include "engine/sound/sound_handles.h"
#include "engine/base/app_log.h"
#include "engine/base/file_access.h"

namespace audio = platform::audio;
namespace conv = platform::audioconv;

namespace {

// At 176400 bytes a second the ring holds 1058400 bytes and the fill runs 705600 ahead. The two
// seconds left over are what lets a cursor inside the written window be told from one outside it.
constexpr int kRingSeconds = 6;
constexpr int kAheadSeconds = 4;
// Marks a ring that has had no fill yet. Real write positions run from 0 up, so a negative number
// cannot be mistaken for one.
constexpr int kWriteBeforeFirstFill = -800;

// The usual size of a ring write, kept to whole frames of the sound's format so that channels and
// sample bytes stay lined up from one write to the next.
int EighthOfSecond(const SoundRecord* r) { return AlignToSoundBlock(r->bytesPerSecond / 8, r); }

bool IsPlaying(audio::Buffer* ring) {
  uint32_t status = 0;
  return audio::getStatus(ring, &status) == 0 && (status & audio::status::Playing) != 0;
}

// Bytes still unfilled over both regions; 0 ends the loop in FillFromParts.
int LockRoom(const StreamLock& lock) {
  return static_cast<int>(lock.regions.bytes1 + lock.regions.bytes2) - lock.filled[0] - lock.filled[1];
}

// A lock that runs over the end of the ring comes back as two regions. The offset is kept so that
// EndStreamData can turn a fill count into a ring position. On false there is nothing to unlock.
bool LockRing(SoundRecord* r, int offset, int bytes, StreamLock* lock) {
  *lock = StreamLock{};
  lock->offset = offset;
  return audio::lock(r->buffers[0], static_cast<uint32_t>(offset), static_cast<uint32_t>(bytes), &lock->regions) == 0;
}

// True while the play cursor lies within the last four seconds written.
bool CursorInWrittenWindow(const SoundRecord* r, int cursor) {
  // The window is one plain stretch here; the other return handles a window that runs over the end
  // of the ring and goes on from 0.
  if (r->safePosition < r->writePosition) return r->safePosition <= cursor && cursor < r->writePosition;
  return cursor >= r->safePosition || cursor < r->writePosition;
}

// Moves the window on by the bytes just written. With a ring of 1058400 and four seconds of
// 705600, writing 22048 at 1050000 gives 1072048, wrapped to 13648; the window then starts at
// 13648 - 705600 + 1058400 = 366448. One wrap is enough because a write is shorter than the ring.
void MoveWritePosition(SoundRecord* r, int bytes) {
  r->writePosition += bytes;
  if (r->writePosition >= r->ringSize) r->writePosition -= r->ringSize;
  r->safePosition = r->writePosition - kAheadSeconds * r->bytesPerSecond;
  if (r->safePosition < 0) r->safePosition += r->ringSize;
}

// Needed whenever the part or its read position changes, or bytes left from the old place would be
// played at the new one.
void EmptyDecodeBuffers(SoundRecord* r) {
  r->decodeOffset = 0;
  r->decodeAvailable = 0;
  r->sourceChunkOffset = 0;
  r->sourceChunkLeft = 0;
}

// Sends the queue back to its first part. Clearing the started flag makes the next
// SetupStreamSound empty the decode buffers, reposition the part and do a new first fill.
void Rewind(SoundRecord* r) {
  r->endReached = 0;
  r->playedBytes = 0;
  r->repeatCount = 0;
  r->currentPart = 0;
  r->readPosition = 0;
  r->started = 0;
}

// PCM in memory is copied as it is and Ogg data has its own decoder, so a converter serves the
// remaining parts whose format differs from the sound's.
bool NeedsConversion(const StreamPart& p) { return p.sourceKind != kPartPcmInMemory && !p.isOgg && !p.sameFormat; }

// Puts the current part where its read position says: an Ogg part seeks to
// the whole second, a converted part gets a fresh conversion, a file part
// seeks its stream.
void RepositionPart(SoundRecord* r) {
  StreamPart& p = r->parts[r->currentPart];
  if (p.sourceKind == kPartPcmInMemory) return;
  if (p.isOgg) {
    // For an Ogg part the read position counts decoded bytes. At 176400 bytes a second, 400000
    // gives second 2, and the position is set back to 352800 to agree with where the decoder now
    // stands.
    const int64_t seconds = r->bytesPerSecond > 0 ? r->readPosition / r->bytesPerSecond : 0;
    SeekOggVorbis(p.ogg, static_cast<double>(seconds));
    r->readPosition = seconds * r->bytesPerSecond;
    return;
  }
  if (!p.sameFormat) {
    // A converter carries state from the data it has already taken, so a jump to another place
    // starts with a new one.
    conv::close(p.converter);
    p.converter = conv::open(ToConvFormat(p.sourceFormat, FormatRecordSize(p.sourceFormat)),
                             ToConvFormat(r->format, FormatRecordSize(r->format)));
  }
  if (p.sourceKind == kPartOpenFile) {
    // The read position counts from the start of the sound data, so the header's length is added.
    // An image in memory needs no seek, since it is indexed by the read position directly.
    p.stream.seek(p.stream.stream, static_cast<int>(p.dataStart + r->readPosition), 0);
  }
}

// The data has ended: silence fills the rest of the lock and follows until
// the play cursor has passed the end.
void EndStreamData(SoundRecord* r, StreamLock* lock, int cursor) {
  // From here FillFromParts stops taking data, and ProcessStreamSound writes silence until it can
  // stop the ring.
  r->stopPending = 1;
  // Must be worked out before the silence is written, because that raises the fill counts this sum
  // uses.
  r->endPosition = (lock->offset + lock->filled[0] + lock->filled[1]) % r->ringSize;
  // Kept so that ProcessStreamSound can tell whether the cursor has to wrap round the ring before
  // it reaches the end position.
  r->cursorAtEnd = cursor;
  WriteStreamSilence(r, lock, LockRoom(*lock));
}

// Decodes the next piece of the current part into the decode buffer: the
// bytes now there, 0 when the part is used up.
int RefillDecodeBuffer(SoundRecord* r, StreamPart& p) {
  r->decodeOffset = 0;
  r->decodeAvailable = 0;
  const int64_t left = p.dataSize - r->readPosition;
  if (p.isOgg) {
    int at = 0;
    while (at < r->decodeSize && r->readPosition < p.dataSize) {
      const int want =
          static_cast<int>(std::min<int64_t>({r->decodeSize - at, kOggReadLimit, p.dataSize - r->readPosition}));
      const long got = ReadOggVorbis(p.ogg, r->decodeBuffer + at, want, p.oggSampleSize);
      // A gap in the Ogg data gives no bytes but is not the end, so the read is tried again
      // without moving on.
      if (got == kOggHole) continue;
      if (got <= 0 || got > want) {
        r->readPosition = p.dataSize;  // the end of the stream, or data that cannot be decoded
        break;
      }
      at += static_cast<int>(got);
      r->readPosition += got;
    }
    r->decodeAvailable = AlignToSoundBlock(at, r);
    return r->decodeAvailable;
  }
  // A part that needs conversion goes on even with no source left, because its converter may still
  // have output to give.
  if (left <= 0 && p.sameFormat) return 0;

  if (p.sameFormat) {
    const int want = AlignToSoundBlock(static_cast<int>(std::min<int64_t>(r->decodeSize, left)), r);
    const size_t got = p.stream.read(r->decodeBuffer, 1, static_cast<size_t>(want), p.stream.stream);
    // A read that gives nothing counts as the end, so a file shorter than its header says cannot
    // hold up the queue.
    r->readPosition = got == 0 ? p.dataSize : r->readPosition + static_cast<int64_t>(got);
    r->decodeAvailable = AlignToSoundBlock(static_cast<int>(got), r);
    return r->decodeAvailable;
  }

  // Without a converter the part counts as used up and the queue moves on.
  if (p.converter == nullptr) return 0;
  size_t used = 0;
  size_t written = 0;
  if (p.sourceKind == kPartImageInMemory) {
    // Called on after the image is used up: the conversion may still hold output.
    const int rc = conv::convert(p.converter, p.data + r->readPosition, static_cast<size_t>(std::max<int64_t>(left, 0)),
                                 r->decodeBuffer, static_cast<size_t>(r->decodeSize), &used, &written);
    r->readPosition += static_cast<int64_t>(used);
    // After a failed conversion the source counts as finished, but whatever was written before the
    // failure is still played.
    if (rc != 0) r->readPosition = p.dataSize;
    r->decodeAvailable = static_cast<int>(written);
    return r->decodeAvailable;
  }

  // An open file: the source chunk is topped up from the stream and
  // converted; what the conversion leaves waits for the next piece.
  for (;;) {
    // The unconverted tail moves to the front so that the next read can be joined straight on
    // behind it.
    if (r->sourceChunkOffset > 0 && r->sourceChunkLeft > 0) {
      std::memmove(r->sourceChunk, r->sourceChunk + r->sourceChunkOffset, static_cast<size_t>(r->sourceChunkLeft));
    }
    r->sourceChunkOffset = 0;
    const int64_t fileLeft = p.dataSize - r->readPosition;
    // Limited by the free space in the chunk and by what is left of the sound data, so that bytes
    // stored after the data in the file are not taken for sound.
    const int room =
        static_cast<int>(std::min<int64_t>(r->sourceChunkSize - r->sourceChunkLeft, std::max<int64_t>(fileLeft, 0)));
    size_t got = 0;
    if (room > 0)
      got = p.stream.read(r->sourceChunk + r->sourceChunkLeft, 1, static_cast<size_t>(room), p.stream.stream);
    r->readPosition = (room > 0 && got == 0) ? p.dataSize : r->readPosition + static_cast<int64_t>(got);
    r->sourceChunkLeft += static_cast<int>(got);
    const int rc = conv::convert(p.converter, r->sourceChunk, static_cast<size_t>(r->sourceChunkLeft), r->decodeBuffer,
                                 static_cast<size_t>(r->decodeSize), &used, &written);
    r->sourceChunkOffset = static_cast<int>(used);
    r->sourceChunkLeft -= static_cast<int>(used);
    // The rest of the chunk is dropped as well, or the same bad bytes would be offered again on
    // the next call.
    if (rc != 0) {
      r->readPosition = p.dataSize;
      r->sourceChunkLeft = 0;
    }
    // A converter may take input before it gives any output, so the loop goes on while new bytes
    // arrive and nothing has come out. With no new bytes and no output, the part is used up.
    if (written > 0 || got == 0) break;
  }
  r->decodeAvailable = static_cast<int>(written);
  return r->decodeAvailable;
}

// Fills the lock from the parts in turn until it is full or the data ends.
// A play of a part gives the same every time it starts at the same place:
// a repeat that gave nothing is not played again, and once a whole pass
// over the parts (each played from its start and once repeated) gave
// nothing, the data has ended, as if the queue did not loop.
void FillFromParts(SoundRecord* r, StreamLock* lock, int cursor) {
  int emptyAdvances = 0;  // part ends since the last byte written
  while (LockRoom(*lock) > 0 && r->stopPending == 0) {
    StreamPart& p = r->parts[r->currentPart];
    bool partDone = false;
    if (p.sourceKind == kPartPcmInMemory) {
      const int64_t left = p.dataSize - r->readPosition;
      if (left > 0) {
        const int n =
            WriteStreamData(lock, p.data + r->readPosition, static_cast<int>(std::min<int64_t>(left, LockRoom(*lock))));
        r->readPosition += n;
        emptyAdvances = 0;
      }
      // Checked in the same pass as the copy, so a part whose last byte just went in hands over at
      // once and the next part follows without a gap.
      partDone = r->readPosition >= p.dataSize;
    } else if (r->decodeAvailable > 0) {
      const int n = WriteStreamData(lock, r->decodeBuffer + r->decodeOffset, r->decodeAvailable);
      // Bytes that did not fit in this lock stay in the decode buffer and go out first in the next
      // one.
      r->decodeOffset += n;
      r->decodeAvailable -= n;
      emptyAdvances = 0;
    } else {
      partDone = RefillDecodeBuffer(r, p) == 0;
    }
    if (!partDone) continue;
    const bool emptyPlay = emptyAdvances > 0;
    const bool emptyRepeat = emptyPlay && r->repeatCount > 0;
    // With three parts the limit is six ends in a row without a byte: a play and one repeat of
    // each. The seventh ends the data. An endless repeat that gave nothing ends it straight away,
    // because the queue could not get past that part.
    if (++emptyAdvances > 2 * r->partCount || (emptyRepeat && p.repeats == kRepeatEndlessly)) {
      r->endReached = 1;
      EndStreamData(r, lock, cursor);
      break;
    }
    // With 5 repeats the count is set to 5, and AdvanceStreamPart raises it to 6, which is over
    // the limit and so moves the queue on.
    if (emptyRepeat) r->repeatCount = p.repeats;  // the advance moves on to the next part
    // On -1 the queue has ended and EndStreamData has already filled the rest of the lock with
    // silence.
    if (AdvanceStreamPart(r, lock, cursor) == -1) break;
  }
}

// The Ogg decoder goes first because it reads through the stream and data released after it. A
// stream the part does not own is left open for the caller.
void ClearPart(StreamPart* p, bool ownsStream) {
  if (p->isOgg) CloseOggVorbis(p->ogg);
  std::free(p->data);
  if (ownsStream && p->stream.close != nullptr) p->stream.close(p->stream.stream);
  conv::close(p->converter);
  std::free(p->sourceFormat);
  std::memset(static_cast<void*>(p), 0, sizeof *p);
}

// The size comes from the record rather than from the struct, because extra format bytes may
// follow it in the same allocation. The caller frees the copy; null means the allocation failed.
WAVEFORMATEX* CopyFormat(const WAVEFORMATEX* format) {
  const auto bytes = static_cast<size_t>(FormatRecordSize(format));
  auto* copy = static_cast<WAVEFORMATEX*>(std::malloc(bytes));
  if (copy != nullptr) std::memcpy(copy, format, bytes);
  return copy;
}

// Makes a part PCM in memory, decoded and (for a later part) converted to
// the sound's format.
int MakePcmPart(StreamPart* p, StreamFunctionSet* set, const WAVEFORMATEX* soundFormat, const void* sourceData,
                int sourceSize, const WAVEFORMATEX* sourceFormat, int sourceFormatSize) {
  void* pcm = nullptr;
  WAVEFORMATEX* format = nullptr;
  const int size = DecodeSoundToPcm(set, &pcm, &format, 1, soundFormat, sourceData, sourceSize, sourceFormat,
                                    sourceFormatSize, nullptr, nullptr);
  if (size < 0) return -1;
  // Stored before the checks below, so that on a failure ClearPart finds and frees both
  // allocations.
  p->data = static_cast<uint8_t*>(pcm);
  p->sourceFormat = format;
  // Whole frames only: a piece of one would shift every part played after it.
  const int whole = AlignToFormatBlock(size, format);
  if (whole == 0 || (soundFormat != nullptr && !SameSoundFormat(format, soundFormat))) return -1;
  p->sourceKind = kPartPcmInMemory;
  p->dataSize = whole;
  // The size as decoded, while dataSize holds the whole frames that are played.
  p->dataSizeInMemory = size;
  p->sameFormat = 1;
  return 0;
}

// Keeps a whole Ogg Vorbis file in memory and opens it there.
int MakeOggImagePart(StreamPart* p, StreamFunctionSet* set, bool* ownsStream) {
  // This decoder was opened on the caller's stream. The part gets another one on its own copy of
  // the file, so the caller's stream can be closed afterwards.
  CloseOggVorbis(p->ogg);
  p->ogg = nullptr;
  std::free(p->sourceFormat);
  p->sourceFormat = nullptr;
  if (set->seek(set->stream, 0, 0) != 0) return -1;
  const int bytes = StreamBytesLeft(set);
  if (bytes <= 0) return -1;
  p->data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
  if (p->data == nullptr) return -1;
  // The count really read sets the length of the memory stream, in case the file gives fewer bytes
  // than expected.
  p->dataSizeInMemory = static_cast<int>(set->read(p->data, 1, static_cast<size_t>(bytes), set->stream));
  MemoryStream* memory = CreateMemoryStream(p->data, p->dataSizeInMemory);
  if (memory == nullptr) return -1;
  p->stream = *GetMemStreamFuncs();
  p->stream.stream = memory;
  *ownsStream = true;
  int isOgg = 0;
  // The header is parsed a second time, now through the memory stream, which gives a decoder that
  // reads from the part's own copy.
  const int size = ParseSoundFileHeader(&p->stream, &p->sourceFormat, nullptr, &isOgg, &p->ogg);
  p->isOgg = isOgg;
  if (size <= 0 || isOgg == 0) return -1;
  p->sourceKind = kPartImageInMemory;
  p->dataSize = size;
  p->dataStart = p->stream.tell(p->stream.stream);
  p->oggSampleSize = OggSampleSize();
  // Has no effect on decoding: an Ogg part is picked out by isOgg before this flag is looked at.
  p->sameFormat = 0;
  return 0;
}

// Fills one part from its source.  `soundFormat` is null for the first part.
int MakePart(StreamPart* p, StreamFunctionSet* set, int type, const WAVEFORMATEX* soundFormat, int* inMemory,
             bool* ownsStream, const void* sourceData, int sourceSize, const WAVEFORMATEX* sourceFormat,
             int sourceFormatSize) {
  const bool sourceGiven = sourceData != nullptr && sourceSize > 0 && sourceFormat != nullptr &&
                           sourceFormatSize >= static_cast<int>(sizeof(WAVEFORMATEX));
  *inMemory = 1;
  if (type == kPartPcmInMemory) {
    return MakePcmPart(p, set, soundFormat, sourceData, sourceSize, sourceFormat, sourceFormatSize);
  }

  if (type == kPartImageInMemory) {
    if (!sourceGiven) {
      int isOgg = 0;
      WAVEFORMATEX* format = nullptr;
      // Parsed first just to learn whether the file is Ogg Vorbis, since such a file is kept whole
      // while others are loaded as their raw sound data.
      const int size = ParseSoundFileHeader(set, &format, nullptr, &isOgg, &p->ogg);
      if (size < 0) return -1;
      p->isOgg = isOgg;
      p->sourceFormat = format;
      if (isOgg != 0) {
        // An Ogg part has no converter behind its decoder, so it stays compressed if it sets the
        // sound's format or already matches it. Otherwise it is decoded to PCM in full below.
        if (soundFormat == nullptr || SameSoundFormat(format, soundFormat)) return MakeOggImagePart(p, set, ownsStream);
        CloseOggVorbis(p->ogg);
        p->ogg = nullptr;
        p->isOgg = 0;
        std::free(p->sourceFormat);
        p->sourceFormat = nullptr;
        if (set->seek(set->stream, 0, 0) != 0) return -1;
        return MakePcmPart(p, set, soundFormat, nullptr, 0, nullptr, 0);
      }
      std::free(p->sourceFormat);
      p->sourceFormat = nullptr;
      // The parse has moved the stream past the header, and DecodeSoundToPcm needs it from the
      // start again.
      if (set->seek(set->stream, 0, 0) != 0) return -1;
    }
    // The raw data in memory, as the file holds it.
    void* raw = nullptr;
    WAVEFORMATEX* format = nullptr;
    const int size = DecodeSoundToPcm(set, &raw, &format, 0, nullptr, sourceData, sourceSize, sourceFormat,
                                      sourceFormatSize, nullptr, nullptr);
    if (size < 0) return -1;
    p->data = static_cast<uint8_t*>(raw);
    p->sourceFormat = format;
    if (size == 0) return -1;
    p->dataSize = size;
    p->dataSizeInMemory = size;
    // A first part in PCM sets the sound's format itself, so it needs no conversion. A later part
    // has to match the format already set.
    const bool plainPcm = format->formatTag == kWaveFormatPcm && soundFormat == nullptr;
    if (plainPcm || (soundFormat != nullptr && SameSoundFormat(format, soundFormat))) {
      p->sourceKind = kPartPcmInMemory;
      p->sameFormat = 1;
      p->dataSize = AlignToFormatBlock(size, format);  // whole frames, as above
      if (p->dataSize == 0) return -1;
    } else {
      p->sourceKind = kPartImageInMemory;
      p->sameFormat = 0;
    }
    return 0;
  }

  // Read from the caller's stream as it plays.
  p->stream = *set;
  int isOgg = 0;
  const int size = ParseSoundFileHeader(&p->stream, &p->sourceFormat, nullptr, &isOgg, &p->ogg);
  p->isOgg = isOgg;
  if (size <= 0) return -1;
  p->sourceKind = kPartOpenFile;
  p->dataSize = size;
  // Parsing leaves the stream at the first byte of sound data. RepositionPart adds read positions
  // to this place.
  p->dataStart = p->stream.tell(p->stream.stream);
  p->oggSampleSize = OggSampleSize();
  // The first part has no sound format to be compared with; PCM will become that format unchanged,
  // and other data is to be converted.
  p->sameFormat = soundFormat == nullptr ? p->sourceFormat->formatTag == kWaveFormatPcm
                                         : SameSoundFormat(p->sourceFormat, soundFormat);
  // An Ogg Vorbis part decodes straight into the ring: it must already be
  // in the sound's format.
  if (isOgg != 0 && soundFormat != nullptr && !p->sameFormat) return -1;
  *inMemory = 0;
  return 0;
}

// The sound's format from its first part: the part's own PCM format, or the
// PCM format its data converts to.
WAVEFORMATEX* SoundFormatOf(const StreamPart& p) {
  // Compressed data takes the PCM format the converter suggests for it. The caller owns the record
  // in both cases, and null means failure.
  if (p.sourceFormat->formatTag == kWaveFormatPcm) return CopyFormat(p.sourceFormat);
  conv::WaveFormat target;
  if (conv::suggestPcm(ToConvFormat(p.sourceFormat, FormatRecordSize(p.sourceFormat)), &target) != 0) return nullptr;
  return MakeFormatRecord(target);
}

bool EnsureSourceChunk(SoundRecord* r, const StreamPart& p) {
  if (p.sourceKind != kPartOpenFile || !NeedsConversion(p) || r->sourceChunk != nullptr) return true;
  // At least one block of the source format, because a compressed block larger than an eighth of a
  // second would not fit otherwise.
  r->sourceChunkSize =
      std::max(AlignToSoundBlock(r->bytesPerSecond / 8, r), static_cast<int>(p.sourceFormat->blockAlign));
  r->sourceChunk = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max(r->sourceChunkSize, 1))));
  return r->sourceChunk != nullptr;
}

// The pointers are set to null because ReleaseStreamSound frees the buffers too and
// EnsureSourceChunk takes a non-null chunk as ready.
void ForgetSoundFormat(SoundRecord* r) {
  std::free(r->format);
  r->format = nullptr;
  std::free(r->decodeBuffer);
  r->decodeBuffer = nullptr;
  std::free(r->sourceChunk);
  r->sourceChunk = nullptr;
}

int SetUpFirstPart(SoundRecord* r, int handle) {
  const StreamPart& p = r->parts[0];
  r->format = SoundFormatOf(p);
  // The device must accept the format before anything is sized from it; a refusal fails the whole
  // part.
  if (r->format == nullptr || FitSoundToDevice(r->format, r->format->blockAlign) < 0) {
    ForgetSoundFormat(r);
    return -1;
  }
  r->bytesPerSecond = static_cast<int>(r->format->avgBytesPerSec);
  // An Ogg image is decoded an eighth of a second at a time, other sources up to a second.
  // EighthOfSecond reads bytesPerSecond, so that field has to be set first.
  r->decodeSize = (p.sourceKind == kPartImageInMemory && p.isOgg) ? EighthOfSecond(r) : r->bytesPerSecond;
  r->decodeBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max(r->decodeSize, 1))));
  if (r->decodeBuffer == nullptr || !EnsureSourceChunk(r, p)) {
    ForgetSoundFormat(r);
    return -1;
  }
  CreateSoundBuffers(r->format, kRingSeconds * r->bytesPerSecond, kSoundStream, 1, handle);
  r->ringSize = kRingSeconds * r->bytesPerSecond;
  return 0;
}

}  // namespace

int AddSreamSound(StreamFunctionSet* set, int repeats, int handle, int type, int* inMemoryOut, const void* sourceData,
                  int sourceSize, const WAVEFORMATEX* sourceFormat, int sourceFormatSize) {
  if (SoundState().device == nullptr) return -1;
  SoundRecord* r = GetSoundRecord(handle);
  if (r == nullptr) return -1;
  const bool sourceGiven = sourceData != nullptr && sourceSize > 0 && sourceFormat != nullptr &&
                           sourceFormatSize >= static_cast<int>(sizeof(WAVEFORMATEX));
  if (!sourceGiven && set == nullptr) return -1;
  // Data handed over in memory has no stream to read from while playing, so it is kept as an image
  // instead.
  if (type == kPartOpenFile && sourceGiven) type = kPartImageInMemory;
  if (type < kPartPcmInMemory || type > kPartOpenFile) return -1;

  const bool first = r->partCount == 0;
  if (!first) {
    if (r->kind != kSoundStream) {
      WriteAppLog("ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound\n");
      return -1;
    }
    if (IsPlaying(r->buffers[0])) {
      WriteAppLog("既に再生中のストリームサウンドデータにデータを追加しようとしました\n");
      return -1;
    }
    if (r->partCount >= kMaxStreamParts) {
      WriteAppLog("ストリーム風サウンドの制御データ領域がいっぱいです\n");
      return -1;
    }
  }

  const int index = r->partCount;
  StreamPart* p = &r->parts[index];
  // Cleared first so that, if MakePart fails halfway, ClearPart releases just what this attempt
  // stored.
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  int inMemory = 1;
  bool ownsStream = false;
  int result = MakePart(p, set, type, first ? nullptr : r->format, &inMemory, &ownsStream, sourceData, sourceSize,
                        sourceFormat, sourceFormatSize);
  // The first part brings the sound's format, decode buffer and ring with it; a later one needs at
  // most the source chunk.
  if (result == 0 && first) result = SetUpFirstPart(r, handle);
  if (result == 0 && !first && !EnsureSourceChunk(r, *p)) result = -1;
  if (result != 0) {
    // The part count has not been raised yet, so the queue stays as it was. The caller's stream
    // stays open and remains the caller's to close.
    ClearPart(p, ownsStream);
    return -1;
  }
  // Counts plays after the first: 2 gives three plays. The value is cut to a byte, so -1 becomes
  // 0xFF, the endless repeat.
  p->repeats = static_cast<uint8_t>(repeats);
  r->partOwnsStream[index] = ownsStream ? 1 : 0;
  ++r->partCount;
  if (inMemoryOut != nullptr) *inMemoryOut = inMemory;
  return 0;
}

int AddStreamSoundFile(const char* path, int repeats, int handle, int type) {
  void* file = FileAccessOpen(path, type == kLoadStreamFromFile ? 1 : 0, 1);
  if (file == nullptr) {
    WriteAppLogFormat("右記のＷＡＶファイルのロードに失敗しました：%s \n", path);
    return -1;
  }
  StreamFunctionSet set = *GetFileStreamFuncs();
  set.stream = file;
  int inMemory = 0;
  if (AddSreamSound(&set, repeats, handle, type, &inMemory, nullptr, 0, nullptr, 0) == -1) {
    WriteAppLogFormat("右記のＷＡＶファイルのセットアップに失敗しました：%s \n", path);
    FileAccessClose(file);
    return -1;
  }
  // Parts in memory have copied what they need, so the file can go. A part read while it plays
  // takes the file over, and ClearPart closes it later.
  if (inMemory != 0) {
    FileAccessClose(file);
  } else {
    SoundRecord* r = GetSoundRecord(handle);
    r->partOwnsStream[r->partCount - 1] = 1;
  }
  return 0;
}

int SetupStreamSound(int handle) {
  if (SoundState().device == nullptr) return -1;
  SoundRecord* r = GetSoundRecord(handle);
  if (r == nullptr) return -1;
  // A sound already started keeps its ring and read position, which is how a stopped sound goes on
  // from where it was.
  if (r->kind != kSoundStream || r->partCount == 0 || IsPlaying(r->buffers[0]) || r->started != 0) return 0;
  audio::setPosition(r->buffers[0], 0);
  r->lastPlayCursor = 0;
  // This marker sends ProcessStreamSound into its first fill of four seconds from ring offset 0.
  r->writePosition = kWriteBeforeFirstFill;
  r->safePosition = -1;
  r->stopPending = 0;
  EmptyDecodeBuffers(r);
  RepositionPart(r);
  // Must be set before the call below, since ProcessStreamSound does nothing for a sound that has
  // not started.
  r->started = 1;
  ProcessStreamSound(handle);
  return 0;
}

int PlayStreamSound(int handle, int playType, int fromTop) {
  if (SoundState().device == nullptr) return -1;
  SoundRecord* r = GetSoundRecord(handle);
  if (r == nullptr || r->kind != kSoundStream) return -1;
  if (fromTop == 0 && IsPlaying(r->buffers[0])) return 0;
  StopStreamSound(handle);
  // Whether the queue loops decides how it ended: a change of that starts
  // it again.
  if (r->endReached != 0 && ((playType ^ r->playType) & 2) != 0) Rewind(r);
  if (fromTop != 0) {
    r->endReached = 0;
    // With nothing played yet, a first fill made earlier by SetupStreamSound is still good and is
    // kept.
    if (r->playedBytes != 0) Rewind(r);
  }
  r->playType = static_cast<uint8_t>(playType);
  SetupStreamSound(handle);
  if (audio::play(r->buffers[0], true) != 0) return -1;
  if (playType == kPlayWait) WaitForSoundEnd(handle);
  return 0;
}

// Answers 1 or 0, or -1 on failure. The ring runs on through the silence after the end, so the
// answer stays 1 until ProcessStreamSound stops it.
int CheckStreamSoundPlaying(int handle) {
  if (SoundState().device == nullptr) return -1;
  SoundRecord* r = GetSoundRecord(handle);
  if (r == nullptr || r->kind != kSoundStream) return -1;
  uint32_t status = 0;
  if (audio::getStatus(r->buffers[0], &status) != 0) return -1;
  return (status & audio::status::Playing) != 0 ? 1 : 0;
}

int StopStreamSound(int handle) {
  if (SoundState().device == nullptr) return -1;
  SoundRecord* r = GetSoundRecord(handle);
  if (r == nullptr || r->kind != kSoundStream) return -1;
  // Brings the played byte count up to date before the ring stops. The record stays started, so a
  // later play can go on from here.
  UpdateStreamPlayPosition(handle, -1);
  uint32_t status = 0;
  if (audio::getStatus(r->buffers[0], &status) != 0) return -1;
  if ((status & audio::status::Playing) != 0) audio::stop(r->buffers[0]);
  return 0;
}

int UpdateStreamPlayPosition(int handle, int cursor) {
  if (SoundState().device == nullptr) return -1;
  SoundRecord* r = GetSoundRecord(handle);
  if (r == nullptr) return -1;
  if (r->kind != kSoundStream || r->started == 0) return 0;
  if (cursor == -1) {
    uint32_t play = 0;
    if (audio::getPosition(r->buffers[0], &play, nullptr) != 0) return -1;
    cursor = static_cast<int>(play);
  }
  if (cursor != r->lastPlayCursor) {
    // Going from 1050000 to 10000 in a ring of 1058400 gives -1040000, and adding the ring size
    // makes it 18400. A full lap between two calls cannot be seen, so calls must come more often
    // than every six seconds.
    r->playedBytes += cursor - r->lastPlayCursor;
    if (r->lastPlayCursor > cursor) r->playedBytes += r->ringSize;
    r->lastPlayCursor = cursor;
  }
  return 0;
}

int ProcessStreamSound(int handle) {
  if (SoundState().device == nullptr) return -1;
  SoundRecord* r = GetSoundRecord(handle);
  if (r == nullptr) return -1;
  if (r->kind != kSoundStream || r->started == 0) return 0;
  UpdateStreamPlayPosition(handle, -1);
  const int cursor = r->lastPlayCursor;
  audio::Buffer* ring = r->buffers[0];
  const int eighth = EighthOfSecond(r);

  StreamLock lock;
  if (r->stopPending != 0) {
    // Stopped once the cursor has gone past the end of the data.
    const bool passed = cursor > r->endPosition && (r->cursorAtEnd <= r->endPosition || r->cursorAtEnd > cursor);
    // With the end at 100000 and the cursor at 800000 when the data ended, 850000 has not passed
    // it, though it is the larger number. After the wrap, 100004 has, being past the end and below
    // 800000.
    if (passed) {
      audio::stop(ring);
      r->stopPending = 0;
      return 0;
    }
    // Here -1 also means there is nothing to do yet: the cursor has not reached the window, so
    // more than four seconds are still unplayed.
    if (!CursorInWrittenWindow(r, cursor)) return -1;
    if (!LockRing(r, r->writePosition, eighth, &lock)) return -1;
    // The ring still holds sound from its last lap, which would be heard again if silence did not
    // cover it.
    WriteStreamSilence(r, &lock, eighth);
    audio::unlock(ring, lock.regions);
    MoveWritePosition(r, eighth);
    return 0;
  }

  const bool firstFill = r->writePosition == kWriteBeforeFirstFill;
  int offset = 0;
  int chunk = 0;
  if (IsPlaying(ring) && !firstFill) {
    if (!CursorInWrittenWindow(r, cursor)) return -1;
    offset = r->writePosition;
    chunk = eighth;
  } else {
    // A stopped ring that has had its first fill gets no more data until it plays again.
    if (!firstFill) return 0;
    chunk = kAheadSeconds * r->bytesPerSecond;
  }
  if (!LockRing(r, offset, chunk, &lock)) return -1;
  FillFromParts(r, &lock, cursor);
  audio::unlock(ring, lock.regions);
  // The positions are set outright, since the marker value is no base for MoveWritePosition. The
  // next piece goes in right behind these four seconds.
  if (firstFill) {
    r->safePosition = 0;
    r->writePosition = kAheadSeconds * r->bytesPerSecond;
  } else {
    MoveWritePosition(r, chunk);
  }
  return 0;
}

int ProcessAllStreamSounds() {
  SoundSystemState& s = SoundState();
  if (s.device == nullptr) return -1;
  // Empty slots and static sounds are passed over. The result of a single sound is ignored, so one
  // that cannot be filled does not hold up the rest.
  for (int slot = 0; slot < s.table.highWater; ++slot) {
    SoundRecord* r = s.table.slots[slot];
    if (r != nullptr && r->kind == kSoundStream) ProcessStreamSound(MakeSoundHandle(slot, r->check));
  }
  return 0;
}

// Copies what fits and returns that count, by which FillFromParts moves its read place. With 60 of
// 100 bytes filled in the first region and an empty second one of 200, 90 bytes go in as 40 and
// 50.
int WriteStreamData(StreamLock* lock, const void* data, int bytes) {
  const auto* from = static_cast<const uint8_t*>(data);
  int done = 0;
  uint8_t* regions[2] = {lock->regions.data1, lock->regions.data2};
  const int sizes[2] = {static_cast<int>(lock->regions.bytes1), static_cast<int>(lock->regions.bytes2)};
  for (int i = 0; i < 2 && done < bytes; ++i) {
    const int n = std::min(bytes - done, sizes[i] - lock->filled[i]);
    if (n <= 0) continue;
    std::memcpy(regions[i] + lock->filled[i], from + done, static_cast<size_t>(n));
    lock->filled[i] += n;
    done += n;
  }
  return done;
}

int WriteStreamSilence(const SoundRecord* sound, StreamLock* lock, int bytes) {
  // 8-bit PCM is unsigned, with its rest level at 0x80; wider samples are signed and rest at 0.
  const uint8_t silence = sound->format != nullptr && sound->format->bitsPerSample == 8 ? 0x80 : 0x00;
  int done = 0;
  uint8_t* regions[2] = {lock->regions.data1, lock->regions.data2};
  const int sizes[2] = {static_cast<int>(lock->regions.bytes1), static_cast<int>(lock->regions.bytes2)};
  for (int i = 0; i < 2 && done < bytes; ++i) {
    const int n = std::min(bytes - done, sizes[i] - lock->filled[i]);
    if (n <= 0) continue;
    std::memset(regions[i] + lock->filled[i], silence, static_cast<size_t>(n));
    lock->filled[i] += n;
    done += n;
  }
  return done;
}

int AdvanceStreamPart(SoundRecord* r, StreamLock* lock, int cursor) {
  // With 2 repeats the count goes to 1 and 2, which play the part again, then to 3, which moves
  // on: three plays in all.
  ++r->repeatCount;
  const StreamPart& p = r->parts[r->currentPart];
  if (p.repeats != kRepeatEndlessly && r->repeatCount > p.repeats) {
    r->repeatCount = 0;
    if (++r->currentPart >= r->partCount) {
      r->endReached = 1;
      if (r->playType != kPlayLoop) {
        // Brought back to the last part so that the index stays within the queue for later uses.
        r->currentPart = r->partCount - 1;
        EndStreamData(r, lock, cursor);
        return -1;
      }
      r->currentPart = 0;
    }
  }
  EmptyDecodeBuffers(r);
  const StreamPart& next = r->parts[r->currentPart];
  r->readPosition = 0;
  if (r->repeatCount > 0 && r->format != nullptr) {
    // 1500 ms at 44100 samples a second is 66150 frames, or 264600 bytes with 4-byte frames.
    // Multiplying by the frame size last keeps the result on a frame boundary, and 64 bits keep
    // long times from overflowing.
    r->readPosition = int64_t{next.loopStartMs} * r->format->samplesPerSec / 1000 * r->format->blockAlign;
  }
  // Comes after the new read position is set, because it moves the decoder or stream to that
  // place.
  RepositionPart(r);
  return 0;
}

// The parts go first, with the streams they own. The count and pointers are then reset, so the
// record no longer refers to anything released here.
void ReleaseStreamSound(SoundRecord* r) {
  for (int i = 0; i < r->partCount; ++i) ClearPart(&r->parts[i], r->partOwnsStream[i] != 0);
  r->partCount = 0;
  std::free(r->decodeBuffer);
  r->decodeBuffer = nullptr;
  std::free(r->sourceChunk);
  r->sourceChunk = nullptr;
  if (r->buffers[0] != nullptr) audio::release(r->buffers[0]);
  r->buffers[0] = nullptr;
  r->bufferCount = 0;
}
