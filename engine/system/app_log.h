// The application log "AppLog.txt" in the directory that was current at
// start-up, and the one way the engine ends the process on a fatal error.
#pragma once

int EnableAppLog(int flag);
int ResetAppLogFile();
// Appends a text; a line is stamped and indented at its first piece.
// Always returns -1 so that failure paths can return its result.
int WriteAppLog(const char* text);
int WriteAppLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
int AppLogIndentIn();
int AppLogIndentOut();
[[noreturn]] void FatalErrorExit(const char* message);
