// The process entry of a program on the engine: runs the program's WinMain
// and ends the process with its result, without exit handlers or static
// destructors (the engine has shut down by then).
#include "engine/engine.h"
#include "platform/process.h"

int main() {
  int result = WinMain(nullptr, nullptr, nullptr, 0);
  platform::process::exitProcess(result);
}
