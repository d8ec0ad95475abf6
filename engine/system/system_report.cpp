// The system report: what the machine is, logged once at start-up, and the
// refusal to run without the graphics interface level 7.
//
// The operating system's version has no Windows code here, so the Windows
// version code keeps the value it had; the log shows the running system's
// kernel build number, name, release and machine in the build line.
#include "engine/system/system_report.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/base/app_log.h"
#include "engine/base/clock.h"
#include "engine/system/main_window_state.h"
#include "platform/clock.h"
#include "platform/com.h"
#include "platform/process.h"
#include "platform/system.h"

namespace {

using platform::system::ProbeStep;

// The engine's version, 1.00a: major, then two minor digits, then a letter
// written as a hexadecimal digit.
constexpr int kVersionMajor = 1;
constexpr int kVersionMinorHigh = 0;
constexpr int kVersionMinorLow = 0;
constexpr int kVersionLetter = 10;

constexpr int kRequiredDirectXVersion = 0x70000;
constexpr uint32_t kTscMeasureMs = 500;
constexpr int64_t kTicksPer500msPerMHz = 500000;

// Each step reached raises the version to its value; the first step that
// fails ends the probe.
struct ProbeRung {
  ProbeStep step;
  int version;
};

constexpr ProbeRung kProbeLadder[] = {
    {ProbeStep::DrawObject, 0x10000},        {ProbeStep::DrawInterface2, 0x20000},
    {ProbeStep::InputLibrary, 0x30000},      {ProbeStep::PrimarySurface3, 0x50000},
    {ProbeStep::SurfaceInterface4, 0x60000}, {ProbeStep::MusicObject, 0x60100},
    {ProbeStep::DrawInterface7, 0x70000},    {ProbeStep::Device8Library, 0x80000},
    {ProbeStep::NetHelperLibrary, 0x80100},
};

bool ProbeRungReached(ProbeStep step) {
  if (step != ProbeStep::MusicObject) return platform::system::probe(step);
  // The music object is asked for between a start and a stop of the
  // component library; the stop follows also when the object is refused.
  if (platform::com::initialize() != 0) return false;
  const bool reached = platform::system::probe(step);
  platform::com::uninitialize();
  return reached;
}

int ProbeDirectXVersion() {
  int version = 0;
  for (const ProbeRung& rung : kProbeLadder) {
    if (!ProbeRungReached(rung.step)) break;
    version = rung.version;
  }
  return version;
}

void LogOperatingSystem() {
  WriteAppLog("ＯＳ  Windows");
  const platform::system::OsInfo os = platform::system::osInfo();
  std::string service = os.sysname;
  for (const std::string* part : {&os.release, &os.machine}) {
    if (part->empty()) continue;
    if (!service.empty()) service += ' ';
    service += *part;
  }
  WriteAppLogFormat(" ( Build %d %s )", os.buildNumber, service.c_str());
}

void LogDirectXVersion(int version) {
  const int major = (version >> 16) & 0xFF;
  const int minor = (version >> 8) & 0xFF;
  const int letter = version & 0xFF;
  char letterText[2] = {};
  if (letter >= 'a' && letter <= 'z') letterText[0] = static_cast<char>(letter);
  char line[64];
  std::snprintf(line, sizeof line, "ＤｉｒｅｃｔＸ　Ver%d.%d%s以上\n", major, minor, letterText);
  WriteAppLog(line);
}

// The counter's ticks over 500 ms of the millisecond clock.
int64_t MeasureTscTicksPer500ms() {
  const uint64_t before = platform::system::readTimeStampCounter();
  const uint32_t start = ReadMillisecondClock(0);
  while (ReadMillisecondClock(0) - start < kTscMeasureMs) platform::clock::sleepMs(1);
  const uint64_t after = platform::system::readTimeStampCounter();
  // A counter that went backwards (another core's) gives no rate.
  if (after < before || after - before > static_cast<uint64_t>(INT64_MAX)) return 0;
  return static_cast<int64_t>(after - before);
}

void LogFourCharacters(const char* text) {
  char piece[5] = {text[0], text[1], text[2], text[3], '\0'};
  WriteAppLog(piece);
}

void ReportProcessor(MainWindowState& s) {
  const platform::system::ProcessorInfo cpu = platform::system::processorInfo();
  ClockSource& clocks = Clocks();
  clocks.tscFlag = cpu.hasCpuid && cpu.timeStampCounter ? 1 : 0;
  clocks.tscTicksPer500ms = 0;
  // The MMX code paths stay off on this platform whatever the processor has.
  s.mmxFlag = 0;

  if (clocks.tscFlag) {
    clocks.tscTicksPer500ms = MeasureTscTicksPer500ms();
    WriteAppLogFormat("ＣＰＵ動作速度：%dMHz", static_cast<int>(clocks.tscTicksPer500ms / kTicksPer500msPerMHz));
  }

  if (!cpu.hasCpuid) {
    WriteAppLog("ＣＰＵＩＤ命令は使えません\n");
    return;
  }
  WriteAppLog(cpu.mmx ? "ＭＭＸ命令を使用します\n" : "ＭＭＸは使えません\n");
  WriteAppLog("ＣＰＵベンダ：");
  for (int i = 0; i < 12; i += 4) LogFourCharacters(cpu.vendor + i);
  WriteAppLog("\n");
  if (cpu.hasName) {
    WriteAppLog("ＣＰＵ名：");
    WriteAppLog(cpu.name);
    WriteAppLog("\n");
  }
}

[[noreturn]] void RefuseToStart(int version) {
  platform::process::messageBox("エラー", version == 0
                                              ? "DirectX がインストールされていないのでここで終了します"
                                              : "DirectX バージョン 7 以前なのでソフトを起動することが出来ません");
  platform::process::exitProcess(-1);
}

}  // namespace

int ReportSystemInfo() {
  MainWindowState& s = MainWindow();
  WriteAppLog("システムの情報を出力します\n");
  AppLogIndentIn();

  WriteAppLogFormat("Ｖｏｒｌｉｘライブラリ Ver%d.%d%d%x", kVersionMajor, kVersionMinorHigh, kVersionMinorLow,
                    kVersionLetter);
  LogOperatingSystem();

  s.settings.directXVersion = ProbeDirectXVersion();
  LogDirectXVersion(s.settings.directXVersion);

  ReportProcessor(s);

  AppLogIndentOut();
  if (s.settings.directXVersion < kRequiredDirectXVersion) RefuseToStart(s.settings.directXVersion);
  return 0;
}
