// The mouse, read from the layer's cursor and button state.
#include "engine/engine.h"

#include "engine/system/message_pump.h"
#include "platform/input.h"

int ReadMousePosition(int* x, int* y) {
  Point p = platform::input::cursorPosition();
  if (IsWindowedMode()) {
    // The client rectangle kept at creation, after a mode change and after
    // each move; no clamping, so a cursor outside reads negative or large.
    Rect client;
    GetClientScreenRect(&client);
    p.x -= client.left;
    p.y -= client.top;
  }
  if (x != nullptr) *x = p.x;
  if (y != nullptr) *y = p.y;
  return 0;
}

int ReadMouseButtons() {
  int held = platform::input::mouseButtons();
  int result = 0;
  if (held & platform::input::button::Left) result |= 1;
  if (held & platform::input::button::Right) result |= 2;
  if (held & platform::input::button::Middle) result |= 4;
  return result;
}
