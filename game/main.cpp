// The process entry: runs the game on the real host and ends the process
// with the game's result.
#include "game/win_main.h"
#include "platform/process.h"

int main() {
  int result = WinMain(nullptr, nullptr, nullptr, 0);
  platform::process::exitProcess(result);
}
