// The end of background music: the media graph that can carry music is
// stopped, and a MIDI device is restarted while it loops or closed once it
// has ended.  Nothing in the program opens one, so both usually find
// nothing to do.
#include "engine/movie/movie.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_state.h"
#include "engine/system/message_pump.h"
#include "platform/midi.h"

namespace {

// Pump passes that let the device's last notification arrive.
constexpr int kPumpPassesAfterClose = 5;

}  // namespace

int EndMusic() {
  SoundSystemState& s = SoundState();
  StopMediaGraph();
  s.midiLoop = 0;
  if (s.mciPlaying != 0) {
    OnMusicNotify();
    for (int i = 0; i < kPumpPassesAfterClose; ++i) PumpWindowMessages();
  }
  return 0;
}

int OnMusicNotify() {
  SoundSystemState& s = SoundState();
  if (s.midiLoop != 0) {
    platform::midi::playFromStart(s.mciDevice, QueryMainWindowHandle());
    s.mciPlaying = 1;
  } else if (s.mciPlaying != 0) {
    platform::midi::close(s.mciDevice);
    s.mciPlaying = 0;
  }
  return 0;
}
