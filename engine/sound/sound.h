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
