// The sound services: the device, sound handles loaded from WAVE, Ogg Vorbis
// and MPEG audio files and their playback, the per-frame stream service and
// the end of music.
#pragma once

namespace platform::audio {
struct Device;
}

int InitSoundSystem();
int TermSoundSystem();
// The device the sound system opened, or null (movies play their sound on it).
platform::audio::Device* GetSoundDevice();

int LoadSound(const char* path);
int LoadSoundFile(const char* path, int bufferCount);

// The most bytes of PCM that `LoadSoundFile` decodes a sound to when it
// loads it whole; a larger sound is refused with a log line (long music is
// for the stream load types).
constexpr int kDefaultMaxDecodedSoundBytes = 1 << 30;
// Sets that limit (up to what one buffer holds): 0, or -1 (nothing
// changes) for a size below 1.
int SetMaxDecodedSoundBytes(int bytes);
int DeleteSoundHandle(int handle, int logFlag);
int DeleteAllSoundHandles(int logFlag);

// Play types: 0 waits for the end, 3 loops, anything else plays once in the
// background.
int PlaySoundHandle(int handle, int playType, int fromTop);
int StopSoundHandle(int handle);
int CheckSoundPlaying(int handle);

int ProcessAllStreamSounds();

int EndMusic();
int OnMusicNotify();
