// MIDI playback devices: the program never opens one, so only the calls that
// end a playback exist, and they answer as done.
#pragma once

#include "platform/messages.h"

namespace platform::midi {

// Plays the device again from its start and notifies the window at its end:
// 0 or -1 ("midi.play").
int playFromStart(int device, WindowHandle notify);
// Closes the device: 0 or -1 ("midi.close").
int close(int device);

}  // namespace platform::midi
