// The one way the engine ends the process on a fatal error.
#pragma once

// Logs the message and ends its line (so a message carries no line feed of
// its own), says it on standard error as "fatal error: <message>" in UTF-8
// (unless the reason of the end was told already), shuts the engine down,
// pumps until the window is gone, logs the end and ends the process with -1.
[[noreturn]] void FatalErrorExit(const char* message);
