// Input services the application frame calls: the keyboard and joypads, the
// mouse, and the ring of typed characters fed by the window procedure.
#pragma once

#include "engine/system/engine_types.h"

int InitDirectInput();
int TermDirectInput();
int IsKeyDown(int scanCode);
int ReadMousePosition(int* x, int* y);
int ReadMouseButtons();
int SetInputMessageFlagA();
int ClearInputMessageFlagA();
int SetInputMessageFlagB();
int ClearInputMessageFlagB();

int ResetTextInput();
int PushInputChar(int byte);
// 1 when the ring of typed characters holds as many bytes as it can.
int IsInputCharRingFull();
int OnImeMessage(WindowHandle window, uint32_t message, MessageParam wparam, MessageLong lparam);

int DeleteAllLineEdits();
int ProcessLineEditInput();
