// Bringing every engine service up and down in a fixed order, and the one
// main window between the two.
#pragma once

#include "engine/engine.h"

// True from the start of EngineShutdown to its end.
bool EngineShuttingDown();
int CreateMainWindow();
int DestroyMainWindow();
int StartComLibrary();
int StopComLibrary();
