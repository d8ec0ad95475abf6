// Test access to the game: a function told the handle of every sound the
// game starts (null for none).
#pragma once

using GameSoundObserver = void (*)(int handle);
void SetGameSoundObserver(GameSoundObserver observer);
