#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/system/engine_startup.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "engine/system/window_proc.h"
#include "platform/process.h"
#include "platform/testing/fault_testing.h"
#include "platform/text.h"
#include "platform/window.h"
#include "support/engine_fixture.h"

void MakeSoftwareGameSettings();

namespace {

using testsupport::LogLinesWithoutStamps;

class EngineStartupTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetScreenMode(600, 450, 16, -1);
    ChangeWindowMode(1);
  }

  std::string CurrentDir() {
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
  }

  // Index of the first log line that starts with `text`, or -1.
  static int LineIndex(const std::vector<std::string>& lines, const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST_F(EngineStartupTest, StartsAndShutsDownInOrder) {
  EnableLog();
  ASSERT_EQ(EngineStartup(), 0);
  EXPECT_EQ(MainWindow().started, 1);
  EXPECT_TRUE(platform::isWindow(QueryMainWindowHandle()));
  EXPECT_TRUE(host().windowOpen());
  EXPECT_TRUE(host().visible());
  ASSERT_EQ(EngineShutdown(), 0);
  EXPECT_EQ(MainWindow().started, 0);
  EXPECT_EQ(MainWindow().quit, 1);
  EXPECT_FALSE(host().windowOpen());
  EXPECT_EQ(CurrentDir(), dir().path());

  std::vector<std::string> lines = LogLinesWithoutStamps(LogText());
  const char* expectedOrder[] = {
      "システムの情報を出力します",
      "ＣＯＭの初期化... 成功しました",
      "ソフトの２重起動検査... ２重起動はされていませんでした",
      "メモリ総量:",
      "ウインドウクラスを登録します... 登録に成功しました",
      "ウインドウモード起動用のウインドウを作成します",
      "ＩＭＥを無効にしました",
      "タイマーの精度を検査します",
      "精度結果 更新回数",
      "パフォーマンスカウンターを使用します",
      "ウインドウを閉じようとしています",
      "ウインドウが破棄されようとしています",
      "ソフトを終了する準備が整いました",
      "ＣＯＭを終了... 完了",
  };
  int previous = -1;
  for (const char* text : expectedOrder) {
    int at = LineIndex(lines, text);
    EXPECT_GT(at, previous) << text;
    previous = std::max(previous, at);
  }
}

// A failure at each start-up step gives -1 after a full shutdown, and nothing
// hangs.
TEST_F(EngineStartupTest, FailureAtEachStepReturnsMinusOne) {
  const char* faults[] = {"com.initialize", "window.create", "dinput.create", "ddraw.create"};
  for (const char* fault : faults) {
    SCOPED_TRACE(fault);
    MainWindow() = MainWindowState{};
    SetScreenMode(600, 450, 16, -1);
    ChangeWindowMode(1);
    if (std::strcmp(fault, "window.create") == 0) {
      host().setRefuseWindow(true);
    } else if (std::strcmp(fault, "com.initialize") == 0) {
      // The system report's probe starts COM once before start-up does.
      platform::fault::inject(fault, platform::fault::Mode::AfterN, 1);
    } else {
      platform::fault::inject(fault, platform::fault::Mode::Always);
    }
    EXPECT_EQ(EngineStartup(), -1);
    EXPECT_EQ(MainWindow().started, 0);
    EXPECT_EQ(MainWindow().comStarted, 0);
    EXPECT_FALSE(host().windowOpen());
    EXPECT_EQ(CurrentDir(), dir().path());
    platform::fault::clearAll();
    host().setRefuseWindow(false);
  }
}

// Each refusal says which step refused, in one line on stderr, with the log
// off; a window that the host refused and gave its own reason for (as the
// real host does) adds nothing to that reason.
TEST_F(EngineStartupTest, ARefusalSaysWhichStepRefusedInOneLine) {
  struct Case {
    const char* fault;
    const char* said;
  };
  const Case cases[] = {
      {"com.initialize", "^cannot start the engine: the component library did not start\n$"},
      {"window.create", "^cannot start the engine: the main window could not be made\n$"},
      {"dinput.create", "^cannot start the engine: the keyboard and joypads could not be opened\n$"},
      {"ddraw.create", "^cannot start the engine: the display could not be opened\n$"},
      {"window told", "^no display here\n$"},
  };
  // Each case runs in a fresh run of this program (the death tests' own
  // style), so that its line is the first said there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    auto refused = [&] {
      EnableAppLog(0);
      if (std::strcmp(c.fault, "window told") == 0) {
        platform::process::tellWhyItEnds("no display here");
        host().setRefuseWindow(true);
      } else if (std::strcmp(c.fault, "window.create") == 0) {
        host().setRefuseWindow(true);
      } else if (std::strcmp(c.fault, "com.initialize") == 0) {
        platform::fault::inject(c.fault, platform::fault::Mode::AfterN, 1);
      } else {
        platform::fault::inject(c.fault, platform::fault::Mode::Always);
      }
      platform::process::exitProcess(EngineStartup() == -1 ? 3 : 0);
    };
    EXPECT_EXIT(refused(), ::testing::ExitedWithCode(3), c.said);
  }
}

