// Sound handles: the table of records with its high-water slot and check
// counter, loading a sound file into static buffers, and deleting sounds.
#include "engine/sound/sound_handles.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/base/shift_jis.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_decode.h"
#include "engine/sound/stream_sound.h"
#include "engine/base/app_log.h"
#include "engine/base/file_access.h"
#include "engine/system/fatal_error.h"
#include "platform/text.h"

namespace audio = platform::audio;

namespace {

// The file layer's directory buffer.
constexpr int kDirectoryBufferSize = 260;

// A setting made before the sound system starts holds across its starts.
int g_maxDecodedBytes = kDefaultMaxDecodedSoundBytes;

// The table lives in the shared sound state, so this file and the device start work on the same
// records.
SoundHandleTable& Table() { return SoundState().table; }

// A sound larger than the limit is refused, not fatal.
int LogSoundTooLarge() {
  // Answers -1 itself so that a caller can log and return in one statement.
  WriteAppLogFormat("サウンドデータが大きすぎてバッファに収まりません(上限 %d バイト)\n", g_maxDecodedBytes);
  return -1;
}

void KeepSoundNames(SoundRecord* r, const char* path) {
  CopyShiftJisBounded(r->fileName, sizeof r->fileName, path);
  char directory[kDirectoryBufferSize] = {};
  FileAccessGetDir(directory);
  // Room is kept for the separator that ends the directory.
  CopyShiftJisBounded(r->directory, sizeof r->directory - 1, directory);
  // The directory always ends in one backslash: "C:\game" gains one, "C:\" stays as it is, and an
  // empty name becomes "\". Testing for length 0 first keeps length - 1 from wrapping round.
  const size_t length = std::strlen(r->directory);
  if (length == 0 || r->directory[length - 1] != '\\') {
    r->directory[length] = '\\';
    r->directory[length + 1] = '\0';
  }
}

}  // namespace

static_assert(audio::kMaxBufferBytes >= static_cast<uint32_t>(INT_MAX), "one buffer holds every size the limit takes");

// Needs no started sound system. A value below 1 is refused and the former limit stays; a new
// limit counts for later loads, while sounds already loaded are not measured again.
int SetMaxDecodedSoundBytes(int bytes) {
  if (bytes < 1) return -1;
  g_maxDecodedBytes = bytes;
  return 0;
}

int MaxDecodedSoundBytes() { return g_maxDecodedBytes; }

int MakeSoundHandle(int slot, int check) { return MakeEngineHandle(kHandleSound, check, slot); }

SoundRecord* GetSoundRecord(int handle) { return Table().Get(handle); }

int AddSoundData(int handle) {
  SoundHandleTable& t = Table();
  int slot = 0;
  if (handle == -1) {
    if (t.count >= kMaxSoundHandles) FatalErrorExit("サウンドの数が許容量を越えました終了します");
    slot = t.ChooseSlot();
  } else {
    slot = EngineHandleSlotFor(handle, kHandleSound, kMaxSoundHandles);
    // The negative answer must be tested before the slot is used as an index.
    if (slot < 0 || t.slots[slot] != nullptr) return -1;
  }
  auto* r = static_cast<SoundRecord*>(std::malloc(sizeof(SoundRecord)));
  if (r == nullptr) FatalErrorExit("メモリ領域の確保に失敗しました in AddSoundData");
  // The zeroed record counts as a static sound with no buffers and a null format, so
  // DeleteSoundHandle can take it down at any later stage of a load that fails.
  std::memset(static_cast<void*>(r), 0, sizeof(SoundRecord));
  if (handle == -1) return t.Insert(slot, r);
  // A given handle keeps its check value.  The high-water index still
  // rises past the slot: the slot at that index is taken without a look.
  return t.InsertWithCheck(slot, r, EngineHandleCheck(handle));
}

audio::PcmFormat ToPcmFormat(const WAVEFORMATEX& f) {
  return audio::PcmFormat{f.channels, static_cast<int>(f.samplesPerSec), f.bitsPerSample, f.blockAlign,
                          static_cast<int>(f.avgBytesPerSec)};
}

