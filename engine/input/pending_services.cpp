// Least forms of the input services until the input subsystem stands: the
// keyboard reports nothing down, the mouse sits at 0, 0, and typed
// characters are dropped.
#include "engine/input/input.h"
#include "platform/fault.h"

int InitDirectInput() { return platform::fault::fails("dinput.create") ? -1 : 0; }
int TermDirectInput() { return 0; }
int IsKeyDown(int) { return 0; }
int ReadMousePosition(int* x, int* y) {
  if (x != nullptr) *x = 0;
  if (y != nullptr) *y = 0;
  return 0;
}
int ReadMouseButtons() { return 0; }
int SetInputMessageFlagA() { return 0; }
int ClearInputMessageFlagA() { return 0; }
int SetInputMessageFlagB() { return 0; }
int ClearInputMessageFlagB() { return 0; }
int ResetTextInput() { return 0; }
int PushInputChar(int) { return 0; }
int IsInputCharRingFull() { return 0; }
int OnImeMessage(WindowHandle, uint32_t, MessageParam, MessageLong) { return 0; }
int DeleteAllLineEdits() { return 0; }
int ProcessLineEditInput() { return 0; }
