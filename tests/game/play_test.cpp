// The game played through its screens on the headless host: the menu, the
// ordering test's four trials and result, and the memory test's choices,
// count-down, a cleared level, wrong clicks and the game-over screen; each
// screen checked on its pixels and the sounds it starts.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/screen_color.h"
#include "engine/base/random_mt.h"
#include "engine/engine.h"
#include "platform/testing/clock_testing.h"
#include "platform/testing/fault_testing.h"
#include "play_support.h"

namespace gametest {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kFrameLimit = 3000;

// A script of steps, each waiting for the frame it expects, checking it and
// acting on it.  The game runs it from inside its own frames.
class PlayTest : public GamePlayTest {
 protected:
  struct Step {
    std::string name;
    std::function<bool(const Frame&)> ready;
    std::function<void(const Frame&)> act;
  };

  void Add(std::string name, std::function<bool(const Frame&)> ready, std::function<void(const Frame&)> act) {
    steps_.push_back({std::move(name), std::move(ready), std::move(act)});
  }

  // Runs the menu with the script driving it; Escape ends the game when the
  // script is done or stuck.
  void Play() {
    ASSERT_TRUE(StartGameEngine());
    SeedRandomMT(2024);
    menu_ = std::make_unique<MenuScreen>();
    scripted().setFrameHook([this](const Frame& frame) { OnFrame(frame); });
    menu_->RunMenu();
    scripted().setFrameHook(nullptr);
    EXPECT_EQ(next_, steps_.size()) << "stuck before: " << (next_ < steps_.size() ? steps_[next_].name : "")
                                    << " (mouse " << menu_->mouseX << "," << menu_->mouseY << ")";
  }

  void OnFrame(const Frame& frame) {
    ++frames_;
    advanceMs_ = 16;
    if (next_ < steps_.size() && steps_[next_].ready(frame)) {
      SCOPED_TRACE(steps_[next_].name);
      steps_[next_].act(frame);
      ++next_;
    }
    if (frames_ > kFrameLimit || next_ == steps_.size()) scripted().queueEvent(Key(true, kEscapeUsage));
    platform::clock::advanceMs(advanceMs_);
  }

  TestBoard& board() { return *menu_->board; }

  // Event shorthands: now, or once the clock has moved on.
  void Move(int x, int y) { scripted().queueEvent(MouseMove(x, y)); }
  void Press(int x, int y) { scripted().queueEvent(MouseButton(true, x, y)); }
  void Release(int x, int y, uint32_t afterMs = 0) { scripted().queueAfter(afterMs, MouseButton(false, x, y)); }

  bool Shows(const Frame& f, int x, int y, const std::string& picture) {
    return PictureMismatches(f, x, y, Pic(picture)) == 0;
  }
  bool ShowsMenu(const Frame& f) {
    return Shows(f, 100, 100, "pic/menu/hanbetu.bmp") && Shows(f, 100, 300, "pic/menu/kioku.bmp");
  }
  // Whether cell i shows its number; cells under the trial times count as
  // shown, for the times are written over them.
  bool ShowsCell(const Frame& f, int i) {
    if (UnderTrialTimes(board().positions[i])) return true;
    return PictureMismatches(f, CellPixelX(board().positions[i]), CellPixelY(board().positions[i]),
                             Number(board().values[i])) == 0;
  }
  static bool UnderTrialTimes(int position) { return CellPixelX(position) >= 400 && CellPixelY(position) >= 350; }
  static int CellCentreX(int position) { return CellPixelX(position) + 25; }
  static int CellCentreY(int position) { return CellPixelY(position) + 25; }

  // Sounds started since the last call.
  std::vector<int> NewSounds() {
    std::vector<int> handles;
    for (size_t i = soundsSeen_; i < Sounds().size(); ++i) {
      handles.push_back(Sounds()[i].handle);
      EXPECT_EQ(Sounds()[i].playing, 1) << "sound " << Sounds()[i].handle << " did not start";
    }
    soundsSeen_ = Sounds().size();
    return handles;
  }

