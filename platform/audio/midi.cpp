// No MIDI device is ever open: the ending calls have nothing to act on.
#include "platform/midi.h"

#include "platform/fault.h"

namespace platform::midi {

int playFromStart(int, WindowHandle) { return fault::fails("midi.play") ? -1 : 0; }

int close(int) { return fault::fails("midi.close") ? -1 : 0; }

}  // namespace platform::midi
