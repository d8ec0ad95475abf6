/*
 * Checks how sounds are held and played through handles: slot reuse and stale handles, the limits
 * of the table, the choice of buffer when one sound is played several times over, the play types,
 * and deletion. The play tests use a sound of exactly one second and move the clock by hand, so
 * each buffer's position follows from the time since it was started.
 */
#include <gtest/gtest.h>

#include "engine/sound/sound.h"
#include "engine/sound/sound_handles.h"
#include "engine/sound/sound_state.h"
#include "platform/audio.h"
#include "platform/testing/clock_testing.h"
#include "platform/window.h"
#include "sound_fixture.h"

namespace audio = platform::audio;
using soundtest::PcmWave;
using soundtest::Ramp16;

namespace {

class SoundHandlesTest : public soundtest::SoundTest {
 protected:
  // One second of 8000 Hz mono 16-bit.
  int LoadSecond(int buffers) {
    // 8000 frames of 2 bytes make 16000 bytes, so each millisecond of play moves the position by
    // 16 bytes.
    Put("second.wav", PcmWave(1, 8000, 16, Ramp16(8000, 1, 0)));
    return LoadSoundFile("second.wav", buffers);
  }
  uint32_t PlayPosition(audio::Buffer* b) {
    uint32_t play = 0;
    EXPECT_EQ(audio::getPosition(b, &play, nullptr), 0);
    return play;
  }
};

TEST_F(SoundHandlesTest, SlotsFollowTheHighWaterIndexAndCheckValues) {
  SoundHandleTable& t = SoundState().table;
  // Zeroed so that the handle values are known. The second sound gets slot 1 and check value 1:
  // 0x10000000 + (1 << 16) + 1 = 0x10010001.
  t.checkCounter = 0;
  int h[5];
  for (int i = 0; i < 5; ++i) h[i] = AddSoundData(-1);
  EXPECT_EQ(h[0], 0x10000000);
  EXPECT_EQ(h[1], 0x10010001);
  // Slot 4 is still in use, so freeing the slots below it leaves the high-water index at 5.
  for (int i : {1, 2, 3}) ASSERT_EQ(DeleteSoundHandle(h[i], 0), 0);
  EXPECT_EQ(t.highWater, 5);
  ASSERT_EQ(DeleteSoundHandle(h[4], 0), 0);
  EXPECT_EQ(t.highWater, 1) << "lowered past every free slot below";
  EXPECT_EQ(AddSoundData(-1) & 0xFFFF, 1);

  // 2047 is the largest value the 11 check bits (0x7FF) can hold, so the counter goes back to 0
  // after it.
  t.checkCounter = 2047;
  const int wrapped = AddSoundData(-1);
  EXPECT_EQ((wrapped >> 16) & 0x7FF, 2047);
  EXPECT_EQ(t.checkCounter, 0);

  // Refused in the order of the scheme: bit 31, type, slot range, free slot, check.
  for (int bad : {static_cast<int>(0x90000000u), 0x08000000, 0x10001000, 0x10000005, h[1], h[0] + 0x10000}) {
    // In turn: bit 31 set, the type bits wrong, slot 4096, the unused slot 5, slot 1 with the
    // check value of its deleted sound, and slot 0 with check value 1 where its record has 0.
    EXPECT_EQ(CheckSoundPlaying(bad), -1) << std::hex << bad;
    EXPECT_EQ(DeleteSoundHandle(bad, 0), -1) << std::hex << bad;
  }
}

TEST_F(SoundHandlesTest, AFullTableTakesTheFirstFreeSlotAndTheNextSoundEndsTheProgram) {
  SoundHandleTable& t = SoundState().table;
  std::vector<int> handles;
  for (int i = 0; i < kMaxSoundHandles; ++i) handles.push_back(AddSoundData(-1));
  EXPECT_EQ(t.highWater, kMaxSoundHandles);
  ASSERT_EQ(DeleteSoundHandle(handles[10], 0), 0);
  // With the high-water index at the end of the table, the new sound goes into the gap at slot 10.
  // Its check value is a new one, which is how the old handle for that slot is told apart.
  const int again = AddSoundData(-1);
  EXPECT_EQ(again & 0xFFFF, 10);
  EXPECT_NE(again, handles[10]);
  EXPECT_EQ(CheckSoundPlaying(handles[10]), -1) << "the old handle names a record no more";
  // The exit happens in a child process, so this test's own full table lives on until TearDown.
  EXPECT_EXIT(AddSoundData(-1), ::testing::ExitedWithCode(255), "");
}

TEST_F(SoundHandlesTest, BufferCountsOutsideOneToTenMakeNoHandle) {
  Put("second.wav", PcmWave(1, 8000, 16, Ramp16(8000, 1, 0)));
  EXPECT_EQ(LoadSoundFile("second.wav", 11), -1);
  EXPECT_EQ(LoadSoundFile("second.wav", 0), -1);
  // A refused count must not leave a half-made record in the table.
  EXPECT_EQ(SoundState().table.count, 0);
  const int handle = LoadSoundFile("second.wav", 10);
  ASSERT_NE(handle, -1);
  EXPECT_EQ(GetSoundRecord(handle)->bufferCount, 10);
  EXPECT_EQ(GetSoundRecord(handle)->dataSize, 16000);
}

TEST_F(SoundHandlesTest, AFourthPlayOfThreeBuffersRestartsTheOneFurthestOn) {
  const int handle = LoadSecond(3);
  ASSERT_NE(handle, -1);
  SoundRecord* r = GetSoundRecord(handle);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(PlaySoundHandle(handle, kPlayBackground, 1), 0);
    platform::clock::advanceMs(100);
  }
  // The buffers were started 300, 200 and 100 ms ago: 0.3 s * 16000 bytes a second = 4800, then
  // 3200 and 1600.
  EXPECT_NEAR(PlayPosition(r->buffers[0]), 4800.0, 4.0);
  EXPECT_NEAR(PlayPosition(r->buffers[1]), 3200.0, 4.0);
  EXPECT_NEAR(PlayPosition(r->buffers[2]), 1600.0, 4.0);
  // No buffer is free, so buffer 0, the furthest on at 4800, goes back to its start while the
  // others play on.
  ASSERT_EQ(PlaySoundHandle(handle, kPlayBackground, 1), 0);
  EXPECT_EQ(PlayPosition(r->buffers[0]), 0u);
  EXPECT_NEAR(PlayPosition(r->buffers[1]), 3200.0, 4.0);
}

