// What every screen of the game shares: the test that keeps a loop going,
// the steps that open each of its frames, and how a sound is played.
#pragma once

// The keyboard scan code of Escape, which ends every loop of the game.
constexpr int kEscapeScanCode = 1;
// Bit of the left button in what `ReadMouseButtons` answers.
constexpr int kLeftButton = 1;

// Pumps the window messages and tests Escape: false when the loop is to end
// (a message-pump failure or quit, or Escape held).
bool ContinueGameLoop();
// Yields to the message pump once, reads the mouse position into the
// screen's fields and clears the back screen.
void BeginGameFrame(int* mouseX, int* mouseY);
// Whether the left button is held in this frame.
bool LeftButtonHeld();

// Plays a sound once in the background, from its start.
void PlayGameSound(int handle);