// Works on a copy and writes to the format only once everything has passed, so a refused format
// keeps its values.
int FitSoundToDevice(WAVEFORMATEX* f, int dataSize) {
  if (f == nullptr || f->formatTag != kWaveFormatPcm || f->samplesPerSec > audio::kMaxSampleRate) return -1;
  audio::PcmFormat pcm = ToPcmFormat(*f);
  // Recomputed before the support test, so a wrong bytes-per-second value in a file's header does
  // not get a sound refused.
  pcm.bytesPerSecond = pcm.sampleRate * pcm.blockAlign;
  if (!audio::isSupportedFormat(pcm)) return -1;
  // Drops a cut-off last frame: with a block align of 4, 1003 bytes become 1000, and 3 bytes
  // become 0, which counts as no data.
  const int whole = dataSize - dataSize % f->blockAlign;
  if (whole <= 0) return -1;
  f->avgBytesPerSec = static_cast<uint32_t>(pcm.bytesPerSecond);
  return whole;
}

// Each -1 is answered before the first buffer is made, so the record is then unchanged and `pcm`
// still belongs to the caller.
int CreateSoundBuffers(const WAVEFORMATEX* format, int dataSize, int kind, int count, int handle, void* pcm) {
  SoundSystemState& s = SoundState();
  if (s.device == nullptr || format == nullptr) return -1;
  SoundRecord* r = GetSoundRecord(handle);
  if (r == nullptr) return -1;
  const audio::PcmFormat pcmFormat = ToPcmFormat(*format);
  if (kind == kSoundStatic) {
    if (count < 0 || count > kMaxSoundBuffers || dataSize <= 0) return -1;
    // Tested here as well as in the decoder, so the limit also holds for callers that bring their
    // own data size.
    if (dataSize > g_maxDecodedBytes) return LogSoundTooLarge();
    for (int i = 0; i < count; ++i) {
      const auto bytes = static_cast<uint32_t>(dataSize);
      // Only buffer 0 can take the caller's block; the others are made without samples, and
      // LoadSoundFile copies the sound into them afterwards.
      auto make = [&] {
        return i == 0 && pcm != nullptr ? audio::createBufferFromBlock(s.device, pcmFormat, pcm, bytes)
                                        : audio::createBuffer(s.device, pcmFormat, bytes);
      };
      audio::Buffer* buffer = make();
      // A second try stands where a device may refuse the first request.
      if (buffer == nullptr) buffer = make();
      if (buffer == nullptr) {
        for (int j = 0; j < i; ++j) {
          audio::release(r->buffers[j]);
          r->buffers[j] = nullptr;
        }
        FatalErrorExit("DirectSoundBuffer の作成に失敗しました");
      }
      r->buffers[i] = buffer;
    }
    r->bufferCount = count;
  } else {
    // Six seconds at the format's own byte rate: 176400 bytes a second make a ring of 1058400
    // bytes.
    const auto ringBytes = static_cast<uint32_t>(format->avgBytesPerSec) * 6u;
    audio::Buffer* ring = audio::createBuffer(s.device, pcmFormat, ringBytes);
    if (ring == nullptr) FatalErrorExit("ストリーム風サウンドバッファの作成に失敗しました");
    r->buffers[0] = ring;
    r->bufferCount = 1;
    ++s.table.streamBufferCount;
  }
  r->bytesPerSecond = static_cast<int>(format->avgBytesPerSec);
  // Play, stop, query and delete all choose between the static and the stream path by this value.
  r->kind = static_cast<uint8_t>(kind);
  return 0;
}

int LoadSound(const char* path) { return LoadSoundFile(path, 1); }

