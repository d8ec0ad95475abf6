// Ending the process on a fatal error: the engine is shut down in its usual
// order first, so files, sound and the display are given back.
#include "engine/system/fatal_error.h"

#include "engine/base/app_log.h"
#include "engine/system/engine_startup.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "platform/process.h"
#include "platform/text.h"

void FatalErrorExit(const char* message) {
  WriteAppLog(message);
  WriteAppLog("\n");
  // Said before the shutdown, whatever the log setting (a program may have
  // turned the log off): the person who started the program learns why it
  // ends even if the shutdown itself goes wrong.
  platform::process::tellWhyItEnds("fatal error: " + platform::text::sjisToUtf8(message));
  // An error raised while the engine is already ending leaves its window to
  // the process's end: shutting down again would raise it again.
  if (!EngineShuttingDown()) {
    EngineShutdown();
    // Without a window there is nothing left to pump.
    if (!MainWindow().quit && MainWindow().mainWindow != kNoWindow) {
      while (PumpWindowMessages() == 0 && !MainWindow().quit) {
      }
    }
  }
  WriteAppLog("ソフトをエラー終了します");
  platform::process::exitProcess(-1);
}
