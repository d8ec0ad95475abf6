/*
 * Runs the start-up system report and compares the log it writes, line by line, with what the
 * platform layer says of the same machine. Faults injected by name make a processor or DirectX
 * probe fail, so the outcomes do not depend on the hardware. When the report refuses to go on it
 * ends the process, so those cases run as death tests: the child shows its message box on standard
 * error and writes its log where the parent can read it.
 */
#include "engine/base/clock.h"
#include "engine/system/system_report.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/app_log.h"
#include "engine/system/main_window_state.h"
#include "platform/testing/clock_testing.h"
#include "platform/com.h"
#include "platform/testing/fault_testing.h"
#include "platform/testing/headless_host.h"
#include "platform/system.h"
#include "platform/text.h"
#include "support/engine_fixture.h"

namespace {

using platform::system::ProbeStep;

// Shows the message box on standard error, where a death test can see it.
class MessageBoxToStderrHost : public platform::HeadlessHost {
 public:
  // The brackets delimit caption and text, so the death test can match both as one string.
  void messageBox(const std::string& caption, const std::string& text) override {
    std::fprintf(stderr, "message box [%s] [%s]\n", caption.c_str(), text.c_str());
  }
};

// Runs death tests in a forked copy of this process, so the child writes its
// log into this test's directory where the parent reads it afterwards.
class ForkedDeathTests {
 public:
  // The style is a global flag, so the old value is kept and put back by the destructor, even when
  // a failed ASSERT leaves the test early.
  ForkedDeathTests() : saved_(GTEST_FLAG_GET(death_test_style)) { GTEST_FLAG_SET(death_test_style, "fast"); }
  ~ForkedDeathTests() { GTEST_FLAG_SET(death_test_style, saved_); }

 private:
  std::string saved_;
};

class SystemReportTest : public testsupport::EngineTest {
 protected:
  // The log directory is set before ResetAppLogFile, so that the reset applies to the file in this
  // test's own directory.
  void SetUp() override {
    EngineTest::SetUp();
    EnableLog();
    std::strcpy(AppLog().logDirectory, dir().path().c_str());
    ResetAppLogFile();
  }

  std::vector<std::string> Lines() const { return testsupport::LogLinesWithoutStamps(LogText()); }