  // The memory test's count-down 3, 2, 1 with a tick each, then the shown
  // cells, then the answering phase with every cell hidden.  With
  // `clickEarly`, the button is held during the count-down and on the first
  // cell while it is shown, which counts for nothing.
  void AddCountDown(const std::string& round, bool clickEarly = false) {
    for (int number = 3; number >= 1; --number) {
      Add(
          round + ": count-down " + std::to_string(number),
          [this, number](const Frame& f) { return PictureMismatches(f, 250, 200, Number(number)) == 0; },
          [this, number, clickEarly](const Frame&) {
            EXPECT_EQ(NewSounds(), std::vector<int>{board().sounds[0]});
            if (clickEarly && number == 2) {
              Press(board().mouseX, board().mouseY);
              Release(board().mouseX, board().mouseY, 1500);  // after the count-down
            }
            advanceMs_ = 1001;
          });
    }
    Add(
        round + ": cells shown", [this](const Frame&) { return board().state == 2; },
        [this, clickEarly](const Frame& f) {
          for (int i = 0; i < board().cellCount; ++i) EXPECT_TRUE(ShowsCell(f, i)) << "cell " << i;
          EXPECT_EQ(NewSounds(), std::vector<int>{});
          if (clickEarly) {
            const int p = board().positions[0];
            Move(CellCentreX(p), CellCentreY(p));
            Press(CellCentreX(p), CellCentreY(p));
            Release(CellCentreX(p), CellCentreY(p), 100);
          } else {
            advanceMs_ = 1000 * board().seconds + 1;
          }
        });
    if (clickEarly) {
      Add(
          round + ": cells still shown", [this](const Frame&) { return board().state == 2; },
          [this](const Frame&) { advanceMs_ = 1000 * board().seconds + 1; });
    }
    Add(
        round + ": cells hidden", [this](const Frame&) { return board().state == 3; },
        [this](const Frame& f) {
          EXPECT_EQ(board().foundCount, 0);
          EXPECT_EQ(NewSounds(), std::vector<int>{});
          for (int i = 0; i < board().cellCount; ++i) {
            const int p = board().positions[i];
            EXPECT_NE(PictureMismatches(f, CellPixelX(p), CellPixelY(p), Number(board().values[i])), 0) << "cell " << i;
          }
        });
  }

  // Clicks cell `target` of the board in the answering phase.
  void ClickCell(int target) {
    const int p = board().positions[target];
    Move(CellCentreX(p), CellCentreY(p));
    Press(CellCentreX(p), CellCentreY(p));
    Release(CellCentreX(p), CellCentreY(p), 100);
  }

  // What a screen of the ordering test draws from: the board as it stood
  // when the frame was presented.
  struct BoardView {
    int positions[kMaxCells];
    int values[kMaxCells];
    int cellCount;
    int foundCount;
    int trialTimes[kTrialCount];
  };
  BoardView View() {
    BoardView v{};
    std::copy_n(board().positions, kMaxCells, v.positions);
    std::copy_n(board().values, kMaxCells, v.values);
    v.cellCount = board().cellCount;
    v.foundCount = board().foundCount;
    std::copy_n(board().trialTimes, kTrialCount, v.trialTimes);
    return v;
  }

  // The screen the numbers say the game should show: `draw` on a cleared
  // back screen, presented and read back.  Run after play, outside the
  // game's loops; the board's pictures are loaded then.
  Frame Render(const std::function<void()>& draw) {
    ClearDrawTarget();
    draw();
    PresentScreen();
    return scripted().lastFrame();
  }
  // The board's cells at 50 x column, 50 x row, each its value's number,
  // and frames over the found ones.
  void DrawCellsOf(const BoardView& v) {
    for (int i = 0; i < v.cellCount; ++i) {
      DrawGraph(50 * (v.positions[i] / 10), 50 * (v.positions[i] % 10), board().numberGraphs[v.values[i]], 0);
    }
    for (int i = 0; i < v.foundCount; ++i) {
      DrawGraph(50 * (v.positions[i] / 10), 50 * (v.positions[i] % 10), board().frameGraph, 1);
    }
  }
  // The four trial times, 25 pixels apart from (400, 350).
  static void DrawTrialTimesOf(const BoardView& v, int colour) {
    const char* const labels[] = {"1回目のタイム", "2回目のタイム", "3回目のタイム", "4回目のタイム"};
    for (int i = 0; i < kTrialCount; ++i)
      DrawLabeledNumber(400, 350 + 25 * i, labels[i], v.trialTimes[i], 10, colour, 0);
  }
  // Pixels that differ between two frames in columns [left, right) of rows
  // [top, bottom).
  static int Mismatches(const Frame& a, const Frame& b, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
    }
    return n;
  }
  static int Mismatches(const Frame& a, const Frame& b) { return Mismatches(a, b, 0, 0, a.width, a.height); }

