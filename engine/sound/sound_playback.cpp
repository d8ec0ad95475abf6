// Playing, stopping and querying a sound handle: a static sound picks an
// idle buffer (or the one furthest into its playback) so that one sound can
// sound several times at once; a stream sound goes to its ring.
#include "engine/sound/sound.h"
#include "engine/sound/sound_handles.h"
#include "engine/sound/stream_sound.h"
#include "engine/system/message_pump.h"

namespace audio = platform::audio;

namespace {

// The buffer to play: the first idle one, else the one furthest into its
// playback (the earliest on a tie); -1 when a buffer cannot be read.
int ChooseBuffer(const SoundRecord* r) {
  for (int i = 0; i < r->bufferCount; ++i) {
    uint32_t status = 0;
    if (audio::getStatus(r->buffers[i], &status) != 0) return -1;
    if ((status & audio::status::Playing) == 0) return i;
  }
  int chosen = 0;
  uint32_t furthest = 0;
  for (int i = 0; i < r->bufferCount; ++i) {
    uint32_t position = 0;
    if (audio::getPosition(r->buffers[i], &position, nullptr) != 0) {
      if (i > 0) return -1;
      continue;
    }
    if (i == 0 || position > furthest) {
      chosen = i;
      furthest = position;
    }
  }
  return chosen;
}

}  // namespace

// Runs the message pump until the sound has ended or the program ends.
int WaitForSoundEnd(int handle) {
  while (PumpWindowMessages() == 0 && CheckSoundPlaying(handle) == 1) {
  }
  return 0;
}

int PlaySoundHandle(int handle, int playType, int fromTop) {
  if (SoundState().device == nullptr) return -1;
  SoundRecord* r = GetSoundRecord(handle);
  if (r == nullptr) return -1;
  if (r->kind == kSoundStream) return PlayStreamSound(handle, playType, fromTop);
  if (r->bufferCount < 1) return -1;

  const int index = ChooseBuffer(r);
  if (index < 0) return -1;
  audio::Buffer* buffer = r->buffers[index];
  uint32_t status = 0;
  if (audio::getStatus(buffer, &status) != 0) return -1;
  if ((status & audio::status::Playing) != 0) audio::stop(buffer);
  if (fromTop != 0) audio::setPosition(buffer, 0);
  if (audio::play(buffer, playType == kPlayLoop) != 0) return -1;

  if (playType == kPlayWait) WaitForSoundEnd(handle);
  return 0;
}

int StopSoundHandle(int handle) {
  if (SoundState().device == nullptr) return -1;
  SoundRecord* r = GetSoundRecord(handle);
  if (r == nullptr) return -1;
  if (r->kind == kSoundStream) return StopStreamSound(handle);
  for (int i = 0; i < r->bufferCount; ++i) {
    uint32_t status = 0;
    if (audio::getStatus(r->buffers[i], &status) != 0) return -1;
    if ((status & audio::status::Playing) != 0) audio::stop(r->buffers[i]);
  }
  return 0;
}

int CheckSoundPlaying(int handle) {
  if (SoundState().device == nullptr) return -1;
  SoundRecord* r = GetSoundRecord(handle);
  if (r == nullptr) return -1;
  if (r->kind == kSoundStream) return CheckStreamSoundPlaying(handle);
  for (int i = 0; i < r->bufferCount; ++i) {
    uint32_t status = 0;
    if (audio::getStatus(r->buffers[i], &status) == 0 && (status & audio::status::Playing) != 0) return 1;
  }
  return 0;
}