  // The lines the report writes for the processor.
  static std::vector<std::string> ProcessorLines(const platform::system::ProcessorInfo& cpu, int64_t ticks) {
    std::vector<std::string> lines;
    // The ticks cover half a second, so dividing by 500000 gives MHz: 1,500,000,000 ticks make
    // 3000MHz.
    if (cpu.timeStampCounter) lines.push_back("\tＣＰＵ動作速度：" + std::to_string(ticks / 500000) + "MHz");
    // This returns a new list, so a speed line already added above is left out when there is no
    // CPUID.
    if (!cpu.hasCpuid) return {"\tＣＰＵＩＤ命令は使えません"};
    lines.push_back(cpu.mmx ? "\tＭＭＸ命令を使用します" : "\tＭＭＸは使えません");
    lines.push_back(std::string("\tＣＰＵベンダ：") + cpu.vendor);
    if (cpu.hasName) lines.push_back(std::string("\tＣＰＵ名：") + cpu.name);
    return lines;
  }
};

TEST_F(SystemReportTest, ReportsThisMachineAndStarts) {
  platform::clock::useManualClock(false);        // the counter's rate is measured for real
  MainWindow().settings.windowsVersion = 0x106;  // kept: this system has no Windows code
  // The count is compared again after the report, which must leave as many COM starts outstanding
  // as it found.
  const int comStarts = platform::com::startCount();

  EXPECT_EQ(ReportSystemInfo(), 0);

  const MainWindowState& s = MainWindow();
  const platform::system::ProcessorInfo cpu = platform::system::processorInfo();
  EXPECT_EQ(s.settings.windowsVersion, 0x106);
  EXPECT_EQ(s.settings.directXVersion, 0x70000);
  EXPECT_EQ(s.mmxFlag, 0);
  EXPECT_EQ(Clocks().tscFlag, cpu.timeStampCounter ? 1 : 0);
  if (cpu.timeStampCounter) {
    EXPECT_GT(Clocks().tscTicksPer500ms / 500000, 0);
  }
  // The report indents the lines below its heading and has to bring the indent back to 0 for
  // whatever is logged next.
  EXPECT_EQ(AppLog().logIndent, 0);
  EXPECT_EQ(platform::com::startCount(), comStarts);

  const platform::system::OsInfo os = platform::system::osInfo();
  std::vector<std::string> expected = {
      "システムの情報を出力します",
      "\tＶｏｒｌｉｘライブラリ Ver1.00a",
      "\tＯＳ  Windows ( Build " + std::to_string(os.buildNumber) + " " + os.sysname + " " + os.release + " " +
          os.machine + " )",
      "\tＤｉｒｅｃｔＸ　Ver7.0以上",
  };
  for (const std::string& line : ProcessorLines(cpu, Clocks().tscTicksPer500ms)) expected.push_back(line);
  EXPECT_EQ(Lines(), expected);
}

TEST_F(SystemReportTest, WithoutCpuidOnlyThatIsSaidOfTheProcessor) {
  platform::fault::inject("system.cpuid", platform::fault::Mode::Always);
  // Both fields start out non-zero, so the zeros checked below show that the report cleared them.
  Clocks().tscFlag = 1;
  Clocks().tscTicksPer500ms = 123;

  EXPECT_EQ(ReportSystemInfo(), 0);

  EXPECT_EQ(Clocks().tscFlag, 0);
  EXPECT_EQ(Clocks().tscTicksPer500ms, 0);
  const std::vector<std::string> lines = Lines();
  // Heading, library, system and DirectX lines take indexes 0 to 3, which leaves a single line for
  // the processor.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "\tＤｉｒｅｃｔＸ　Ver7.0以上");
  EXPECT_EQ(lines[4], "\tＣＰＵＩＤ命令は使えません");
}

// Each case makes one probe fail and expects the version reached before it. A failing DrawObject
// gives 0.0 and the message that DirectX is not installed; the other cases give 1.0 to 6.1 and the
// message that it is too old.
TEST_F(SystemReportTest, BelowLevelSevenItRefusesWithAMessageBox) {
  const std::string noDirectX = "DirectX がインストールされていないのでここで終了します";
  const std::string tooOld = "DirectX バージョン 7 以前なのでソフトを起動することが出来ません";
  struct Case {
    const char* fault;
    const char* versionText;
    const std::string* message;
  };
  const Case cases[] = {
      {platform::system::probeFaultName(ProbeStep::DrawObject), "0.0", &noDirectX},
      {platform::system::probeFaultName(ProbeStep::DrawInterface2), "1.0", &tooOld},
      {platform::system::probeFaultName(ProbeStep::InputLibrary), "2.0", &tooOld},
      {platform::system::probeFaultName(ProbeStep::PrimarySurface3), "3.0", &tooOld},
      {platform::system::probeFaultName(ProbeStep::SurfaceInterface4), "5.0", &tooOld},
      {platform::system::probeFaultName(ProbeStep::MusicObject), "6.0", &tooOld},
      {"com.initialize", "6.0", &tooOld},
      {platform::system::probeFaultName(ProbeStep::DrawInterface7), "6.1", &tooOld},
  };
  ForkedDeathTests forked;
  platform::setHost(std::make_unique<MessageBoxToStderrHost>());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ResetAppLogFile();
    // Faults are injected with Mode::Always, so the previous case's fault has to be cleared or it
    // would still fail in this one.
    platform::fault::clearAll();
    platform::fault::inject(c.fault, platform::fault::Mode::Always);
    // The expected text is converted from Shift-JIS to UTF-8, the form in which the host prints
    // it.
    const std::string box = platform::text::sjisToUtf8("message box [エラー] [" + *c.message + "]");
    // An exit with -1 is seen by the parent as 255, since only the low eight bits of the status
    // are kept.
    EXPECT_EXIT(ReportSystemInfo(), testing::ExitedWithCode(255), testing::HasSubstr(box));

    // The forked child wrote this log; the reset at the top of the loop keeps the earlier cases'
    // lines out of it.
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], std::string("\tＤｉｒｅｃｔＸ　Ver") + c.versionText + "以上");
  }
}

}  // namespace