TEST_F(SoundHandlesTest, BuffersStartedAtTheSameInstantRestartTheEarliestFirst) {
  const int handle = LoadSecond(3);
  ASSERT_NE(handle, -1);
  SoundRecord* r = GetSoundRecord(handle);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(PlaySoundHandle(handle, kPlayBackground, 1), 0);
  platform::clock::advanceMs(100);
  // All three tie: buffer 0 restarts.
  ASSERT_EQ(PlaySoundHandle(handle, kPlayBackground, 1), 0);
  EXPECT_EQ(PlayPosition(r->buffers[0]), 0u);
  EXPECT_NEAR(PlayPosition(r->buffers[2]), 1600.0, 4.0);
  platform::clock::advanceMs(100);
  // Buffers 1 and 2 tie furthest on: buffer 1 restarts.
  ASSERT_EQ(PlaySoundHandle(handle, kPlayBackground, 1), 0);
  // Buffer 0 has played 100 ms since its restart; buffer 2 has played 200 ms without a break.
  EXPECT_NEAR(PlayPosition(r->buffers[0]), 1600.0, 4.0);
  EXPECT_EQ(PlayPosition(r->buffers[1]), 0u);
  EXPECT_NEAR(PlayPosition(r->buffers[2]), 3200.0, 4.0);
}

TEST_F(SoundHandlesTest, PlayTypesWaitPlayInTheBackgroundOrLoopUntilStopped) {
  const int handle = LoadSecond(1);
  ASSERT_NE(handle, -1);

  ASSERT_EQ(PlaySoundHandle(handle, kPlayBackground, 1), 0);
  EXPECT_EQ(CheckSoundPlaying(handle), 1);
  // The sound lasts 1000 ms: it is still playing at 999 and over at 1001.
  platform::clock::advanceMs(999);
  EXPECT_EQ(CheckSoundPlaying(handle), 1);
  platform::clock::advanceMs(2);
  EXPECT_EQ(CheckSoundPlaying(handle), 0);

  ASSERT_EQ(PlaySoundHandle(handle, kPlayLoop, 1), 0);
  // Three and a half times the sound's length, so it must have gone round.
  platform::clock::advanceMs(3500);
  EXPECT_EQ(CheckSoundPlaying(handle), 1);
  ASSERT_EQ(StopSoundHandle(handle), 0);
  EXPECT_EQ(CheckSoundPlaying(handle), 0);

  // Waiting pumps messages while the clock moves a millisecond a read.
  platform::clock::setAutoAdvanceNs(1000000);
  const uint32_t before = platform::clock::milliseconds();
  ASSERT_EQ(PlaySoundHandle(handle, kPlayWait, 1), 0);
  // The play returns only after the whole second has been heard.
  EXPECT_GE(platform::clock::milliseconds() - before, 1000u);
  EXPECT_EQ(CheckSoundPlaying(handle), 0);

  // A quit ends the wait at once.
  platform::postQuitMessage(0);
  const uint32_t quitAt = platform::clock::milliseconds();
  ASSERT_EQ(PlaySoundHandle(handle, kPlayWait, 1), 0);
  EXPECT_LT(platform::clock::milliseconds() - quitAt, 100u);
  // The quit cuts short the wait but not the sound, and the play still answers 0.
  EXPECT_EQ(CheckSoundPlaying(handle), 1);
}

TEST_F(SoundHandlesTest, DeletingLogsTheFileNameAndTheEndDeletesEverySound) {
  const int handle = LoadSecond(2);
  ASSERT_NE(handle, -1);
  const int other = LoadSecond(1);
  // Started after both loads, so the log holds nothing from them that could match the file name.
  soundtest::StartLogIn(dir().path());
  ASSERT_EQ(PlaySoundHandle(handle, kPlayLoop, 1), 0);
  ASSERT_EQ(DeleteSoundHandle(handle, 1), 0);
  EXPECT_NE(LogText().find("サウンドデータ second.wav の削除\n"), std::string::npos);
  EXPECT_EQ(PlaySoundHandle(handle, kPlayBackground, 1), -1);
  const std::string directory = GetSoundRecord(other)->directory;
  EXPECT_EQ(directory.back(), '\\');
  ASSERT_EQ(TermSoundSystem(), 0);
  EXPECT_EQ(SoundState().table.count, 0);
  // The search starts past the first deletion line. The other sound has the same file name, so
  // finding nothing shows that the end deletes it without logging its name.
  EXPECT_EQ(LogText().find("second.wav", LogText().find("の削除") + 1), std::string::npos);
  ASSERT_EQ(InitSoundSystem(), 0);
}

}  // namespace
