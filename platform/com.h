// The component library's start and stop, kept as a counter: every start
// that succeeded is matched by one stop.
#pragma once

namespace platform::com {

// Starts the library for this thread: 0, or -1 when it cannot be started
// (the fault "com.initialize").
int initialize();
// Ends one start: 0, or -1 when no start is open.
int uninitialize();
// How many starts are open.
int startCount();

}  // namespace platform::com
