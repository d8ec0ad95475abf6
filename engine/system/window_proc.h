// The window procedure of the main window.
#pragma once

#include "engine/base/engine_types.h"

// Private messages other programs may post to the window, and the socket and
// media-graph event messages.
constexpr uint32_t kMsgInputFlagA = 0x46F;
constexpr uint32_t kMsgInputFlagB = 0x470;
constexpr uint32_t kMsgSocketEvent = 0x505;
constexpr uint32_t kMsgMediaGraphEvent = 0x522;

constexpr const char* kWindowClassName = "Vorlix";

MessageResult MainWindowProc(WindowHandle window, uint32_t message, MessageParam wparam, MessageLong lparam);
int PaintPausePicture();
