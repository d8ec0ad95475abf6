// The engine the benchmarks share, on the headless host.
#include "bench_engine.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/base/app_log.h"
#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/draw_screen_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/system/engine_startup.h"
#include "engine/system/window_mode.h"
#include "platform/testing/headless_host.h"
#include "platform/testing/window_testing.h"
#include "platform/window.h"

namespace {

struct Running {
  int width = 0;
  int height = 0;
  int bits = 0;
  bool use3DGraphs = false;
  int start = 0;  // 0: not running
};

Running g_running;
int g_starts = 0;

}  // namespace

const std::string& BenchFolder() {
  // One folder per run, so that runs side by side never meet in one folder
  // (nor in its lock against a second copy of the program).
  static const std::string folder = [] {
    std::string d = (std::filesystem::temp_directory_path() / ("vorlix-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(d);
    return d;
  }();
  // Registered once the name is made, so that it is run before the name goes.
  static const bool removedAtExit = std::atexit([] {
                                      std::error_code ignored;
                                      std::filesystem::remove_all(folder, ignored);
                                    }) == 0;
  (void)removedAtExit;
  return folder;
}

int UseBenchEngine(int width, int height, int bits, bool use3DGraphs) {
  Running& r = g_running;
  if (r.start != 0 && r.width == width && r.height == height && r.bits == bits && r.use3DGraphs == use3DGraphs) {
    return r.start;
  }
  if (r.start != 0) EngineShutdown();
  r = Running{};
  if (chdir(BenchFolder().c_str()) != 0) return 0;
  auto host = std::make_unique<platform::HeadlessHost>();
  // A desktop that holds the window of any screen asked for.
  const bool large = width > 1024 || height > 768;
  platform::DesktopInfo desktop{large ? 4096 : 1024, large ? 3072 : 768, bits, 60};
  host->setDesktop(desktop);
  platform::setHost(std::move(host));
  platform::resetWindows();
  platform::setInstanceLockDirectory(BenchFolder());
  EnableAppLog(0);
  SetScreenMode(width, height, bits, 0);
  ChangeWindowMode(1);
  SetUse3DGraphs(use3DGraphs ? 1 : 0);
  if (EngineStartup() != 0) return 0;
  SetDrawTarget(kBackScreen);
  r = Running{width, height, bits, use3DGraphs, ++g_starts};
  return r.start;
}
