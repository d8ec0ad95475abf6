// The input services of the engine's own modules: the keyboard and joypads
// with their start and end, the ring of typed characters with the input
// method, and the line edits (what a program calls is in engine.h).
#pragma once

#include "engine/engine.h"
#include "engine/input/keyboard_joypad.h"
#include "engine/input/line_edit.h"
#include "engine/input/text_input.h"
