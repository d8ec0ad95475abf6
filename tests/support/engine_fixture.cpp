/*
 * Gives engine tests a private directory, a headless host, a manual clock and freshly reset global
 * state, with small helpers for files and log text. SetUp makes the directory first, because the
 * working directory and the instance lock both point into it. TearDown resets the shared state,
 * then leaves the directory before deleting it.
 */
#include "support/engine_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/app_log.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/system/main_window_state.h"
#include "platform/testing/clock_testing.h"
#include "platform/testing/fault_testing.h"
#include "platform/testing/window_testing.h"

namespace testsupport {

TempDir::TempDir() {
  // mkdtemp overwrites the six X characters in place, so it needs a writable string. On failure
  // the path stays empty.
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorlix-test-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  path_ = made != nullptr ? std::string(made) : std::string();
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> LogLinesWithoutStamps(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    // True when everything before the first colon is digits: "12:start" becomes "start", while
    // "file:x" and ":x" stay whole.
    bool stamped = colon != std::string::npos && colon > 0 && line.find_first_not_of("0123456789") == colon;
    lines.push_back(stamped ? line.substr(colon + 1) : line);
  }
  return lines;
}

void EngineTest::SetUp() {
  dir_ = std::make_unique<TempDir>();
  char cwd[4096];
  // Read before the chdir below, so that TearDown can return there.
  previousDir_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
  ASSERT_EQ(chdir(dir_->path().c_str()), 0);

  auto h = std::make_unique<platform::HeadlessHost>();
  host_ = h.get();
  platform::setHost(std::move(h));
  platform::resetWindows();
  platform::setInstanceLockDirectory(dir_->path());
  platform::fault::clearAll();
  platform::fault::setTracing(false);
  platform::fault::clearTrace();
  platform::clock::useManualClock(true);
  // Starts at one second, not at zero.
  platform::clock::setManualNs(1000000000ull);
  platform::clock::setAutoAdvanceNs(100000ull);  // every clock read moves 0.1 ms
  MainWindow() = MainWindowState{};
  EnableAppLog(0);
  SetUse3DGraphs(1);  // the program's setting; a test may switch it off
}

void EngineTest::TearDown() {
  platform::resetWindows();
  platform::fault::clearAll();
  platform::clock::useManualClock(false);
  MainWindow() = MainWindowState{};
  if (chdir(previousDir_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previousDir_;
  dir_.reset();
}

void EngineTest::EnableLog() { EnableAppLog(1); }

std::string EngineTest::LogText() const { return ReadFileBytes(dir_->file("AppLog.txt")); }

}  // namespace testsupport
