// The application log: every write opens "AppLog.txt" in the log directory,
// appends and closes it again, so the log survives a crash up to its last
// line.  A line is stamped with the milliseconds since the last reset and
// indented once, at its first piece.
#include "engine/system/app_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/system/engine_startup.h"
#include "engine/system/file_access.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace {
constexpr const char* kLogFileName = "AppLog.txt";
constexpr int kFormatBufferSize = 1024;
}  // namespace

int EnableAppLog(int flag) {
  MainWindow().logOff = flag == 0 ? 1 : 0;
  return 0;
}

int ResetAppLogFile() {
  MainWindowState& s = MainWindow();
  if (s.logOff) return 0;
  FILE* f = std::fopen(kLogFileName, "w");
  s.logOpened = f != nullptr ? 1 : 0;
  if (f != nullptr) std::fclose(f);
  s.logIndent = 0;
  s.logLineOpen = 0;
  s.logStartTime = platform::clock::milliseconds();
  return 0;
}

int WriteAppLog(const char* text) {
  MainWindowState& s = MainWindow();
  if (s.logOff || s.logDirectory[0] == '\0') return -1;
  // An empty text adds nothing, not even the stamp of a new line.
  if (text == nullptr || text[0] == '\0') return -1;

  char previousDir[kPathMax] = {};
  FileAccessGetDir(previousDir);
  FileAccessSetDir(s.logDirectory);

  FILE* f = std::fopen(kLogFileName, "a");
  if (f != nullptr) {
    s.logOpened = 1;
    if (!s.logLineOpen) {
      if (!s.logNoStamp) {
        uint32_t elapsed = platform::clock::milliseconds() - s.logStartTime;
        std::fprintf(f, "%d:", static_cast<int>(elapsed));
      }
      for (int i = 0; i < s.logIndent; ++i) {
        std::fputc('\t', f);
        platform::debug::output("\t");
      }
    }
    std::fputs(text, f);
    platform::debug::output(text);
    s.logLineOpen = text[std::strlen(text) - 1] != '\n' ? 1 : 0;
    std::fclose(f);
  }

  FileAccessSetDir(previousDir);
  return -1;
}

int WriteAppLogFormat(const char* format, ...) {
  char buffer[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  // Keep room for the added line feed; longer output is cut.
  int n = std::vsnprintf(buffer, sizeof buffer - 1, format, args);
  va_end(args);
  if (n < 0) n = 0;
  size_t len = static_cast<size_t>(n) < sizeof buffer - 2 ? static_cast<size_t>(n) : sizeof buffer - 2;
  buffer[len] = '\n';
  buffer[len + 1] = '\0';
  return WriteAppLog(buffer);
}

int AppLogIndentIn() {
  MainWindowState& s = MainWindow();
  if (s.logOpened) ++s.logIndent;
  return 0;
}

int AppLogIndentOut() {
  MainWindowState& s = MainWindow();
  if (s.logOpened && s.logIndent > 0) --s.logIndent;
  return 0;
}

void FatalErrorExit(const char* message) {
  WriteAppLog(message);
  WriteAppLog("\n");
  EngineShutdown();
  // Without a window there is nothing left to pump.
  if (!MainWindow().quit && MainWindow().mainWindow != kNoWindow) {
    while (PumpWindowMessages() == 0 && !MainWindow().quit) {
    }
  }
  WriteAppLog("ソフトをエラー終了します");
  platform::process::exitProcess(-1);
}