TEST_F(EngineStartupTest, SkipGraphicsStartRunsWithoutDirectDraw) {
  MainWindow().settings.skipGraphicsStart = 1;
  platform::fault::inject("ddraw.create", platform::fault::Mode::Always);
  EXPECT_EQ(EngineStartup(), 0);
  EXPECT_EQ(EngineShutdown(), 0);
}

TEST_F(EngineStartupTest, TitleSurvivesTheClearingAndDefaultsToClassName) {
  SetMainWindowTitle("Kelvaro? ver0.000");
  ASSERT_EQ(EngineStartup(), 0);
  EXPECT_EQ(host().title(), "Kelvaro? ver0.000");
  SetMainWindowTitle("別の題");
  EXPECT_EQ(host().title(), reinterpret_cast<const char*>(u8"別の題"));  // the host speaks UTF-8
  EngineShutdown();

  MainWindow() = MainWindowState{};
  ASSERT_EQ(EngineStartup(), 0);
  EXPECT_EQ(host().title(), "Vorlix");
  EngineShutdown();
}

TEST_F(EngineStartupTest, AGameChoosesTheSoftwareBackEndThroughThePublicHeader) {
  MakeSoftwareGameSettings();
  ASSERT_EQ(EngineStartup(), 0);
  EXPECT_EQ(UsesTextureGraphs(), 0);
  int width = 0, height = 0;
  GetScreenSize(&width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(host().title(), "software game");
  EngineShutdown();
}

TEST_F(EngineStartupTest, SecondCopyEndsWithExitCodeZeroAndSaysWhereTheLockIs) {
  ASSERT_TRUE(platform::registerWindowClass("Vorlix", MainWindowProc));
  platform::WindowCreateParams p;
  p.className = "Vorlix";
  p.width = 10;
  p.height = 10;
  ASSERT_NE(platform::createWindow(p), platform::kNoWindow);
  // The death test runs in a fresh copy with a test directory of its own.
  const std::string lock = "/[^ ]+/Vorlix-" + std::to_string(getuid()) + "\\.lock";
  EXPECT_EXIT(EngineStartup(), ::testing::ExitedWithCode(0),
              "^another copy of this program is already running \\(its lock: " + lock + "\\); this copy ends\n$");
}

TEST_F(EngineStartupTest, SecondCopyAllowedContinuesAndSaysSo) {
  EnableLog();
  MainWindow().settings.allowSecondInstance = 1;
  // Another running copy holds the instance lock of the window class.
  std::string lockPath = dir().file("Vorlix-" + std::to_string(getuid()) + ".lock");
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(EngineStartup(), 0);
  EXPECT_NE(LogText().find("２重起動されていますが続行します"), std::string::npos);
  EngineShutdown();
  close(fd);
}

uint64_t MonotonicUs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

// Two copies of this test process that start the engine at one moment, the
// second `gapUs` microseconds after the first, as two copies started
// together are apart by what the machine makes of it.  A copy that runs says
// so on `ran` and stays until `stay` closes; every copy's standard error
// goes to a file of its own.
class CopiesStartedTogether {
 public:
  CopiesStartedTogether(int gapUs, const std::string& errorsStem) {
    int ran[2], stay[2];
    if (pipe(ran) != 0 || pipe(stay) != 0) return;
    // Far enough ahead for both to be made; each waits for its moment
    // awake, so that the two start as far apart as asked.
    const uint64_t start = MonotonicUs() + 20000;
    for (int i = 0; i < 2; ++i) {
      errors_.push_back(errorsStem + std::to_string(i));
      pid_t pid = fork();
      if (pid == 0) RunCopy(start + static_cast<uint64_t>(i * gapUs), ran, stay, errors_.back());
      if (pid > 0) copies_.push_back({pid, false, 0});
    }
    close(ran[1]);
    close(stay[0]);
    ran_ = ran[0];
    stay_ = stay[1];
  }

  ~CopiesStartedTogether() {
    for (Copy& c : copies_) {
      if (!c.ended) kill(c.pid, SIGKILL);
      if (!c.ended) waitpid(c.pid, nullptr, 0);
    }
    if (ran_ >= 0) close(ran_);
    if (stay_ >= 0) close(stay_);
  }

  // Waits (at most 10 s) until every copy runs or has ended, then lets the
  // running ones end.  Answers how many ran.
  int Settle() {
    int running = 0;
    // 2,000 looks 5 ms apart.
    for (int look = 0; look < 2000 && running + Ended() < static_cast<int>(copies_.size()); ++look) {
      pollfd p{ran_, POLLIN, 0};
      char said[8];
      if (poll(&p, 1, 5) > 0) running += static_cast<int>(std::max<ssize_t>(read(ran_, said, sizeof said), 0));
      for (Copy& c : copies_) {
        if (!c.ended && waitpid(c.pid, &c.status, WNOHANG) == c.pid) c.ended = true;
      }
    }
    close(stay_);
    stay_ = -1;
    for (Copy& c : copies_) {
      for (int i = 0; i < 10000 && !c.ended; ++i) {
        if (waitpid(c.pid, &c.status, WNOHANG) == c.pid) c.ended = true;
        if (!c.ended) usleep(1000);
      }
    }
    return running;
  }

  // How many copies ended with status 0 having said exactly `text` on
  // standard error.
  int EndedSaying(const std::string& text) const {
    int n = 0;
    for (size_t i = 0; i < copies_.size(); ++i) {
      const Copy& c = copies_[i];
      if (c.ended && WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0 &&
          testsupport::ReadFileBytes(errors_[i]) == text)
        ++n;
    }
    return n;
  }

 private:
  struct Copy {
    pid_t pid;
    bool ended;
    int status;
  };

  [[noreturn]] static void RunCopy(uint64_t startUs, int ran[2], int stay[2], const std::string& errors) {
    close(ran[0]);
    close(stay[1]);
    int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(4);
    while (MonotonicUs() < startUs) {
    }
    if (EngineStartup() != 0) _exit(2);
    if (write(ran[1], "r", 1) != 1) _exit(5);
    char c;
    while (read(stay[0], &c, 1) > 0) {
    }
    _exit(3);
  }

  int Ended() const {
    return static_cast<int>(std::count_if(copies_.begin(), copies_.end(), [](const Copy& c) { return c.ended; }));
  }

  std::vector<Copy> copies_;
  std::vector<std::string> errors_;
  int ran_ = -1;
  int stay_ = -1;
};

TEST_F(EngineStartupTest, OfTwoCopiesStartedTogetherExactlyOneRuns) {
  const std::string refusal =
      "another copy of this program is already running (its lock: " + platform::instanceLockPath("Vorlix") +
      "); this copy ends\n";
  // The race is run by the steps up to the window; the screen is left out.
  MainWindow().settings.skipGraphicsStart = 1;
  // The text conversion every start uses first is loaded here once, so that
  // the copies do not spend their first moments loading it, each as long as
  // the machine lets it, but run alike from their start.
  platform::text::utf8PathToSjis("/");
  for (int round = 0; round < 20; ++round) {
    const int gapUs = 50 + round * 25;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(gapUs) + " us apart");
    CopiesStartedTogether copies(gapUs, dir().file("errors"));
    EXPECT_EQ(copies.Settle(), 1);
    EXPECT_EQ(copies.EndedSaying(refusal), 1);
  }
}

