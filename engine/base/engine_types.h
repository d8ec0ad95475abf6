// Types every engine module shares with the platform layer.
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "platform/messages.h"

using Rect = platform::Rect;
using Point = platform::Point;
using WindowHandle = platform::WindowHandle;
using MessageParam = platform::MessageParam;
using MessageLong = platform::MessageLong;
using MessageResult = platform::MessageResult;

constexpr WindowHandle kNoWindow = platform::kNoWindow;

// Longest path a file name field holds, terminator included.
constexpr int kPathMax = 260;