  std::unique_ptr<MenuScreen> menu_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int frames_ = 0;
  uint64_t advanceMs_ = 16;
  size_t soundsSeen_ = 0;
};

TEST_P(PlayTest, MenuOrderingTestAndMemoryTestThroughToTheirResults) {
  // --- the menu ------------------------------------------------------------
  Add(
      "menu", [this](const Frame& f) { return ShowsMenu(f); },
      [this](const Frame& f) {
        // No figure beside the buttons.
        for (int y : {143, 343}) EXPECT_EQ(f.at(380, y), Pic("pic/background.bmp").at(380, y));
        EXPECT_TRUE(NewSounds().empty());
        Move(150, 125);
      });
  Add(
      "ordering button lit", [this](const Frame& f) { return Shows(f, 100, 100, "pic/menu/hanbetuc.bmp"); },
      [this](const Frame& f) {
        EXPECT_TRUE(Shows(f, 325, 100, "pic/menu/man1.bmp"));
        EXPECT_TRUE(Shows(f, 100, 300, "pic/menu/kioku.bmp"));
        EXPECT_EQ(NewSounds(), std::vector<int>{menu_->sounds[0]});
        Move(200, 325);
      });
  Add(
      "memory button lit", [this](const Frame& f) { return Shows(f, 100, 300, "pic/menu/kiokuc.bmp"); },
      [this](const Frame& f) {
        EXPECT_TRUE(Shows(f, 325, 300, "pic/menu/man2.bmp"));
        EXPECT_TRUE(Shows(f, 100, 100, "pic/menu/hanbetu.bmp"));
        EXPECT_EQ(NewSounds(), std::vector<int>{menu_->sounds[0]});
        Move(200, 150);  // on the edge: no button
      });
  Add(
      "no button lit", [this](const Frame& f) { return ShowsMenu(f); },
      [this](const Frame&) {
        EXPECT_TRUE(NewSounds().empty());
        Move(150, 125);
      });
  Add(
      "ordering button lit again", [this](const Frame& f) { return Shows(f, 100, 100, "pic/menu/hanbetuc.bmp"); },
      [this](const Frame&) {
        EXPECT_EQ(NewSounds(), std::vector<int>{menu_->sounds[0]});
        Press(150, 125);
      });

  // --- the ordering test -----------------------------------------------------
  // Trial 1: a wrong cell first (ignored), then each cell clicked.
  Add(
      "trial 1", [this](const Frame&) { return menu_->board && board().cellCount == 15 && board().trial == 0; },
      [this](const Frame& f) {
        for (int i = 0; i < 15; ++i) {
          EXPECT_EQ(board().values[i], i + 1);
          EXPECT_TRUE(ShowsCell(f, i)) << "cell " << i;
        }
        EXPECT_EQ(CountColour(f, 350, 100, kBlack) > 0, true);  // the trial times
        Release(150, 125);
        // A cell that holds no number.
        int empty = 1;
        while (std::count(board().positions, board().positions + 15, empty) != 0) ++empty;
        Move(CellCentreX(empty), CellCentreY(empty));
      });
  Add(
      "trial 1: wrong cell", [](const Frame&) { return true; },
      [this](const Frame&) { Press(board().cursorPixelX + 25, board().cursorPixelY + 25); });
  Add(
      "trial 1: wrong cell ignored", [](const Frame&) { return true; },
      [this](const Frame&) {
        EXPECT_EQ(board().foundCount, 0);
        EXPECT_TRUE(NewSounds().empty());
        Release(0, 0);
      });
  for (int i = 0; i < 15; ++i) {
    Add(
        "trial 1: to cell " + std::to_string(i),
        [this, i](const Frame&) { return board().trial == 0 && board().foundCount == i; },
        [this, i](const Frame& f) {
          if (i > 0) {
            EXPECT_EQ(NewSounds(), std::vector<int>{board().sounds[0]});
            const int p = board().positions[i - 1];
            if (!UnderTrialTimes(p)) {
              EXPECT_EQ(PictureMismatches(f, CellPixelX(p), CellPixelY(p), Pic("pic/waku.bmp"), &Number(i)), 0);
            }
          }
          const int p = board().positions[i];
          Release(CellCentreX(p), CellCentreY(p));
          Move(CellCentreX(p), CellCentreY(p));
        });
    Add(
        "trial 1: press cell " + std::to_string(i),
        [this, i](const Frame&) { return board().IsCursorCell(board().positions[i]); },
        [this, i](const Frame&) { Press(CellCentreX(board().positions[i]), CellCentreY(board().positions[i])); });
  }
  // Trials 2 to 4: the button held down while the mouse goes from cell to
  // cell, each trial a little longer than the one before.
  Frame trialScreen;
  BoardView trialBoard{};
  for (int trial = 1; trial < 4; ++trial) {
    Add(
        "trial " + std::to_string(trial + 1),
        [this, trial](const Frame& f) { return board().trial == trial && ShowsCell(f, 0); },
        [this, trial, &trialScreen, &trialBoard](const Frame& f) {
          // The last cell's tick, or every tick of a trial played with the button held.
          EXPECT_EQ(NewSounds(), std::vector<int>(trial == 1 ? 1 : 15, board().sounds[0]));
          EXPECT_GT(board().trialTimes[trial - 1], 0);
          EXPECT_EQ(board().trialTimes[trial], 0);
          if (trial == 2) {
            trialScreen = f;
            trialBoard = View();
          }
          Press(board().mouseX, board().mouseY);
          advanceMs_ = 100 * trial;
        });
    for (int i = 0; i < 15; ++i) {
      Add(
          "trial " + std::to_string(trial + 1) + ": cell " + std::to_string(i),
          [this, trial, i](const Frame&) { return board().trial == trial && board().foundCount == i; },
          [this](const Frame&) {
            const int p = board().positions[board().foundCount];
            Move(CellCentreX(p), CellCentreY(p));
          });
    }
  }
  Frame orderingResult;
  BoardView resultBoard{};
  Add(
      "ordering result", [this](const Frame& f) { return board().trial == 4 && f.at(5, 5) == kBlack; },
      [this, &orderingResult, &resultBoard](const Frame& f) {
        resultBoard = View();
        std::vector<int> ticksAndEnd(15, board().sounds[0]);
        ticksAndEnd.push_back(board().sounds[3]);
        EXPECT_EQ(NewSounds(), ticksAndEnd);
        for (int t : board().trialTimes) EXPECT_GT(t, 15 * 16);
        EXPECT_GT(CountColour(f, 100, 16, kWhite), 50);
        EXPECT_EQ(CountColour(f, 0, 100, kBlack), 600 * 100);
        orderingResult = f;
        Release(560, 440);
        Move(560, 440);
        Press(560, 440);  // away from the buttons, which would start a test again
      });
  Add(
      "back at the menu", [this](const Frame& f) { return ShowsMenu(f); },
      [this](const Frame&) {
        Release(560, 440);
        Move(200, 325);
      });

  // --- the memory test -------------------------------------------------------
  Add(
      "memory button", [this](const Frame& f) { return Shows(f, 100, 300, "pic/menu/kiokuc.bmp"); },
      [this](const Frame&) {
        EXPECT_EQ(NewSounds(), std::vector<int>{menu_->sounds[0]});
        Press(200, 325);
        Release(200, 325, 500);  // while the choice screen waits to open
      });
  Add(
      "grid choice", [this](const Frame& f) { return board().state == 0 && Shows(f, 100, 100, "pic/menu/m3.bmp"); },
      [this](const Frame& f) {
        EXPECT_TRUE(Shows(f, 100, 200, "pic/menu/m6.bmp"));
        EXPECT_TRUE(Shows(f, 100, 300, "pic/menu/c9.bmp"));  // under the mouse
        EXPECT_EQ(NewSounds(), std::vector<int>{board().sounds[0]});
        Move(150, 125);
      });
  Add(
      "3 x 3 lit", [this](const Frame& f) { return Shows(f, 100, 100, "pic/menu/c3.bmp"); },
      [this](const Frame& f) {
        EXPECT_TRUE(Shows(f, 100, 300, "pic/menu/m9.bmp"));
        EXPECT_EQ(NewSounds(), std::vector<int>{board().sounds[0]});
        Press(150, 125);
        Release(150, 125, 200);
      });
  Frame timeChoice;
  Add(
      "time choice", [this](const Frame& f) { return board().state == 1 && Shows(f, 100, 200, "pic/menu/sb2.bmp"); },
      [this, &timeChoice](const Frame& f) {
        timeChoice = f;
        EXPECT_EQ(board().gridMaximum, 2);
        EXPECT_TRUE(Shows(f, 100, 100, "pic/menu/sc1.bmp"));
        EXPECT_TRUE(Shows(f, 100, 300, "pic/menu/sb3.bmp"));
        EXPECT_EQ(NewSounds(), std::vector<int>{board().sounds[0]});
        Press(150, 125);
        Release(150, 125, 200);
      });
  AddCountDown("level 1", true);
  for (int i = 0; i < 4; ++i) {
    Add(
        "level 1: cell " + std::to_string(i),
        [this, i](const Frame&) { return board().state == 3 && board().foundCount == i; },
        [this, i](const Frame&) {
          if (i > 0) {
            EXPECT_EQ(NewSounds(), std::vector<int>{board().sounds[0]});
          }
          ClickCell(i);
        });
  }
  Frame levelCleared;
  Add(
      "level 1 cleared", [this](const Frame&) { return board().cellCount == 5; },
      [this, &levelCleared](const Frame& f) {
        levelCleared = f;
        EXPECT_EQ(NewSounds(), (std::vector<int>{board().sounds[0], board().sounds[2]}));
        EXPECT_EQ(board().score, 10);  // 2 x 5 / 1
        EXPECT_EQ(board().misses, 0);
        EXPECT_EQ(board().state, 0);
        EXPECT_GT(CountColour(f, 420, 16, kBlack), 20);  // the score
      });
  for (int miss = 1; miss <= 4; ++miss) {
    const std::string round = "miss " + std::to_string(miss);
    AddCountDown(round);
    Add(
        round, [this](const Frame&) { return board().state == 3; },
        [this](const Frame&) { ClickCell(1); });  // the second cell before the first
    if (miss < 4) {
      Add(
          round + " counted", [this, miss](const Frame&) { return board().misses == miss; },
          [this, miss](const Frame&) {
            EXPECT_EQ(NewSounds(), std::vector<int>{board().sounds[1]});
            EXPECT_EQ(board().cellCount, 5 - miss);
            EXPECT_EQ(board().valueMaximum, 9 - miss);
          });
    }
  }
  Frame gameOver;
  Add(
      "game over", [this](const Frame& f) { return board().misses == 4 && f.at(5, 5) == kBlack; },
      [this, &gameOver](const Frame& f) {
        EXPECT_EQ(NewSounds(), (std::vector<int>{board().sounds[1], board().sounds[3]}));
        EXPECT_GT(CountColour(f, 100, 16, kWhite), 50);
        gameOver = f;
        Move(560, 440);
        Press(560, 440);
      });
  Add(
      "menu after the game over", [this](const Frame& f) { return ShowsMenu(f); },
      [this](const Frame&) { Release(560, 440); });

  Play();
  EXPECT_LT(frames_, kFrameLimit);

  // Every screen kept above against what its numbers should draw, through
  // the same drawing calls at the positions the screens are laid out at.
  ASSERT_EQ(trialScreen.width, 600);
  ASSERT_EQ(orderingResult.width, 600);
  ASSERT_EQ(timeChoice.width, 600);
  ASSERT_EQ(levelCleared.width, 600);
  ASSERT_EQ(gameOver.width, 600);
  // Four times of their own, so that a row showing another's is seen.
  const int* t = resultBoard.trialTimes;
  EXPECT_TRUE(t[0] != t[1] && t[0] != t[2] && t[0] != t[3] && t[1] != t[2] && t[1] != t[3] && t[2] != t[3]);
  const int black = MakeScreenColor(0, 0, 0);
  const int white = MakeScreenColor(255, 255, 255);

  // A trial: the background, the cells, and the times so far in black
  // (those of the trials to come 0).
  const Frame expectedTrial = Render([&] {
    DrawGraph(0, 0, board().backgroundGraph, 0);
    DrawCellsOf(trialBoard);
    DrawTrialTimesOf(trialBoard, black);
  });
  EXPECT_EQ(Mismatches(trialScreen, expectedTrial), 0) << "a trial's screen";

  // The ordering result: the average (the times' sum / 4), its verdict and
  // the four times, in white on black.
  const int average = (t[0] + t[1] + t[2] + t[3]) / 4;
  ASSERT_LT(average, 10000);
  const Frame expectedOrdering = Render([&] {
    DrawLabeledNumber(100, 100, "貴方の平均タイムは", average, 10, white, 0);
    DrawStringDefault(100, 120, "でした(ミリ秒)", white, 0);
    DrawStringDefault(100, 140, "平均以上早いと思われます", white, 0);
    DrawTrialTimesOf(resultBoard, white);
    DrawStringDefault(100, 200, "左クリックでメニューに戻ります", white, 0);
  });
  EXPECT_EQ(Mismatches(orderingResult, expectedOrdering), 0) << "the ordering result";

  // The difficulty label shows the choice made on the grid screen (it is
  // drawn before the mouse is read), over the background.
  const Frame expectedLabel = Render([&] {
    DrawGraph(0, 0, board().backgroundGraph, 0);
    DrawLabeledNumber(100, 50, "難易度を選択してください", 2, 10, black, 0);
  });
  EXPECT_EQ(Mismatches(timeChoice, expectedLabel, 0, 0, 600, 100), 0) << "the difficulty label";

  // The score after the first level, 2 x 5 / 1, beside the 3 x 3 grid.
  const Frame expectedScore = Render([&] {
    DrawGraph(0, 0, board().backgroundGraph, 0);
    DrawLabeledNumber(480, 420, "score", 10, 10, black, 0);
  });
  EXPECT_EQ(Mismatches(levelCleared, expectedScore, 150, 150, 600, 450), 0) << "the score";

  // The game over: the score, "でした", its verdict and the way back.
  const Frame expectedGameOver = Render([&] {
    DrawLabeledNumber(100, 100, "ゲームオーバです。貴方のスコア", 10, 10, white, 0);
    DrawStringDefault(100, 120, "でした", white, 0);
    DrawStringDefault(100, 140, "頑張りましょう", white, 0);
    DrawStringDefault(100, 200, "左クリックでメニューに戻ります", white, 0);
  });
  EXPECT_EQ(Mismatches(gameOver, expectedGameOver), 0) << "the game over";
}

