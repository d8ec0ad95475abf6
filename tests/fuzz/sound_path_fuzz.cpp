// The whole sound path over a file made of the input: loaded whole or as a
// stream (from memory or from the file, queued one to three times with
// repeats), played once or looped while the clock runs and the pump refills
// the stream, then deleted.  Stream records keep their positions inside
// their buffers, and nothing is left once the sound is deleted.
#include <cstring>

#include "engine/sound/sound.h"
#include "engine/sound/sound_handles.h"
#include "engine/sound/stream_sound.h"
#include "engine/base/file_access.h"
#include "platform/testing/clock_testing.h"
#include "support/fuzz_support.h"

namespace {

constexpr int kSteps = 24;  // six seconds of play, past the first fill
constexpr uint64_t kStepMs = 250;
constexpr uint8_t kRepeats[] = {0, 1, 3, kRepeatEndlessly};

const uint8_t* g_data = nullptr;
int g_size = 0;

// Every path opens the input.
void* OpenInput(const char*, int, int) { return CreateMemoryStream(g_data, g_size); }
int SetDirectory(const char*) { return 1; }
int GetDirectory(char* buffer) {
  buffer[0] = '\0';
  return 0;
}

const FileAccessTable kInputFiles = {OpenInput,        MemoryStreamClose, MemoryStreamTell,
                                     MemoryStreamSeek, MemoryStreamRead,  MemoryStreamEof,
                                     MemoryStreamIdle, SetDirectory,      GetDirectory};

void CheckStream(const SoundRecord& r) {
  FUZZ_CHECK(r.partCount >= 1 && r.partCount <= kMaxStreamParts);
  FUZZ_CHECK(r.currentPart >= 0 && r.currentPart < r.partCount);
  FUZZ_CHECK(r.decodeOffset >= 0 && r.decodeAvailable >= 0 && r.decodeOffset + r.decodeAvailable <= r.decodeSize);
  FUZZ_CHECK(r.sourceChunkLeft >= 0 && r.sourceChunkOffset >= 0 &&
             r.sourceChunkOffset + r.sourceChunkLeft <= r.sourceChunkSize);
  FUZZ_CHECK(r.readPosition >= 0);
  if (r.started && r.writePosition != -800) FUZZ_CHECK(r.writePosition >= 0 && r.writePosition < r.ringSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartSound();
  if (size == 0 || size > (1u << 24)) return 0;
  g_data = data;
  g_size = static_cast<int>(size);
  SetFileAccessFuncs(&kInputFiles);
  // The last byte chooses how the file is played; it stays part of the file.
  const uint8_t how = data[size - 1];
  const int loadType = (how & 3) == 3 ? kLoadDecodeWhole : how & 3;
  const int playType = (how & 4) != 0 ? kPlayLoop : kPlayBackground;
  const int parts = (how >> 3) & 3;

  SoundState().loadType = loadType;
  const int handle = LoadSoundFile("input", 1 + (how >> 5) % 3);
  if (handle != -1) {
    SoundRecord* r = GetSoundRecord(handle);
    FUZZ_CHECK(r != nullptr);
    for (int i = 0; i < parts && r->kind == kSoundStream; ++i) {
      AddStreamSoundFile("input", kRepeats[(how >> (5 + i % 2)) & 3], handle, loadType);
    }
    FUZZ_CHECK(PlaySoundHandle(handle, playType, 1) == 0 || r->kind == kSoundStream);
    for (int step = 0; step < kSteps; ++step) {
      platform::clock::advanceMs(kStepMs);
      ProcessAllStreamSounds();
      if (r->kind == kSoundStream) CheckStream(*r);
    }
    CheckSoundPlaying(handle);
    FUZZ_CHECK(DeleteSoundHandle(handle, 0) == 0);
  }
  FUZZ_CHECK(SoundState().table.count == 0);
  SoundState().loadType = kLoadDecodeWhole;
  SetFileAccessFuncs(nullptr);
  return 0;
}
