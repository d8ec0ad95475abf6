// Ending the process and the modal message box.
#pragma once

#include <string_view>

namespace platform::process {

// Ends the process at once with the exit code; no exit handler runs.
[[noreturn]] void exitProcess(int code);

// One line for the person who started the program, on standard error (a
// UTF-8 text; the line feed is added).
void notice(std::string_view textUtf8);

// The line that says why the program cannot go on, as it ends on an error
// or gives up starting (a UTF-8 text; the line feed is added).  Only the
// first of a run is written: the reason told where a failure arose stands,
// and whoever gives up on that failure afterwards adds no second line.
void tellWhyItEnds(std::string_view textUtf8);

// Shows a modal message (Shift-JIS texts) through the host (the real host
// also writes it to standard error).
void messageBox(std::string_view captionSjis, std::string_view textSjis);

}  // namespace platform::process

namespace platform::debug {

// The debugger's output: written to standard error as UTF-8 (a test may
// capture it instead, platform/testing/debug_testing.h).
void output(std::string_view textSjis);

}  // namespace platform::debug
