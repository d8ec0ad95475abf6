// The screen beyond what engine.h offers a program (its mode, size and
// presentation): its pixel format, whether it is drawn in software only, and
// the mask switch.
#pragma once

#include "engine/engine.h"
#include "engine/graphics/pixel_format.h"

const PixelFormat* GetScreenPixelFormat();
// 1 when no renderer can draw into video memory (the screen is drawn only in
// software).
int IsSoftwareOnlyMode();

// Turns masked drawing on or off.
int SetMaskValidFlag(int flag);
