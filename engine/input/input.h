// The input services the application frame and the game call: the keyboard
// and joypads, the mouse, the ring of typed characters with the input
// method, and the line edits.
#pragma once

#include "engine/input/keyboard_joypad.h"
#include "engine/input/line_edit.h"
#include "engine/input/mouse.h"
#include "engine/input/text_input.h"
