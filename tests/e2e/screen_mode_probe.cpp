// Starts the engine on the real host in a 320 x 240 window at 32 bits (or,
// with the first argument "fullscreen", full screen) and then changes the
// screen as its further arguments say, one step each time a file named "go"
// appears in the folder it runs in (it removes the file):
//   full      ChangeWindowMode(0)
//   window    ChangeWindowMode(1)
//   WxHxB     SetScreenMode(W, H, B, -1)
//   toggle    lets the user switch modes (Alt+Enter, maximising) from then on
//   frame     nothing: says that the frame loop still runs
// After each step it prints "<step> -> <result>" and, with it, "graphs kept"
// or "graphs deleted": whether the graphs it draws the corner marks with
// outlived the step.  Every frame it prints the screen when it differs from
// the last one printed, "window|full WxHxB", and the engine's client
// rectangle on the desktop likewise, "client X,Y WxH".  Every frame clears
// the back screen, draws an 8 x 8 mark in each corner of the screen (red top
// left, green top right, blue bottom left, white bottom right; graphs made
// again whenever a mode change deleted them), a line of text in the step's
// colour at (10, 10), and presents the frame.  It prints "shown" after the
// first frame and ends when the window is closed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "platform/process.h"

namespace {

constexpr int kMark = 8;

bool TakeGoFile() { return std::remove("go") == 0; }

std::string ScreenNow() {
  int width = 0, height = 0;
  GetScreenSize(&width, &height);
  return std::string(IsWindowedMode() ? "window " : "full ") + std::to_string(width) + "x" + std::to_string(height) +
         "x" + std::to_string(GetScreenBitDepth());
}

std::string ClientNow() {
  Rect client;
  GetClientScreenRect(&client);
  return "client " + std::to_string(client.left) + "," + std::to_string(client.top) + " " +
         std::to_string(client.width()) + "x" + std::to_string(client.height());
}

int RunStep(const char* step) {
  if (std::strcmp(step, "full") == 0) return ChangeWindowMode(0);
  if (std::strcmp(step, "window") == 0) return ChangeWindowMode(1);
  if (std::strcmp(step, "toggle") == 0) {
    MainWindow().settings.allowUserToggle = 1;
    return 0;
  }
  if (std::strcmp(step, "frame") == 0) return 0;
  int width = 0, height = 0, bits = 0;
  if (std::sscanf(step, "%dx%dx%d", &width, &height, &bits) == 3) return SetScreenMode(width, height, bits, -1);
  return -100;
}

void Say(const std::string& lines) {
  std::printf("%s\n", lines.c_str());
  std::fflush(stdout);
}

// The corner marks, each a graph filled with its colour; a mode change
// deletes every graph, and sets `deleted` when it does.
struct CornerMarks {
  int graphs[4] = {-1, -1, -1, -1};
  int deleted = 1;

  void MakeIfDeleted() {
    if (!deleted) return;
    static const int kColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    deleted = 0;
    for (int i = 0; i < 4; ++i) {
      graphs[i] = CreateGraphHandle(kMark, kMark, 0, 0);
      FillGraphSolid(graphs[i], kColours[i][0], kColours[i][1], kColours[i][2], 255);
      SetGraphDeleteNotify(graphs[i], &deleted);
    }
  }

  void Draw() const {
    int width = 0, height = 0;
    GetScreenSize(&width, &height);
    DrawGraph(0, 0, graphs[0], 0);
    DrawGraph(width - kMark, 0, graphs[1], 0);
    DrawGraph(0, height - kMark, graphs[2], 0);
    DrawGraph(width - kMark, height - kMark, graphs[3], 0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int next = 1;
  const bool fullScreen = argc > 1 && std::strcmp(argv[1], "fullscreen") == 0;
  if (fullScreen) ++next;
  std::remove("go");
  SetMainWindowTitle("screen mode probe");
  SetScreenMode(320, 240, 32, -1);
  ChangeWindowMode(fullScreen ? 0 : 1);
  if (EngineStartup() == -1) platform::process::exitProcess(1);
  static const int kColours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}};
  CornerMarks marks;
  std::string said;
  std::string clientSaid;
  bool announced = false;
  int done = 0;
  while (PumpWindowMessages() == 0) {
    marks.MakeIfDeleted();
    SetDrawTarget(kBackScreen);
    ClearDrawTarget();
    marks.Draw();
    const int* c = kColours[done % 5];
    DrawStringDefault(10, 10, "screen mode probe", MakeScreenColor(c[0], c[1], c[2]), 0);
    PresentScreen();
    if (const std::string now = ScreenNow(); now != said) {
      said = now;
      Say(now);
    }
    if (const std::string now = ClientNow(); now != clientSaid) {
      clientSaid = now;
      Say(now);
    }
    if (!announced) {
      Say("shown");
      announced = true;
    }
    if (next < argc && TakeGoFile()) {
      const char* step = argv[next++];
      const int result = RunStep(step);
      ++done;
      // One write: the line after the answer is there once the answer is.
      Say(std::string(step) + " -> " + std::to_string(result) + "\n" +
          (marks.deleted ? "graphs deleted" : "graphs kept"));
    }
  }
  EngineShutdown();
  platform::process::exitProcess(0);
}
