// The mouse: the cursor position relative to the client area in window mode
// (screen position in full screen) and the three buttons, read once per call.
#pragma once

// Stores the position into each non-null pointer; returns 0.
int ReadMousePosition(int* x, int* y);
// Bit 0 left, bit 1 right, bit 2 middle, each set while the button is down.
int ReadMouseButtons();
