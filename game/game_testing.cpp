// The game's test hook, built into the tests only.
#include "game/game_testing.h"

void SetGameSoundObserver(GameSoundObserver observer) { g_gameSoundObserver = observer; }
