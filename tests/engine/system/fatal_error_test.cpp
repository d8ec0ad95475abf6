#include "engine/system/fatal_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/base/app_log.h"
#include "platform/testing/clock_testing.h"
#include "support/engine_fixture.h"

namespace {

class FatalErrorTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    EnableLog();
    std::strcpy(AppLog().logDirectory, dir().path().c_str());
    platform::clock::setAutoAdvanceNs(0);
    ResetAppLogFile();
  }
};

TEST_F(FatalErrorTest, FatalErrorExitLogsAndEndsWithMinusOne) {
  // The child must write into this test's directory, so it forks in place.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(FatalErrorExit("致命的"), ::testing::ExitedWithCode(255), "");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string log = LogText();
  EXPECT_EQ(log.rfind("0:致命的\n", 0), 0u) << log;
  EXPECT_NE(log.find("0:ソフトをエラー終了します"), std::string::npos) << log;
}

TEST_F(FatalErrorTest, TheMessageIsSaidOnStandardErrorInUtf8WhateverTheLogSetting) {
  // Each death test is a fresh run of this program, where no line was said
  // before.
  const std::string line = std::string("fatal error: ") + reinterpret_cast<const char*>(u8"致命的") + "\n";
  // With the log on, its texts go to the debugger's output (standard error
  // here) as well.
  EnableAppLog(1);
  EXPECT_EXIT(FatalErrorExit("致命的"), ::testing::ExitedWithCode(255), line);
  EnableAppLog(0);
  EXPECT_EXIT(FatalErrorExit("致命的"), ::testing::ExitedWithCode(255), "^" + line + "$");
}

}  // namespace
