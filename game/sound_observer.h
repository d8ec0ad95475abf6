// What is told of every sound the game starts: a function given its handle,
// null in the game itself (tests set it through game_testing.h).
#pragma once

using GameSoundObserver = void (*)(int handle);

extern GameSoundObserver g_gameSoundObserver;
