// The application log "AppLog.txt" in the directory that was current at
// start-up.  The log keeps its own record, so that every module can log
// without reaching into the application frame.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "engine/base/engine_types.h"

struct AppLogState {
  int logOff;                   // setting
  int logNoStamp;               // setting
  uint32_t logStartTime;        // setting
  char logDirectory[kPathMax];  // setting
  int logOpened;                // 1 once the log file could be opened
  int logIndent;
  int logLineOpen;
};

// The record itself; the frame sets the directory at start-up.
AppLogState& AppLog();
// Forgets whether the file was opened, the indent and an open line; the
// settings stay.  The frame calls it when it makes the main window.
void ClearAppLogRunState();

int ResetAppLogFile();
