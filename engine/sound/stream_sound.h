// Stream sounds: a queue of up to nine parts played through one ring buffer
// of six seconds that the message pump keeps filled four seconds ahead.
#pragma once

#include "engine/sound/sound_state.h"
#include "engine/base/stream.h"
#include "platform/audio.h"

// A lock on the ring: its two regions and how far each is filled.
struct StreamLock {
  platform::audio::LockedRegions regions;
  int offset = 0;  // ring offset of the first region
  int filled[2] = {0, 0};
};

// Queues a part (type 0 decodes at once, 1 keeps the file image in memory,
// 2 reads from the stream as it plays); the first part fixes the sound's
// format and makes its ring.
int AddSreamSound(StreamFunctionSet* set, int repeats, int handle, int type, int* inMemoryOut, const void* sourceData,
                  int sourceSize, const WAVEFORMATEX* sourceFormat, int sourceFormatSize);
int AddStreamSoundFile(const char* path, int repeats, int handle, int type);
int SetupStreamSound(int handle);
int PlayStreamSound(int handle, int playType, int fromTop);
int CheckStreamSoundPlaying(int handle);
int StopStreamSound(int handle);
int UpdateStreamPlayPosition(int handle, int cursor);
int ProcessStreamSound(int handle);

int WriteStreamData(StreamLock* lock, const void* data, int bytes);
int WriteStreamSilence(const SoundRecord* sound, StreamLock* lock, int bytes);
int AdvanceStreamPart(SoundRecord* sound, StreamLock* lock, int cursor);

// Frees the parts, buffers and ring of a stream sound being deleted.
void ReleaseStreamSound(SoundRecord* sound);

// Runs the message pump until the sound has ended or the program ends.
int WaitForSoundEnd(int handle);
