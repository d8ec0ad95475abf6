/*
 * Lets a test play the game from inside its own frames: the host passes each presented frame to a
 * hook, the hook queues events, and delayed ones wait for the manual clock. SetUp installs the
 * host, the working folder and the sound observer before StartGameEngine brings the engine up, and
 * TearDown removes the hooks before the engine stops. The pixel helpers compare frames with
 * pictures read through the engine's own loader.
 */
#include "engine/graphics/screen.h"
#include "game/game_testing.h"
#include "play_support.h"

#include <unistd.h>

#include <filesystem>

#include "engine/graphics/draw_screen_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_image.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/picture_load.h"
#include "engine/input/keyboard_joypad.h"
#include "engine/sound/sound.h"
#include "engine/base/app_log.h"
#include "engine/system/engine_startup.h"
#include "engine/system/window_mode.h"
#include "game/game_frame.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/testing/input_testing.h"
#include "support/picture_files.h"

namespace gametest {

void ScriptedHost::queueAfter(uint32_t delayMs, const platform::HostEvent& event) {
  if (delayMs == 0) return queueEvent(event);  // keeps its place among the events queued now
  timed_.emplace_back(platform::clock::milliseconds() + delayMs, event);
}

void ScriptedHost::presentFrame(const platform::FrameView& frame) {
  if (rawHook_) return rawHook_(frame);
  // The base keeps the frame first, so that lastFrame() is already the new one when the hook runs.
  HeadlessHost::presentFrame(frame);
  if (hook_) hook_(lastFrame());
}

void ScriptedHost::pollEvents(std::vector<platform::HostEvent>& out) {
  if (!timed_.empty()) {
    const uint32_t now = platform::clock::milliseconds();
    for (auto it = timed_.begin(); it != timed_.end();) {
      // The signed difference holds when the 32-bit clock wraps: with now 0xFFFFFFF0 and a due
      // time of 5 it is -21, not yet due, where now >= due would fire at once. Delays must stay
      // below 2^31 ms.
      if (static_cast<int32_t>(now - it->first) >= 0) {
        // Due events leave in the order they were added, not by due time, and before the base
        // poll, so that this same poll delivers them.
        queueEvent(it->second);
        it = timed_.erase(it);
      } else {
        ++it;
      }
    }
  }
  HeadlessHost::pollEvents(out);
}

platform::HostEvent MouseMove(int x, int y) {
  platform::HostEvent e;
  e.type = platform::HostEvent::Type::MouseMove;
  e.x = x;
  e.y = y;
  return e;
}

platform::HostEvent MouseButton(bool down, int x, int y) {
  platform::HostEvent e;
  e.type = down ? platform::HostEvent::Type::MouseButtonDown : platform::HostEvent::Type::MouseButtonUp;
  e.button = 0;
  e.x = x;
  e.y = y;
  return e;
}

platform::HostEvent Key(bool down, int usage) {
  platform::HostEvent e;
  e.type = down ? platform::HostEvent::Type::KeyDown : platform::HostEvent::Type::KeyUp;
  e.scancode = usage;
  return e;
}

uint32_t PixelAt(const platform::FrameView& frame, int x, int y) {
  // A view of one pixel makes frameToRgb write a single value, which is all `rgb` has room for.
  // The caller keeps x and y inside the frame.
  platform::FrameView one = frame;
  one.width = 1;
  one.height = 1;
  // With 16 bits and a pitch of 1200, pixel (3, 2) starts at byte 2 x 1200 + 3 x 2 = 2406.
  one.pixels =
      frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch + static_cast<ptrdiff_t>(x) * (frame.bitsPerPixel / 8);
  uint32_t rgb = 0;
  platform::frameToRgb(one, &rgb);
  return rgb;
}

int PictureMismatches(const Frame& frame, int x, int y, const Picture& picture, const Picture* under) {
  int mismatches = 0;
  for (int j = 0; j < picture.height; ++j) {
    for (int i = 0; i < picture.width; ++i) {
      const int fx = x + i, fy = y + j;
      // Pixels off the frame are skipped, so a picture wholly outside gives 0 mismatches.
      if (fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height) continue;
      uint32_t expected = picture.at(i, j);
      // `under` is read at the picture's own coordinates, so it must be at least as large as the
      // picture.
      if (under != nullptr && expected == 0) expected = under->at(i, j);
      if (frame.at(fx, fy) != expected) ++mismatches;
    }
  }
  return mismatches;
}

std::vector<uint32_t> FrameRows(const Frame& frame, int top, int height) {
  // The rows are not clamped and must lie inside the frame. At a width of 600, top 100 and height
  // 16 copy pixels 60000 up to 69600.
  const auto begin = frame.pixels.begin() + static_cast<std::ptrdiff_t>(top) * frame.width;
  return std::vector<uint32_t>(begin, begin + static_cast<std::ptrdiff_t>(height) * frame.width);
}

int CountColour(const Frame& frame, int top, int height, uint32_t colour) {
  int count = 0;
  for (uint32_t p : FrameRows(frame, top, height)) count += p == colour ? 1 : 0;
  return count;
}

std::vector<GamePlayTest::StartedSound>& GamePlayTest::Sounds() {
  // Static because the sound observer captures nothing and could not reach a fixture's member;
  // SetUp empties it, as it outlives each test.
  static std::vector<StartedSound> sounds;
  return sounds;
}

void GamePlayTest::SetUp() {
  EngineTest::SetUp();
  platform::input::resetForTests();
  DirectInput() = DirectInputState{};
  auto host = std::make_unique<ScriptedHost>();
  // Taken before the move below, which hands the ownership over and leaves `host` empty.
  scripted_ = host.get();
  scripted_->setDesktop(platform::DesktopInfo{1024, 768, 32, 60});
  platform::setHost(std::move(host));

  // The game reads "..\pic\..." and the rest from beside its working folder.
  namespace fs = std::filesystem;
  const fs::path root = dir().path();
  fs::create_directory(root / "bin");
  for (const char* name : {"pic", "number", "sound"})
    fs::create_directory_symlink(fs::path(GAME_DATA_DIR) / name, root / name);
  ASSERT_EQ(chdir((root / "bin").c_str()), 0);

  Sounds().clear();
  // Whether it plays is asked at the start, for a short sound may have ended by the time a test
  // looks.
  SetGameSoundObserver([](int handle) { Sounds().push_back({handle, CheckSoundPlaying(handle)}); });
  SetUse3DGraphs(GetParam() ? 1 : 0);
}

void GamePlayTest::TearDown() {
  // The hooks may refer to locals of a finished test, so they go before the shutdown, which could
  // still present a frame.
  scripted_->setFrameHook(nullptr);
  scripted_->setRawFrameHook(nullptr);
  StopGameEngine();
  SetGameSoundObserver(nullptr);
  platform::input::resetForTests();
  EngineTest::TearDown();
}

bool GamePlayTest::StartGameEngine() {
  SetMainWindowTitle("Kelvaro? ver0.000");
  EnableAppLog(0);
  SetScreenMode(600, 450, 16, -1);
  ChangeWindowMode(1);
  if (EngineStartup() == -1) return false;
  // Set only after a successful start, so that StopGameEngine never shuts down an engine that
  // failed to come up.
  engineStarted_ = true;
  EXPECT_EQ(GraphicsManager().direct3DUsable, GetParam() ? 1 : 0);
  SetDrawTarget(kBackScreen);
  return true;
}

std::string GamePlayTest::BackEndName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Direct3D" : "DirectDraw";
}

void GamePlayTest::StopGameEngine() {
  // The flag makes a second call do nothing, as it does for tests that run WinMain and never set
  // it.
  if (engineStarted_) EngineShutdown();
  engineStarted_ = false;
}

const Picture& GamePlayTest::Pic(const std::string& path) {
  auto found = pictures_.find(path);
  if (found != pictures_.end()) return found->second;
  // References into a std::map survive later insertions, so one call can use two pictures at once.
  // A failed read leaves its empty entry here: later calls return that 0 x 0 picture without
  // reporting again.
  Picture& picture = pictures_[path];
  GraphImage image{};
  const std::string full = std::string(GAME_DATA_DIR) + "/" + path;
  if (ReadGraphImage(full.c_str(), nullptr, 0, 0, &image, 0) != 0) {
    ADD_FAILURE() << "cannot read " << full;
    return picture;
  }
  picture.width = image.width;
  picture.height = image.height;
  // The top byte is dropped to match the 0x00RRGGBB pixels of a frame.
  for (uint32_t p : testsupport::PicturePixels(image)) picture.pixels.push_back(p & 0xFFFFFF);
  FreeGraphImagePixels(&image);
  return picture;
}

}  // namespace gametest
