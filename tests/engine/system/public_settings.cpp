// The settings a game makes before start-up, written with the engine's
// public header alone: a window of 320 x 240 at 16 bits drawn in software.
#include "engine/engine.h"

void MakeSoftwareGameSettings() {
  SetMainWindowTitle("software game");
  EnableAppLog(0);
  SetScreenMode(320, 240, 16, -1);
  ChangeWindowMode(1);
  SetUse3DGraphs(0);
  SetFastBlendFlag(0);
  SetWindowShapeFromFile(nullptr);
}