TEST_F(EngineStartupTest, InstanceLockIsPrivateToTheUser) {
  ASSERT_EQ(EngineStartup(), 0);
  struct stat st {};
  ASSERT_EQ(stat(dir().file("Vorlix-" + std::to_string(getuid()) + ".lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EngineShutdown();
}

TEST_F(EngineStartupTest, WindowIsCentredAndFittedToTheScreenSize) {
  host().setDesktop(platform::DesktopInfo{1024, 768, 32, 60});
  ASSERT_EQ(EngineStartup(), 0);
  Rect client;
  GetClientScreenRect(&client);
  EXPECT_EQ(client.width(), 600);
  EXPECT_EQ(client.height(), 450);
  // Centred, then widened by 3 pixels on the left and top.
  EXPECT_EQ(client.left, (1024 - 600) / 2 - 3);
  EXPECT_EQ(client.top, (768 - 450) / 2 - 3);
  EXPECT_EQ(host().clientRect(), client);
  int w = 0, h = 0, bits = 0;
  GetDesktopMetrics(&w, &h, &bits);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  EXPECT_EQ(bits, 32);
  EngineShutdown();
}

TEST_F(EngineStartupTest, WindowOnASmallDesktopKeepsItsClientAreaOnScreen) {
  host().setDesktop(platform::DesktopInfo{600, 450, 16, 60});
  ASSERT_EQ(EngineStartup(), 0);
  Rect client;
  GetClientScreenRect(&client);
  EXPECT_GE(client.left, 0);
  EXPECT_GE(client.top, 0);
  EXPECT_EQ(client.width(), 600);
  EngineShutdown();
}

TEST_F(EngineStartupTest, FullScreenStartHidesTheCursor) {
  ChangeWindowMode(0);
  ASSERT_EQ(EngineStartup(), 0);
  EXPECT_EQ(MainWindow().cursorShown, 0);
  EXPECT_FALSE(platform::cursorVisible());
  Rect window;
  platform::getWindowRect(QueryMainWindowHandle(), window);
  EXPECT_EQ(window, (Rect{0, 0, 600, 450}));
  EngineShutdown();
}

TEST_F(EngineStartupTest, ShutdownAfterFailedStartupLeavesStartDirectoryCurrent) {
  platform::fault::inject("dinput.create", platform::fault::Mode::Always);
  ASSERT_EQ(EngineStartup(), -1);
  testsupport::TempDir elsewhere;
  ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
  EXPECT_EQ(EngineShutdown(), 0);
  EXPECT_EQ(CurrentDir(), dir().path());
}

TEST_F(EngineStartupTest, ComStartsOnceAndStopsOnce) {
  EXPECT_EQ(StopComLibrary(), -1);
  EXPECT_EQ(StartComLibrary(), 0);
  EXPECT_EQ(StartComLibrary(), -1);
  EXPECT_EQ(StopComLibrary(), 0);
  EXPECT_EQ(StopComLibrary(), -1);
}

}  // namespace