// Takes a handle first and then fills its record, so each failure after that has to delete the
// handle. The load type decides between a stream sound and a sound decoded whole into
// `bufferCount` buffers, which is how many times it can play at once.
int LoadSoundFile(const char* path, int bufferCount) {
  SoundSystemState& s = SoundState();
  if (s.device == nullptr || path == nullptr || bufferCount > kMaxSoundBuffers || bufferCount < 1) return -1;
  const int handle = AddSoundData(-1);

  if (s.loadType != kLoadDecodeWhole) {
    // The stream must be attached to the handle before it is set up; the short circuit skips the
    // setup when attaching fails.
    if (AddStreamSoundFile(path, 0, handle, s.loadType) == -1 || SetupStreamSound(handle) == -1) {
      DeleteSoundHandle(handle, 0);
      return -1;
    }
    return handle;
  }

  void* pcm = nullptr;
  WAVEFORMATEX* format = nullptr;
  // The 1 asks for conversion to PCM whatever the file holds, because FitSoundToDevice refuses
  // other format tags.
  const int decoded = DecodeSoundFile(path, &pcm, &format, 1, nullptr, g_maxDecodedBytes);
  if (decoded < 0) {
    if (decoded == kSoundTooLarge) LogSoundTooLarge();
    DeleteSoundHandle(handle, 0);
    return -1;
  }
  SoundRecord* r = GetSoundRecord(handle);
  // From here the record owns the format, and DeleteSoundHandle frees it on every later failure.
  r->format = format;
  const int size = FitSoundToDevice(format, decoded);
  // The first buffer keeps the decoded block itself, so the sound is held
  // once; the record's data names the buffer's samples.
  if (size < 0 || CreateSoundBuffers(format, size, kSoundStatic, bufferCount, handle, pcm) != 0) {
    // No buffer has taken the block yet, and DeleteSoundHandle does not free it, so it is freed
    // here.
    std::free(pcm);
    DeleteSoundHandle(handle, 0);
    return -1;
  }
  r->dataSize = size;
  // The samples now belong to buffer 0 and go when it is released; the failure paths below must
  // not free `pcm`.
  r->data = pcm;

  // Starts at 1 because buffer 0 already holds the samples; with a single buffer nothing is
  // copied.
  for (int i = 1; i < r->bufferCount; ++i) {
    audio::LockedRegions regions;
    if (audio::lock(r->buffers[i], 0, static_cast<uint32_t>(size), &regions) != 0) {
      WriteAppLog("サウンドデータの転送に失敗しました_1");
      DeleteSoundHandle(handle, 0);
      return -1;
    }
    // When the lock comes back in two pieces, the second goes on in the source right after the
    // bytes1 bytes of the first.
    std::memcpy(regions.data1, pcm, regions.bytes1);
    if (regions.data2 != nullptr)
      std::memcpy(regions.data2, static_cast<uint8_t*>(pcm) + regions.bytes1, regions.bytes2);
    if (audio::unlock(r->buffers[i], regions) != 0) {
      WriteAppLog("サウンドデータの転送に失敗しました_2");
      DeleteSoundHandle(handle, 0);
      return -1;
    }
  }
  KeepSoundNames(r, path);
  return handle;
}

int DeleteSoundHandle(int handle, int logFlag) {
  SoundSystemState& s = SoundState();
  if (s.device == nullptr) return -1;
  SoundRecord* r = GetSoundRecord(handle);
  if (r == nullptr) return -1;
  // Must come while the record is still in the table, since StopSoundHandle looks the handle up
  // again.
  if (r->bufferCount > 0 && r->buffers[0] != nullptr) StopSoundHandle(handle);
  if (r->kind == kSoundStatic) {
    for (int i = 0; i < r->bufferCount; ++i) {
      audio::release(r->buffers[i]);
      r->buffers[i] = nullptr;
    }
    r->data = nullptr;  // the first buffer's samples, freed with it
  } else {
    ReleaseStreamSound(r);
  }
  if (logFlag != 0) WriteAppLogFormat("サウンドデータ %s の削除", r->fileName);

  std::free(r->format);
  std::free(r);
  // The slot is taken from the handle, as the record has been freed by now.
  s.table.Remove(EngineHandleSlot(handle));
  return 0;
}

int DeleteAllSoundHandles(int logFlag) {
  SoundSystemState& s = SoundState();
  if (s.device == nullptr) return -1;
  // Walks every slot and rebuilds each handle from the table, so the caller needs to know none of
  // them; empty slots are passed over.
  for (int slot = 0; slot < kMaxSoundHandles; ++slot) {
    if (s.table.slots[slot] != nullptr) DeleteSoundHandle(s.table.HandleAt(slot), logFlag);
  }
  return 0;
}
