// A fixture that runs the engine on the headless host with a manual clock,
// in a temporary directory of its own, and leaves no global state behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/headless_host.h"

namespace testsupport {

// A temporary directory removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Splits the log into lines and strips the "%d:" stamp from each.
std::vector<std::string> LogLinesWithoutStamps(const std::string& log);

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  platform::HeadlessHost& host() { return *host_; }
  const TempDir& dir() const { return *dir_; }
  // Turns the log on in the test's directory (before start-up).
  void EnableLog();
  std::string LogText() const;

 private:
  platform::HeadlessHost* host_ = nullptr;
  std::unique_ptr<TempDir> dir_;
  std::string previousDir_;
};

}  // namespace testsupport
