// Network services the message pump and the window procedure drive.
#pragma once

#include "engine/base/engine_types.h"

int ResetHttpTable();
int ShutdownHttp();
int ShutdownNetwork();
int PumpNetMessages(int closeBroken);
int StepAllHttpTransfers();
int OnSocketEvent(WindowHandle window, uint32_t message, MessageParam wparam, MessageLong lparam);
