/*
 * Pins down what the application log writes: a millisecond stamp and tabs at the start of a line,
 * text that may arrive in pieces, and the line feed that ends it. The tests call the write and
 * indent functions and then compare the whole log text or fields of the shared AppLog() state. The
 * fixture prepares that state before each test, so expected stamps are exact numbers.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/base/app_log.h"
#include "platform/testing/clock_testing.h"
#include "platform/testing/debug_testing.h"
#include "platform/testing/fault_testing.h"
#include "support/engine_fixture.h"

namespace {

class AppLogTest : public testsupport::EngineTest {
 protected:
  // ResetAppLogFile comes last, so the log directory and the stopped clock are in place when it
  // runs. Without auto-advance, time moves only through advanceMs, which is why most expected
  // stamps are 0.
  void SetUp() override {
    EngineTest::SetUp();
    EnableLog();
    std::strcpy(AppLog().logDirectory, dir().path().c_str());
    platform::clock::setAutoAdvanceNs(0);
    ResetAppLogFile();
  }
};

TEST_F(AppLogTest, LineAssembledFromPiecesIsStampedAndIndentedOnce) {
  platform::clock::advanceMs(42);
  AppLogIndentIn();
  AppLogIndentIn();
  WriteAppLog("ＣＯＭの初期化... ");
  platform::clock::advanceMs(5);
  WriteAppLog("成功しました\n");
  WriteAppLog("次");
  // The first line keeps 42, the time of its first piece, although its second piece came at 47.
  // The text after the line feed opens a new line and gets its own stamp and tabs.
  EXPECT_EQ(LogText(), "42:\t\tＣＯＭの初期化... 成功しました\n47:\t\t次");
}

TEST_F(AppLogTest, FormatAddsLineFeedAndCutsLongOutput) {
  EXPECT_EQ(WriteAppLogFormat("値:%d", 7), -1);
  std::string longText(3000, 'x');
  WriteAppLogFormat("%s", longText.c_str());
  std::string log = LogText();
  EXPECT_EQ(log.substr(0, 7), "0:値:7\n");
  std::string second = log.substr(log.find('\n') + 1);
  // Of the 3000 characters 1022 remain, and the line feed is still added after them.
  EXPECT_EQ(second, "0:" + std::string(1022, 'x') + "\n");
}

TEST_F(AppLogTest, FormatThatEndsItsLineGetsNoSecondLineFeed) {
  WriteAppLogFormat("行:%s \n", "x");
  // An empty result still ends a line, leaving a bare stamp.
  WriteAppLogFormat("%s", "");
  WriteAppLogFormat("次");
  EXPECT_EQ(LogText(), "0:行:x \n0:\n0:次\n");
}

TEST_F(AppLogTest, EmptyTextWritesNothingAndKeepsTheLineOpen) {
  WriteAppLog("a");
  WriteAppLog("");
  WriteAppLog("b\n");
  WriteAppLog("");
  EXPECT_EQ(LogText(), "0:ab\n");
  EXPECT_EQ(AppLog().logLineOpen, 0);
}

TEST_F(AppLogTest, DebugOutputGetsTabsAndTextButNoStamp) {
  platform::debug::setCapture(true);
  AppLogIndentIn();
  WriteAppLog("行\n");
  EXPECT_EQ(std::string(platform::debug::captured()), "\t行\n");
  platform::debug::setCapture(false);
}

TEST_F(AppLogTest, AFailedWriteLosesOnlyItsOwnPieceAndKeepsTheLineState) {
  WriteAppLog("a\n");
  platform::fault::inject("file.append", platform::fault::Mode::Once);
  WriteAppLog("lost");
  WriteAppLog("b\n");
  // The lost piece had no line feed, yet "b" is stamped, so the failed write did not mark the line
  // as open.
  EXPECT_EQ(LogText(), "0:a\n0:b\n");
  platform::fault::inject("file.empty", platform::fault::Mode::Once);
  // Cleared by hand so that the field shows whether the failing reset set it.
  AppLog().logOpened = 0;
  ResetAppLogFile();
  EXPECT_EQ(AppLog().logOpened, 0);
  platform::fault::clearAll();
}

TEST_F(AppLogTest, LogOffWritesNothingAndIndentStaysAtZero) {
  EnableAppLog(0);
  // The fixture has already run with the log on, so both fields are put back to zero here.
  AppLog().logOpened = 0;
  AppLog().logIndent = 0;
  AppLogIndentIn();
  EXPECT_EQ(AppLog().logIndent, 0);
  WriteAppLog("x\n");
  EXPECT_EQ(LogText(), "");
}

TEST_F(AppLogTest, IndentOutStopsAtZero) {
  AppLogIndentIn();
  AppLogIndentOut();
  AppLogIndentOut();
  EXPECT_EQ(AppLog().logIndent, 0);
}

TEST_F(AppLogTest, WriteRestoresTheCurrentDirectory) {
  testsupport::TempDir other;
  // Moves away from the log directory, so a write that changed directory without returning would
  // show.
  ASSERT_EQ(chdir(other.path().c_str()), 0);
  WriteAppLog("x\n");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), other.path());
  EXPECT_EQ(LogText(), "0:x\n");
}

}  // namespace
