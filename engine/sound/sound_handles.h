// The sound handle table and what the handles' operations share: making and
// finding records, the buffers behind them, and the formats a buffer takes.
#pragma once

#include "engine/sound/sound_state.h"
#include "platform/audio.h"

// Makes a record: with -1 in the next slot (a full table ends the program),
// or in the slot of the given handle when it is free (-1 when it is not).
int AddSoundData(int handle);
// The record of a valid handle, or null.
SoundRecord* GetSoundRecord(int handle);
int MakeSoundHandle(int slot, int check);

// The limit that `SetMaxDecodedSoundBytes` sets.
int MaxDecodedSoundBytes();

// Makes `count` static buffers of `dataSize` bytes (kind 0; -1 with a log
// line above the decoded-size limit) or the 6-second ring of a stream sound
// (kind 1).  A buffer that cannot be made ends the program.  Given `pcm`
// (from malloc), the first static buffer takes it as its samples, and the
// caller no longer owns it once this answers 0.
int CreateSoundBuffers(const WAVEFORMATEX* format, int dataSize, int kind, int count, int handle, void* pcm = nullptr);

// The buffer format of a PCM format record.
platform::audio::PcmFormat ToPcmFormat(const WAVEFORMATEX& format);
// Whether a buffer can hold PCM of this format; sets its bytes per second
// to the rate times the block align when it is so.  Answers the data size
// lowered to whole frames, or -1 for a format no buffer takes or no data.
int FitSoundToDevice(WAVEFORMATEX* format, int dataSize);
