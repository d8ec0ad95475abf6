// The settings a program makes before `EngineStartup` that belong to the
// graphics and the window rather than to the frame's own headers: the back
// end that new graphs use, the sixteen-level software blends and the
// window's shape.  (The title and the window mode are in window_mode.h, the
// log switch in app_log.h, the screen mode in screen.h.)
#pragma once

// 1 (the default): graphs are drawn through the 3D device when it can be
// used.  0 before start-up: the 3D device is not started and every graph is
// drawn in software.
int SetUse3DGraphs(int flag);
// Non-zero: the software blends quantise the blend parameter to 16 levels.
int SetFastBlendFlag(int flag);
// The window's shape from a picture's non-zero pixels (none: no shape); one
// set before start-up is given to the window when it is made.
int SetWindowShapeFromFile(const char* fileName);
