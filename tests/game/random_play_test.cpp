// Ten thousand random clicks, moves and key presses over every screen of the
// game: the game ends each session cleanly, and its graphs and sounds do not
// pile up however often the tests start.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/font/font_record.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/sound/sound_state.h"
#include "platform/testing/clock_testing.h"
#include "platform/input.h"
#include "platform/testing/input_testing.h"
#include "play_support.h"

namespace gametest {
namespace {

constexpr int kEventCount = 10000;
// The menu's 7 pictures and 4 sounds, and one load of the board's 31
// pictures and 4 sounds.
constexpr int kMaxGraphs = 7 + 31;
constexpr int kMaxSounds = 4 + 4;

// Graphs beside the game's own: the fonts' texture glyph caches.
int FontCacheGraphs() {
  int n = 0;
  for (const FontRecord* f : GraphicsManager().fonts.slots) n += f != nullptr && f->cacheGraph != -1 ? 1 : 0;
  return n;
}

class RandomPlayTest : public GamePlayTest {
 protected:
  // A place worth clicking: the board's next cell while a test runs,
  // otherwise a button of the menu or of a choice screen.
  void GuidedMove() {
    const TestBoard* board = menu_ != nullptr ? menu_->board.get() : nullptr;
    if (!onMenu_ && board != nullptr && random_() % 4 != 0) {
      const int found = std::clamp(board->foundCount, 0, kMaxCells - 1);
      const int p = board->positions[found];
      if (p != kEmptyCell) return Queue(MouseMove(CellPixelX(p) + 25, CellPixelY(p) + 25));
    }
    static const int kTargets[][2] = {{200, 125}, {200, 325}, {150, 125}, {150, 225}, {150, 325}, {200, 225}};
    const auto& t = kTargets[random_() % std::size(kTargets)];
    Queue(MouseMove(t[0], t[1]));
  }

  void RandomEvent() {
    const int roll = static_cast<int>(random_() % 1000);
    if (roll < 350) {
      Queue(MouseMove(static_cast<int>(random_() % 660) - 30, static_cast<int>(random_() % 510) - 30));
    } else if (roll < 550) {
      GuidedMove();
    } else if (roll < 850) {
      const bool down = random_() % 2 == 0;
      platform::HostEvent e = MouseButton(down, lastX_, lastY_);
      e.button = random_() % 6 == 0 ? 1 : 0;
      Queue(e);
    } else if (roll < 999) {
      static const int kKeys[] = {4, 22, 29, 40, 44, 79, 80, 81, 82, 225};  // letters, Enter, Space, arrows, Shift
      const int key = kKeys[random_() % std::size(kKeys)];
      Queue(Key(true, key));
      scripted().queueAfter(static_cast<uint32_t>(random_() % 300) + 1, Key(false, key));
    } else {
      // Let go at once (a test ends, the menu goes on) or held until the
      // menu sees it too (the session ends).
      Queue(Key(true, kEscapeUsage));
      scripted().queueAfter(random_() % 2 == 0 ? 30 : 5000, Key(false, kEscapeUsage));
    }
  }

  void Queue(const platform::HostEvent& e) {
    if (e.type == platform::HostEvent::Type::MouseMove) {
      lastX_ = e.x;
      lastY_ = e.y;
    }
    scripted().queueEvent(e);
    ++events_;
  }

  // Whether a frame shows the menu: a point of either ordering button.
  bool ShowsMenu(const platform::FrameView& frame) {
    const uint32_t pixel = PixelAt(frame, 150, 110);
    return pixel == Pic("pic/menu/hanbetu.bmp").at(50, 10) || pixel == Pic("pic/menu/hanbetuc.bmp").at(50, 10);
  }

  void OnFrame(const platform::FrameView& frame) {
    onMenu_ = ShowsMenu(frame);
    const TestBoard* board = menu_ != nullptr ? menu_->board.get() : nullptr;
    if (board != nullptr && PixelAt(frame, 5, 5) == 0) {
      if (board->seconds == 60 && board->trial == kTrialCount) ++orderingResults_;
      if (board->seconds != 60 && (board->misses >= 4 || board->cellCount <= 0)) ++gameOvers_;
    }
    maxGraphs_ = std::max(maxGraphs_, GraphicsManager().graphs.count - FontCacheGraphs());
    maxSounds_ = std::max(maxSounds_, SoundState().table.count);
    const int n = 1 + static_cast<int>(random_() % 6);
    for (int i = 0; i < n && events_ < kEventCount; ++i) RandomEvent();
    if (events_ >= kEventCount) scripted().queueEvent(Key(true, kEscapeUsage));
    // Mostly a frame's time; sometimes long enough for a count-down step or
    // the showing time to pass.
    const int roll = static_cast<int>(random_() % 10);
    platform::clock::advanceMs(roll < 7 ? 16 : roll < 9 ? 200 + random_() % 1000 : 3000);
  }

  std::mt19937 random_{20240601};
  MenuScreen* menu_ = nullptr;
  int events_ = 0;
  bool onMenu_ = false;
  int lastX_ = 0;
  int lastY_ = 0;
  int maxGraphs_ = 0;
  int maxSounds_ = 0;
  int orderingResults_ = 0;
  int gameOvers_ = 0;
};

TEST_P(RandomPlayTest, RandomInputOverEveryScreenEndsCleanlyWithoutPilingUpGraphs) {
  platform::clock::setAutoAdvanceNs(1000000);  // waits of a second pass in a thousand reads
  scripted().setRawFrameHook([this](const platform::FrameView& frame) { OnFrame(frame); });
  int sessions = 0;
  while (events_ < kEventCount) {
    // Each session is a run of the game's entry: a held Escape ends it.
    platform::input::resetForTests();
    ASSERT_TRUE(StartGameEngine());
    MenuScreen menu;
    menu_ = &menu;
    menu.RunMenu();
    menu_ = nullptr;
    StopGameEngine();
    EXPECT_EQ(GraphicsManager().graphs.count, 0);
    ++sessions;
  }
  scripted().setRawFrameHook(nullptr);
  EXPECT_LE(maxGraphs_, kMaxGraphs);
  EXPECT_LE(maxSounds_, kMaxSounds);
  // Every screen was reached: the tests were started and both ended on
  // their result screens; several sessions ended through Escape.
  EXPECT_GT(orderingResults_, 0);
  EXPECT_GT(gameOvers_, 0);
  EXPECT_GT(sessions, 1);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, RandomPlayTest, ::testing::Bool(), GamePlayTest::BackEndName);

}  // namespace
}  // namespace gametest
