// Least forms of the sound services until the sound subsystem stands: there
// is no device, so start-up runs without sound.
#include "engine/sound/sound.h"

int InitSoundSystem() { return -1; }
int TermSoundSystem() { return -1; }
int ProcessAllStreamSounds() { return -1; }
int EndMusic() { return 0; }
int OnMusicNotify() { return 0; }
