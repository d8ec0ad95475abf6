// Test access to the game: a function told the handle of every sound the
// game starts (null for none).  Defined beside the tests, not in the game.
#pragma once

#include "game/sound_observer.h"

void SetGameSoundObserver(GameSoundObserver observer);
