/*
 * Checks that a notification replays MIDI music while midiLoop is set and does nothing once
 * EndMusic has closed it. The platform's call trace is the evidence, and reading it through
 * MidiCalls also empties it, so a check sees only the calls since the last one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sound/sound.h"
#include "engine/sound/sound_state.h"
#include "platform/testing/fault_testing.h"
#include "sound_fixture.h"

namespace {

class MusicTest : public soundtest::SoundTest {
 protected:
  std::vector<std::string> MidiCalls() {
    std::vector<std::string> calls;
    for (const std::string& name : platform::fault::trace()) {
      // Searching backwards from position 0 matches only a prefix.
      if (name.rfind("midi.", 0) == 0) calls.push_back(name);
    }
    platform::fault::clearTrace();
    return calls;
  }
};

TEST_F(MusicTest, NotificationsRestartALoopingMidiAndCloseAnEndedOne) {
  SoundSystemState& s = SoundState();
  platform::fault::setTracing(true);
  platform::fault::clearTrace();
  EXPECT_EQ(EndMusic(), 0);
  EXPECT_EQ(OnMusicNotify(), 0);
  EXPECT_TRUE(MidiCalls().empty()) << "nothing plays: nothing is sent";

  // Set by hand, since no music is started here.
  s.midiLoop = 1;
  EXPECT_EQ(OnMusicNotify(), 0);
  EXPECT_EQ(MidiCalls(), std::vector<std::string>{"midi.play"});
  EXPECT_EQ(s.mciPlaying, 1);

  EXPECT_EQ(EndMusic(), 0);
  EXPECT_EQ(MidiCalls(), std::vector<std::string>{"midi.close"});
  EXPECT_EQ(s.midiLoop, 0);
  EXPECT_EQ(s.mciPlaying, 0);
  EXPECT_EQ(OnMusicNotify(), 0);
  EXPECT_TRUE(MidiCalls().empty());
  platform::fault::setTracing(false);
}

}  // namespace
