// Playing the game on the headless host: a host that calls the test at every
// presented frame and delivers events once the manual clock has passed a
// given time, the game started as its entry starts it over the generated
// pictures and sounds, the sounds it starts, and pixel checks against the
// pictures it draws.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/menu_screen.h"
#include "platform/testing/headless_host.h"
#include "support/engine_fixture.h"

namespace gametest {

using Frame = platform::HeadlessHost::Frame;

class ScriptedHost : public platform::HeadlessHost {
 public:
  using FrameHook = std::function<void(const Frame&)>;
  void setFrameHook(FrameHook hook) { hook_ = std::move(hook); }
  // Instead, frames as the screen hands them over, unconverted and not
  // kept (for tests that read a few pixels of many frames).
  using RawFrameHook = std::function<void(const platform::FrameView&)>;
  void setRawFrameHook(RawFrameHook hook) { rawHook_ = std::move(hook); }
  // Delivers the event at the first poll after the manual clock has moved
  // `delayMs` on from now.
  void queueAfter(uint32_t delayMs, const platform::HostEvent& event);

  void presentFrame(const platform::FrameView& frame) override;
  void pollEvents(std::vector<platform::HostEvent>& out) override;

 private:
  FrameHook hook_;
  RawFrameHook rawHook_;
  std::vector<std::pair<uint32_t, platform::HostEvent>> timed_;
};

platform::HostEvent MouseMove(int x, int y);
platform::HostEvent MouseButton(bool down, int x, int y);
platform::HostEvent Key(bool down, int usage);
constexpr int kEscapeUsage = 41;

// A picture as the screen shows it: 0x00RRGGBB pixels.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// One pixel of an unconverted frame as 0x00RRGGBB.
uint32_t PixelAt(const platform::FrameView& frame, int x, int y);
// Mismatching pixels between the frame at (x, y) and the picture (drawn
// opaque, or with black as the colour key over `under` when it is given).
int PictureMismatches(const Frame& frame, int x, int y, const Picture& picture, const Picture* under = nullptr);
// Rows [top, top + height) of a frame.
std::vector<uint32_t> FrameRows(const Frame& frame, int top, int height);
// Pixels of the colour in rows [top, top + height).
int CountColour(const Frame& frame, int top, int height, uint32_t colour);

// The engine started as the game's entry starts it, in a "bin" directory
// beside the generated pictures and sounds, on a 32-bit desktop so that
// pictures reach the screen unchanged; with graphs drawn by the Direct3D
// renderer (parameter true) or by the DirectDraw renderer.
class GamePlayTest : public testsupport::EngineTest, public ::testing::WithParamInterface<bool> {
 public:
  // "Direct3D" or "DirectDraw", for the names of the instantiated tests.
  static std::string BackEndName(const ::testing::TestParamInfo<bool>& info);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the engine with the entry's settings; false when it failed.
  bool StartGameEngine();
  void StopGameEngine();

  ScriptedHost& scripted() { return *scripted_; }
  // A generated picture by its path under the data directory ("pic/waku.bmp").
  const Picture& Pic(const std::string& path);
  const Picture& Number(int n) { return Pic("number/" + std::to_string(n) + ".bmp"); }

  struct StartedSound {
    int handle;
    int playing;  // what CheckSoundPlaying answered right after the start
  };
  // Every sound the game started, in order.
  static std::vector<StartedSound>& Sounds();

 private:
  ScriptedHost* scripted_ = nullptr;
  bool engineStarted_ = false;
  std::map<std::string, Picture> pictures_;
};

}  // namespace gametest
