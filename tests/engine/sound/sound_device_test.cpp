/*
 * Starts and ends the sound system under different conditions and checks the primary format it
 * picks from the reported capabilities, the lines it logs, what a failure at each creation step
 * leaves behind, and the contents of the beep buffer. The fixture does not start the system, so
 * each test arranges capabilities, faults or the log first and then calls InitSoundSystem. A
 * running system refuses a second start, so a test that needs a fresh one ends the old one first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/sound/sound.h"
#include "engine/sound/sound_state.h"
#include "engine/system/main_window_state.h"
#include "engine/base/stream.h"
#include "platform/audio.h"
#include "platform/testing/fault_testing.h"
#include "sound_fixture.h"
#include "support/engine_fixture.h"

namespace audio = platform::audio;

namespace {

class SoundDeviceTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MainWindow().active = 1;
    InitStreamFunctionSets();
  }
  void TearDown() override {
    // A test may have ended the system already; the second end then answers -1, which is ignored
    // here.
    TermSoundSystem();
    EngineTest::TearDown();
  }
};

TEST_F(SoundDeviceTest, PrimaryFormatFollowsTheCapabilities) {
  struct Case {
    uint32_t flags;
    int maxRate;
    int channels, rate, bits, blockAlign;
  };
  // Without stereo and 16-bit the format drops to one channel of 8 bits, a block of 1 * 8 / 8 = 1
  // byte.
  const uint32_t noStereoNo16 = audio::cap::All & ~(audio::cap::PrimaryStereo | audio::cap::Primary16Bit);
  const Case cases[] = {
      {audio::cap::All, 48000, 2, 44100, 16, 4},
      {audio::cap::All, 22050, 2, 22050, 16, 4},
      {noStereoNo16, 44100, 1, 44100, 8, 1},
  };
  for (const Case& c : cases) {
    audio::DeviceCaps caps;
    caps.flags = c.flags;
    caps.maxSecondaryRate = c.maxRate;
    host().setAudioCaps(caps);
    ASSERT_EQ(InitSoundSystem(), 0);
    audio::PcmFormat f;
    ASSERT_EQ(audio::getFormat(SoundState().primaryBuffer, &f), 0);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.sampleRate, c.rate);
    EXPECT_EQ(f.bitsPerSample, c.bits);
    EXPECT_EQ(f.blockAlign, c.blockAlign);
    // In the first case this is 44100 * 4 = 176400 bytes a second.
    EXPECT_EQ(f.bytesPerSecond, c.rate * c.blockAlign);
    ASSERT_EQ(TermSoundSystem(), 0);
  }
}

TEST_F(SoundDeviceTest, StartsOnceLogsTheCapabilitiesAndEndsOnce) {
  soundtest::StartLogIn(dir().path());
  ASSERT_EQ(InitSoundSystem(), 0);
  audio::Device* device = SoundState().device;
  EXPECT_EQ(InitSoundSystem(), -1);
  EXPECT_EQ(SoundState().device, device);
  const std::string log = LogText();
  EXPECT_NE(log.find("\tモジュール名:           null  ドライバ記述:null output \n"), std::string::npos);
  EXPECT_NE(log.find("最大サンプリングレート:44.10KHz 最小サンプリングレート:0.10KHz \n"), std::string::npos);
  EXPECT_NE(log.find(" プライマリ １６bit = OK  ８bit = OK \n"), std::string::npos);
  EXPECT_NE(log.find("DirectSound の初期化は正常に終了しました\n"), std::string::npos);
  // The silent buffer loops for the whole run.
  uint32_t status = 0;
  ASSERT_EQ(audio::getStatus(SoundState().silentBuffer, &status), 0);
  EXPECT_EQ(status, audio::status::Playing | audio::status::Looping);

  ASSERT_EQ(TermSoundSystem(), 0);
  const size_t before = LogText().size();
  EXPECT_EQ(TermSoundSystem(), -1);
  EXPECT_EQ(LogText().size(), before);
}

TEST_F(SoundDeviceTest, FailuresBeforeThePrimaryBufferLeaveNoDevice) {
  struct Case {
    const char* fault;
    const char* line;
  };
  const Case cases[] = {
      {"audio.create", "DirectSoundの初期化に失敗しました\n"},
      {"audio.priority", "DirectSoundの協調レベルの設定に失敗しました\n"},
      {"audio.primary", "DirectSoundのプライマリサウンドバッファの作成に失敗しました\n"},
  };
  soundtest::StartLogIn(dir().path());
  for (const Case& c : cases) {
    // The fault is spent on this start, so the next case fails at its own step. The log runs on
    // through the cases, but the three lines differ, so one case's line cannot stand in for
    // another's.
    platform::fault::inject(c.fault, platform::fault::Mode::Once);
    EXPECT_EQ(InitSoundSystem(), -1) << c.fault;
    EXPECT_EQ(SoundState().device, nullptr);
    EXPECT_NE(LogText().find(c.line), std::string::npos) << c.fault;
  }
  testsupport::WriteFileBytes(dir().file("a.wav"), soundtest::PcmWave(1, 8000, 16, soundtest::Ramp16(100, 1, 0)));
  EXPECT_EQ(LoadSound("a.wav"), -1);
  // This has the form of a first handle (slot 0, check value 0), yet it is refused because no
  // system is running.
  EXPECT_EQ(PlaySoundHandle(0x10000000, 1, 1), -1);
  EXPECT_EQ(ProcessAllStreamSounds(), -1);
}

TEST_F(SoundDeviceTest, BeepBufferHoldsASineAndItsFailureKeepsTheDevice) {
  ASSERT_EQ(InitSoundSystem(), 0);
  audio::LockedRegions r;
  // One second of mono 16-bit at 44100 Hz: 44100 * 2 = 88200 bytes.
  ASSERT_EQ(audio::lock(SoundState().beepBuffer, 0, 88200, &r), 0);
  ASSERT_EQ(r.bytes1, 88200u);
  for (int i : {0, 1, 2, 5, 6, 11, 44099}) {
    // The low byte comes first; going through uint16_t before int16_t brings back the sign.
    const auto sample = static_cast<int16_t>(static_cast<uint16_t>(r.data1[2 * i] | (r.data1[2 * i + 1] << 8)));
    // Sample 1 is at about 65.3 degrees, so near 29767. The second holds 8000 whole cycles, so
    // sample 44099 is near -29767, ready to join sample 0 without a step.
    const int expected = static_cast<int>(32764.0 * std::sin(2.0 * std::numbers::pi * 8000.0 * i / 44100.0));
    EXPECT_NEAR(sample, expected, 1) << "sample " << i;
  }
  audio::unlock(SoundState().beepBuffer, r);
  ASSERT_EQ(TermSoundSystem(), 0);

  soundtest::StartLogIn(dir().path());
  // Only the beep buffer is lost to this fault: the start still answers 0, and the later LoadSound
  // gets its buffer.
  platform::fault::inject("audio.buffer", platform::fault::Mode::Once);
  ASSERT_EQ(InitSoundSystem(), 0);
  EXPECT_NE(LogText().find("ビープ用DirectSoundのプライマリサウンドバッファの作成に失敗しました\n"), std::string::npos);
  EXPECT_EQ(SoundState().beepBuffer, nullptr);
  testsupport::WriteFileBytes(dir().file("a.wav"), soundtest::PcmWave(1, 8000, 16, soundtest::Ramp16(100, 1, 0)));
  const int handle = LoadSound("a.wav");
  EXPECT_NE(handle, -1);
  EXPECT_EQ(PlaySoundHandle(handle, 1, 1), 0);
}

}  // namespace
