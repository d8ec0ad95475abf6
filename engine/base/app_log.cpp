// The application log: every write opens "AppLog.txt" in the log directory,
// appends and closes it again, so the log survives a crash up to its last
// line.  A line is stamped with the milliseconds since the last reset and
// indented once, at its first piece.
#include "engine/base/app_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/file_access.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/process.h"

namespace {
constexpr const char* kLogFileName = "AppLog.txt";
constexpr int kFormatBufferSize = 1024;
AppLogState g_appLog{};
}  // namespace

AppLogState& AppLog() { return g_appLog; }

void ClearAppLogRunState() {
  g_appLog.logOpened = 0;
  g_appLog.logIndent = 0;
  g_appLog.logLineOpen = 0;
}

int EnableAppLog(int flag) {
  g_appLog.logOff = flag == 0 ? 1 : 0;
  return 0;
}

int ResetAppLogFile() {
  AppLogState& s = g_appLog;
  if (s.logOff) return 0;
  s.logOpened = platform::file::empty(kLogFileName) ? 1 : 0;
  s.logIndent = 0;
  s.logLineOpen = 0;
  s.logStartTime = platform::clock::milliseconds();
  return 0;
}

int WriteAppLog(const char* text) {
  AppLogState& s = g_appLog;
  if (s.logOff || s.logDirectory[0] == '\0') return -1;
  // An empty text adds nothing, not even the stamp of a new line.
  if (text == nullptr || text[0] == '\0') return -1;

  char previousDir[kPathMax] = {};
  FileAccessGetDir(previousDir);
  FileAccessSetDir(s.logDirectory);

  // The stamp and indent of a new line go out in the same write as the text.
  std::string line;
  if (!s.logLineOpen) {
    if (!s.logNoStamp) {
      uint32_t elapsed = platform::clock::milliseconds() - s.logStartTime;
      line += std::to_string(static_cast<int>(elapsed));
      line += ':';
    }
    line.append(static_cast<size_t>(s.logIndent), '\t');
  }
  const size_t indentStart = line.size() - (s.logLineOpen ? 0 : static_cast<size_t>(s.logIndent));
  line += text;
  if (platform::file::append(kLogFileName, line.data(), line.size())) {
    s.logOpened = 1;
    platform::debug::output(line.c_str() + indentStart);
    s.logLineOpen = text[std::strlen(text) - 1] != '\n' ? 1 : 0;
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
  // A format that ends its line itself gets no second line feed, which
  // would leave a blank line in the log.
  if (len == 0 || buffer[len - 1] != '\n') {
    buffer[len] = '\n';
    ++len;
  }
  buffer[len] = '\0';
  return WriteAppLog(buffer);
}

int AppLogIndentIn() {
  AppLogState& s = g_appLog;
  if (s.logOpened) ++s.logIndent;
  return 0;
}

int AppLogIndentOut() {
  AppLogState& s = g_appLog;
  if (s.logOpened && s.logIndent > 0) --s.logIndent;
  return 0;
}
