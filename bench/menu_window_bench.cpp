// The game's menu in a real window under a private virtual X server: the
// engine showing the menu (engine_menu) beside a program that draws the same
// menu with SDL2 alone (sdl_menu), each for a few seconds, taking turns.
// The engine keeps its sound device open from start-up, so the SDL2 program
// it is measured against keeps one open too; the SDL2 program without a
// sound device runs beside them as a row of its own.  Each program reports
// the CPU time its presented frames took; the time given to the benchmark is
// the CPU per frame (the best of the turns), set as the benchmark's manual
// time.  Without Xvfb the rows are skipped.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_engine.h"
#include "bench_table.h"

extern char** environ;

namespace {

constexpr int kRounds = 5;
constexpr double kSecondsPerRun = 4.0;

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// The folder of this program, where the two menu programs are built.
std::string ProgramFolder() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
}

// Starts `argv` with `env` added to the environment; its standard output
// goes into `outFd` (or nowhere when -1), its errors nowhere.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd, int keepFd = -1) {
  std::vector<std::string> environment = env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string key = entry.substr(0, entry.find('=') + 1);
    bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& s) { return s.starts_with(key); });
    if (!replaced) environment.push_back(entry);
  }
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Reads what `fd` gives until it ends or `timeoutMs` passes.
std::string ReadUntilEnd(int fd, int timeoutMs, bool firstLineOnly) {
  std::string text;
  const int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    const int64_t left = deadline - NowMs();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (firstLineOnly && text.find('\n') != std::string::npos) break;
  }
  return text;
}

void StopProcess(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(20000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// A private X server on a display number it picks itself.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& xvfb) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = Spawn({xvfb, "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, -1, fds[1]);
    close(fds[1]);
    std::string number = ReadUntilEnd(fds[0], 10000, true);
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (pid_ > 0 && !number.empty()) display_ = ":" + number;
  }
  ~VirtualDisplay() { StopProcess(pid_); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Runs a menu program and answers its CPU microseconds per presented frame.
std::optional<double> RunMenuProgram(const std::string& program, const std::string& display,
                                     const std::vector<std::string>& options = {}) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  // A runtime folder of its own: the instance lock of the engine that this
  // process's other rows started lies in the bench folder, and a menu
  // program finding it there would take itself for a second copy and stop.
  const std::string folder = BenchFolder() + "/menu-window";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  std::vector<std::string> argv{program, std::to_string(kSecondsPerRun)};
  argv.insert(argv.end(), options.begin(), options.end());
  pid_t pid = Spawn(argv, {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + folder, "SDL_AUDIODRIVER=dummy"}, fds[1]);
  close(fds[1]);
  std::string out = pid > 0 ? ReadUntilEnd(fds[0], static_cast<int>(kSecondsPerRun * 1000) + 20000, false) : "";
  close(fds[0]);
  StopProcess(pid);
  long frames = 0;
  double cpu = 0;
  if (std::sscanf(out.c_str(), "frames %ld cpu_us %lf", &frames, &cpu) != 2 || frames <= 0) return std::nullopt;
  return cpu / static_cast<double>(frames);
}

struct MenuWindowResult {
  std::string error;
  double engine = 0;      // CPU microseconds per frame
  double sdl = 0;         // its sound device open, as the engine's is
  double sdlNoSound = 0;  // no sound device
};

const MenuWindowResult& MeasureMenuWindow() {
  static const MenuWindowResult result = [] {
    MenuWindowResult r;
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) {
      r.error = "Xvfb is missing (Debian package xvfb): the real-window rows are skipped";
      return r;
    }
    const std::string folder = ProgramFolder();
    VirtualDisplay display(xvfb);
    if (display.name().empty()) {
      r.error = "Xvfb did not start";
      return r;
    }
    double engine = std::numeric_limits<double>::max(), sdl = engine, sdlNoSound = engine;
    for (int round = 0; round < kRounds; ++round) {
      std::optional<double> e = RunMenuProgram(folder + "/engine_menu", display.name());
      std::optional<double> s = RunMenuProgram(folder + "/sdl_menu", display.name());
      std::optional<double> n = RunMenuProgram(folder + "/sdl_menu", display.name(), {"--no-sound"});
      if (!e || !s || !n) {
        r.error = !e ? "engine_menu reported no frames" : "sdl_menu reported no frames";
        return r;
      }
      engine = std::min(engine, *e);
      sdl = std::min(sdl, *s);
      sdlNoSound = std::min(sdlNoSound, *n);
    }
    r.engine = engine;
    r.sdl = sdl;
    r.sdlNoSound = sdlNoSound;
    return r;
  }();
  return result;
}

enum class MenuProgram { Engine, Sdl, SdlNoSound };

void MenuWindowBench(benchmark::State& state, MenuProgram program) {
  const MenuWindowResult& r = MeasureMenuWindow();
  if (!r.error.empty()) {
    state.SkipWithError(r.error.c_str());
    return;
  }
  const double us = program == MenuProgram::Engine ? r.engine : program == MenuProgram::Sdl ? r.sdl : r.sdlNoSound;
  for (auto _ : state) state.SetIterationTime(us * 1e-6);
}

const bool kRegistered = [] {
  auto add = [](const char* name, MenuProgram program) {
    benchmark::RegisterBenchmark(name, MenuWindowBench, program)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMicrosecond);
  };
  add("menu_window_cpu_per_frame/engine/16/600x450", MenuProgram::Engine);
  add("menu_window_cpu_per_frame/sdl2/600x450", MenuProgram::Sdl);
  add("menu_window_cpu_per_frame/sdl2_no_sound/600x450", MenuProgram::SdlNoSound);
  // The manual time is the programs' CPU per frame, compared as real time.
  AddBenchGoal({"menu in a real window (Xvfb), CPU per frame vs SDL2 alone with a sound device open",
                "menu_window_cpu_per_frame/engine/16/600x450", 0, "menu_window_cpu_per_frame/sdl2/600x450", 1.0, true});
  return true;
}();

}  // namespace
