/*
 * Plays a short wave through SDL's audio output in real time and checks that it ends by itself
 * after about its own length, with the fixture swapping the SDL host in before the sound system
 * starts and a headless one back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/sound/sound.h"
#include "engine/system/main_window_state.h"
#include "engine/base/stream.h"
#include "platform/testing/clock_testing.h"
#include "platform/testing/headless_host.h"
#include "platform/sdl/sdl_host.h"
#include "sound_fixture.h"
#include "support/engine_fixture.h"

namespace {

// The sound device on SDL's audio output (its dummy driver where no sound
// card is wanted) with the real clock.
class RealOutputTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The last argument 0 keeps a driver already set in the environment; SDL reads the variable
    // when it opens audio, so it is set before that.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform::clock::useManualClock(false);
    platform::setHost(std::make_unique<platform::SdlHost>());
    MainWindow().active = 1;
    InitStreamFunctionSets();
  }
  void TearDown() override {
    // Ends the sound system while the SDL host it was started on is still in place.
    TermSoundSystem();
    platform::setHost(std::make_unique<platform::HeadlessHost>());
    EngineTest::TearDown();
  }
};

TEST_F(RealOutputTest, ABackgroundSoundPlaysAndStopsByItselfAtItsLength) {
  ASSERT_EQ(InitSoundSystem(), 0);
  // 0.3 seconds of 22050 Hz mono.
  testsupport::WriteFileBytes(dir().file("short.wav"), soundtest::PcmWave(1, 22050, 16, soundtest::Ramp16(6615, 1, 0)));
  const int handle = LoadSound("short.wav");
  ASSERT_NE(handle, -1);
  const uint32_t start = platform::clock::milliseconds();
  ASSERT_EQ(PlaySoundHandle(handle, 1, 1), 0);
  EXPECT_EQ(CheckSoundPlaying(handle), 1);
  // The 5000 ms cap keeps a sound that never stops from hanging the test; the unsigned difference
  // stays right even if the millisecond counter wraps.
  while (CheckSoundPlaying(handle) == 1 && platform::clock::milliseconds() - start < 5000) {
    platform::clock::sleepMs(5);
  }
  const uint32_t elapsed = platform::clock::milliseconds() - start;
  EXPECT_EQ(CheckSoundPlaying(handle), 0);
  // 6615 / 22050 is 300 ms, so 50 ms of slack is left below for coarse timing and far more above
  // for a slow machine.
  EXPECT_GE(elapsed, 250u);
  EXPECT_LT(elapsed, 3000u);
}

}  // namespace
