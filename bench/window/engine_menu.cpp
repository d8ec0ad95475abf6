// The game's menu on the real host: the game's screen settings (a 600 x 450
// window at 16 bits), the background and the two buttons as graphs of the
// menu's picture sizes, and every frame the game's own steps: the loop test,
// the frame's opening, the three draws, the button test and the
// presentation, paced by the engine.
//
// Usage: engine_menu SECONDS
// It prints "frames N cpu_us T": the frames presented after the first second
// and the CPU time (user and system, all threads) they took.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "game/game_frame.h"

namespace {

double CpuMicroseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  if (!(seconds > 1.0 && seconds < 3600.0)) seconds = 3.0;
  SetMainWindowTitle("engine menu");
  EnableAppLog(0);
  SetScreenMode(600, 450, 16, -1);
  ChangeWindowMode(1);
  if (EngineStartup() == -1) return 1;
  SetDrawTarget(kBackScreen);
  const int background = CreateGraphHandle(600, 450, 1, 0);
  const int ordering = CreateGraphHandle(200, 50, 1, 0);
  const int memory = CreateGraphHandle(200, 50, 1, 0);
  if (background == -1 || ordering == -1 || memory == -1) {
    EngineShutdown();
    return 1;
  }

  const int start = ReadMillisecondClock(0);
  const int warmMs = 1000;
  const int endMs = static_cast<int>(seconds * 1000.0);
  long frames = 0;
  double cpuStart = 0;
  bool measuring = false;
  int mouseX = 0, mouseY = 0;
  while (ContinueGameLoop()) {
    BeginGameFrame(&mouseX, &mouseY);
    DrawGraph(0, 0, background, 0);
    DrawGraph(100, 100, ordering, 0);
    DrawGraph(100, 300, memory, 0);
    (void)LeftButtonHeld();
    PresentScreen();
    if (measuring) ++frames;
    const int elapsed = ReadMillisecondClock(0) - start;
    if (!measuring && elapsed >= warmMs) {
      measuring = true;
      cpuStart = CpuMicroseconds();
    }
    if (elapsed >= endMs) break;
  }
  std::printf("frames %ld cpu_us %.0f\n", frames, CpuMicroseconds() - cpuStart);
  std::fflush(stdout);
  EngineShutdown();
  return 0;
}
