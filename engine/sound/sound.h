// The sound services: the device, sound handles loaded from WAVE, Ogg Vorbis
// and MPEG audio files and their playback, the per-frame stream service and
// the end of music.
#pragma once

#include "engine/engine.h"

namespace platform::audio {
struct Device;
}

int InitSoundSystem();
int TermSoundSystem();
// The device the sound system opened, or null (movies play their sound on it).
platform::audio::Device* GetSoundDevice();

int ProcessAllStreamSounds();

int EndMusic();
int OnMusicNotify();
