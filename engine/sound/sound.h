// Sound services the application frame calls.
#pragma once

int InitSoundSystem();
int TermSoundSystem();
int ProcessAllStreamSounds();
int EndMusic();
int OnMusicNotify();
