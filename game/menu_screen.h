// The menu: the two test buttons over the background, the one under the
// mouse lit with its figure beside it, and a left click that starts its
// test on the board the menu owns.
#pragma once

#include <memory>

#include "game/test_board.h"

// The menu's background, the first picture the game loads.
constexpr const char* kMenuBackgroundFile = "..\\pic\\background.bmp";

// What the mouse is over.
constexpr int kHoverNone = 0;
constexpr int kHoverOrdering = 1;
constexpr int kHoverMemory = 2;

struct MenuScreen {
  // Loads the menu's pictures and sounds.
  MenuScreen();

  void LoadMenuResources();
  // Runs the menu until Escape, quit or a message-pump failure.
  void RunMenu();

  // Every field starts at 0 (the handles too) before the loads.
  int mouseX = 0;
  int mouseY = 0;
  int backgroundGraph = 0;
  int orderingButtonGraph = 0;
  int orderingButtonLitGraph = 0;
  int memoryButtonGraph = 0;
  int memoryButtonLitGraph = 0;
  int orderingFigureGraph = 0;
  int memoryFigureGraph = 0;
  int hover = 0;
  int previousHover = 0;
  int sounds[kBoardSoundCount] = {};
  int selection = 0;
  // The board both tests run on, made when the menu starts running.
  std::unique_ptr<TestBoard> board;
};

// The button under a mouse position (bounds exclusive).
int MenuHoverAt(int x, int y);
