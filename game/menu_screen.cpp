// The menu (see menu_screen.h).
#include "game/menu_screen.h"

#include "engine/engine.h"
#include "game/game_frame.h"
#include "game/hanbetu_test.h"
#include "game/kioku_test.h"

namespace {

// Shows two picture buttons, finds the one under the mouse each frame, and runs the matching test
// when the left button is held over it. Construction loads the pictures and sounds, so it has to
// follow the engine's start-up. RunMenu then makes one TestBoard and lends it to whichever test is
// started; the test runs its own frame loop inside the menu's and returns here.
constexpr int kButtonLeft = 100;
constexpr int kButtonRight = 300;
constexpr int kButtonHeight = 50;
constexpr int kOrderingButtonY = 100;
constexpr int kMemoryButtonY = 300;
constexpr int kFigureX = 325;

}  // namespace

MenuScreen::MenuScreen() { LoadMenuResources(); }

void MenuScreen::LoadMenuResources() {
  // WinMain checks this handle for -1 right after construction and ends the game if the picture
  // could not be loaded.
  backgroundGraph = LoadGraphDefault(kMenuBackgroundFile);
  orderingButtonGraph = LoadGraphDefault("..\\pic\\menu\\hanbetu.bmp");
  orderingButtonLitGraph = LoadGraphDefault("..\\pic\\menu\\hanbetuc.bmp");
  memoryButtonGraph = LoadGraphDefault("..\\pic\\menu\\kioku.bmp");
  memoryButtonLitGraph = LoadGraphDefault("..\\pic\\menu\\kiokuc.bmp");
  orderingFigureGraph = LoadGraphDefault("..\\pic\\menu\\man1.bmp");
  memoryFigureGraph = LoadGraphDefault("..\\pic\\menu\\man2.bmp");
  sounds[0] = LoadSound("../sound/se0.wav");
  sounds[1] = LoadSound("../sound/se1.wav");
  sounds[2] = LoadSound("../sound/se2.wav");
  sounds[3] = LoadSound("../sound/se3.wav");
  selection = 0;
}

int MenuHoverAt(int x, int y) {
  // Edges belong to no button: x = 100 and x = 300 give kHoverNone, as does y = 150 below the
  // upper button.
  if (x <= kButtonLeft || x >= kButtonRight) return kHoverNone;
  if (y > kOrderingButtonY && y < kOrderingButtonY + kButtonHeight) return kHoverOrdering;
  if (y > kMemoryButtonY && y < kMemoryButtonY + kButtonHeight) return kHoverMemory;
  return kHoverNone;
}

void MenuScreen::RunMenu() {
  hover = kHoverNone;
  previousHover = kHoverNone;
  board = std::make_unique<TestBoard>();
  while (ContinueGameLoop()) {
    BeginGameFrame(&mouseX, &mouseY);
    DrawGraph(0, 0, backgroundGraph, 0);
    DrawGraph(kButtonLeft, kOrderingButtonY, orderingButtonGraph, 0);
    DrawGraph(kButtonLeft, kMemoryButtonY, memoryButtonGraph, 0);

    hover = MenuHoverAt(mouseX, mouseY);
    if (hover == kHoverOrdering) {
      DrawGraph(kButtonLeft, kOrderingButtonY, orderingButtonLitGraph, 0);
      DrawGraph(kFigureX, kOrderingButtonY, orderingFigureGraph, 0);
    } else if (hover == kHoverMemory) {
      DrawGraph(kButtonLeft, kMemoryButtonY, memoryButtonLitGraph, 0);
      DrawGraph(kFigureX, kMemoryButtonY, memoryFigureGraph, 0);
    }
    selection = hover;
    // Comparing with the last frame sounds one tick on entering a button, not one per frame while
    // the mouse rests on it.
    if (hover != previousHover) {
      if (hover != kHoverNone) PlayGameSound(sounds[0]);
      previousHover = hover;
    }

    if (LeftButtonHeld()) {
      if (selection == kHoverOrdering) {
        RunHanbetuTest(*board);
      } else if (selection == kHoverMemory) {
        SelectKiokuDifficulty(*board);
      }
      selection = kHoverNone;
    }
    PresentScreen();
  }
}