TEST_P(PlayTest, EscapeInATrialEndsEveryTrialTheResultAndTheMenu) {
  Add(
      "menu", [this](const Frame& f) { return ShowsMenu(f); }, [this](const Frame&) { Move(150, 125); });
  Add(
      "ordering button lit", [this](const Frame& f) { return Shows(f, 100, 100, "pic/menu/hanbetuc.bmp"); },
      [this](const Frame&) { Press(150, 125); });
  Add(
      "trial 1", [this](const Frame&) { return menu_->board && board().cellCount == 15; },
      [this](const Frame&) {
        NewSounds();
        advanceMs_ = 500;
        scripted().queueEvent(Key(true, kEscapeUsage));
      });
  Play();
  EXPECT_EQ(board().trial, 4);
  EXPECT_GE(board().trialTimes[0], 500);
  for (int i = 1; i < 4; ++i) EXPECT_LT(board().trialTimes[i], 100) << "trial " << i + 1;
  EXPECT_EQ(NewSounds(), std::vector<int>{board().sounds[3]});
  EXPECT_NE(scripted().lastFrame().at(5, 5), kBlack);  // no result screen was shown
}

TEST_P(GamePlayTest, EntryRunsTheMenuUntilEscapeAndEndsWithZero) {
  int frames = 0;
  scripted().setFrameHook([&](const Frame& f) {
    if (PictureMismatches(f, 100, 100, Pic("pic/menu/hanbetu.bmp")) == 0) {
      ++frames;
      scripted().queueEvent(Key(true, kEscapeUsage));
    }
    platform::clock::advanceMs(16);
  });
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(scripted().title(), "Kelvaro? ver0.000");
  EXPECT_GE(frames, 1);
}

TEST_P(GamePlayTest, EntryEndsWithMinusOneWhenTheEngineCannotStart) {
  platform::fault::inject("ddraw.create", platform::fault::Mode::Always);
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(scripted().presentedFrames(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, PlayTest, ::testing::Bool(), GamePlayTest::BackEndName);
INSTANTIATE_TEST_SUITE_P(BothBackEnds, GamePlayTest, ::testing::Bool(), GamePlayTest::BackEndName);

}  // namespace
}  // namespace gametest
