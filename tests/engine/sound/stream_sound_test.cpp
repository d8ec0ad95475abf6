/*
 * Checks sounds that play from a queue of parts through a ring buffer. A stream is built in a
 * fixed order: an empty handle, its parts, SetupStreamSound to fill the ring ahead, then the play.
 * Mixing moves the play cursor, and ProcessAllStreamSounds between mixes tops the ring up behind
 * it, as the message pump would. Most tests compare the left samples heard, frame by frame, with
 * those of the source parts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/sound/sound.h"
#include "engine/sound/sound_handles.h"
#include "engine/sound/sound_state.h"
#include "engine/sound/stream_sound.h"
#include "platform/audio.h"
#include "platform/testing/fault_testing.h"
#include "sound_fixture.h"

using soundtest::Le16;

namespace {

constexpr int kRate = 44100;
// 10 ms at 44100 Hz, or 441 * 4 = 1764 bytes of stereo 16-bit sound.
constexpr int kPass = 441;  // frames mixed between two pump passes

// Stereo 16-bit at 44100 Hz gives a block of 2 * 16 / 8 = 4 bytes and 176400 bytes a second.
WAVEFORMATEX Format(int channels, int rate, int bits) {
  WAVEFORMATEX f{};
  f.formatTag = kWaveFormatPcm;
  f.channels = static_cast<uint16_t>(channels);
  f.samplesPerSec = static_cast<uint32_t>(rate);
  f.bitsPerSample = static_cast<uint16_t>(bits);
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
  return f;
}

// Stereo 16-bit frames whose left sample tells the part and the frame.
std::string Pattern(int frames, int sign) {
  std::string s;
  // The left sample runs from 1000 to 1999 and starts over, so it is never 0 and cannot be taken
  // for silence. The sign tells one part from another.
  for (int i = 0; i < frames; ++i) s += Le16(sign * (1000 + i % 1000)) + Le16(0);
  return s;
}

std::vector<int> LeftOf(const std::string& pcm) {
  std::vector<int> left;
  // Only whole 4-byte frames count; a piece of a frame at the end is dropped.
  for (size_t i = 0; i + 3 < pcm.size(); i += 4) {
    left.push_back(static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<uint8_t>(pcm[i]) | (static_cast<uint8_t>(pcm[i + 1]) << 8))));
  }
  return left;
}

class StreamSoundTest : public soundtest::SoundTest {
 protected:
  int AddPart(int handle, const std::string& pcm, const WAVEFORMATEX& format, int repeats) {
    return AddSreamSound(nullptr, repeats, handle, 0, nullptr, pcm.data(), static_cast<int>(pcm.size()), &format,
                         static_cast<int>(sizeof format));
  }
  // Repeats are counted on top of the first play, so a part with 2 is heard three times.
  int NewStream(const std::vector<std::pair<std::string, int>>& parts) {
    const int handle = AddSoundData(-1);
    const WAVEFORMATEX f = Format(2, kRate, 16);
    for (const auto& [pcm, repeats] : parts) EXPECT_EQ(AddPart(handle, pcm, f, repeats), 0);
    EXPECT_EQ(SetupStreamSound(handle), 0);
    return handle;
  }
  // Mixes pass after pass with the pump's stream service between them; the
  // left samples heard, and the first frame at which the sound had stopped.
  std::vector<int> Run(int handle, int frames, int* stoppedAt = nullptr) {
    // Works in whole passes, so it may answer up to 440 frames more than asked. The stop is
    // noticed only between passes, which makes stoppedAt a multiple of kPass, or -1 if the sound
    // never stopped.
    std::vector<int> heard;
    if (stoppedAt != nullptr) *stoppedAt = -1;
    while (static_cast<int>(heard.size()) < frames) {
      const std::vector<int> pass = MixLeft(kPass);
      heard.insert(heard.end(), pass.begin(), pass.end());
      EXPECT_EQ(ProcessAllStreamSounds(), 0);
      if (stoppedAt != nullptr && *stoppedAt < 0 && CheckSoundPlaying(handle) == 0) {
        *stoppedAt = static_cast<int>(heard.size());
      }
    }
    return heard;
  }
};

TEST_F(StreamSoundTest, RingIsSixSecondsFilledFourAheadAndToppedUpByAnEighth) {
  // Ten seconds of sound, so the part cannot run out while the ring is being watched.
  const int handle = NewStream({{Pattern(kRate * 10, 1), 0}});
  const SoundRecord* r = GetSoundRecord(handle);
  EXPECT_EQ(r->kind, kSoundStream);
  // At 176400 bytes a second, six seconds are 1058400 bytes and the four written ahead are 705600.
  EXPECT_EQ(r->ringSize, 1058400);
  EXPECT_EQ(r->writePosition, 705600);
  EXPECT_EQ(r->safePosition, 0);
  ASSERT_EQ(PlaySoundHandle(handle, kPlayBackground, 0), 0);
  MixLeft(kPass);
  EXPECT_EQ(ProcessStreamSound(handle), 0);
  // The cursor has passed safe position 0, so one piece is written. An eighth of a second is 22050
  // bytes, cut to 22048 to keep whole 4-byte frames; the safe position moves on by the same
  // amount.
  EXPECT_EQ(r->writePosition, 705600 + 22048);
  EXPECT_EQ(r->safePosition, 22048);
  // Four seconds are written ahead of the cursor: nothing more until it
  // reaches the safe position.
  MixLeft(kPass);
  EXPECT_EQ(ProcessStreamSound(handle), -1);
  EXPECT_EQ(r->writePosition, 705600 + 22048);
  // The cursor is noted even when nothing is written: 2 * 441 * 4 = 3528, still short of 22048.
  EXPECT_EQ(r->lastPlayCursor, 2 * kPass * 4);
}

TEST_F(StreamSoundTest, PartsRepeatInTurnAndSilenceFollowsUntilTheRingStops) {
  const std::string a = Pattern(kRate, 1);
  const std::string b = Pattern(kRate * 4, -1);
  const int handle = NewStream({{a, 2}, {b, 0}});
  ASSERT_EQ(PlaySoundHandle(handle, kPlayBackground, 1), 0);
  int stoppedAt = 0;
  const std::vector<int> heard = Run(handle, kRate * 9, &stoppedAt);

  std::vector<int> expected;
  // Part a has 2 repeats, so it is heard three times before b: 3 * 1 + 4 = 7 seconds. That is more
  // than the six-second ring holds, so its start is written over during the run.
  for (const std::string& part : {a, a, a, b}) {
    const std::vector<int> left = LeftOf(part);
    expected.insert(expected.end(), left.begin(), left.end());
  }
  ASSERT_GE(heard.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin())) << "seven seconds through the ring";
  for (size_t i = expected.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << "frame " << i;
  const int end = static_cast<int>(expected.size());
  EXPECT_GT(stoppedAt, end);
  // The end falls exactly on a pass (308700 = 700 * 441), so the stop must be seen one or two
  // passes later.
  EXPECT_LE(stoppedAt, end + 2 * kPass);
  EXPECT_EQ(GetSoundRecord(handle)->endReached, 1);
}

TEST_F(StreamSoundTest, LoopedQueueStartsAgainWithoutAGapAndEndlessRepeatsNeverAdvance) {
  const std::string a = Pattern(kRate / 2, 1);
  const std::string b = Pattern(kRate / 2, -1);
  const int looped = NewStream({{a, 0}, {b, 0}});
  ASSERT_EQ(PlaySoundHandle(looped, kPlayLoop, 1), 0);
  const std::vector<int> heard = Run(looped, kRate * 8);
  const std::vector<int> la = LeftOf(a);
  const std::vector<int> lb = LeftOf(b);
  // Sixteen half seconds make eight seconds, so the loop is also followed across the end of the
  // ring. Even halves are a, odd ones b.
  for (int half = 0; half < 16; ++half) {
    const std::vector<int>& part = half % 2 == 0 ? la : lb;
    ASSERT_TRUE(std::equal(part.begin(), part.end(), heard.begin() + half * kRate / 2)) << "half second " << half;
  }
  EXPECT_EQ(CheckSoundPlaying(looped), 1);
  ASSERT_EQ(StopSoundHandle(looped), 0);
  EXPECT_EQ(CheckSoundPlaying(looped), 0);
  ASSERT_EQ(DeleteSoundHandle(looped, 0), 0);

  const int endless = NewStream({{a, kRepeatEndlessly}, {b, 0}});
  ASSERT_EQ(PlaySoundHandle(endless, kPlayBackground, 1), 0);
  const std::vector<int> again = Run(endless, kRate * 8);
  for (int half = 0; half < 16; ++half) {
    // Part b is never reached, so every half second is a.
    ASSERT_TRUE(std::equal(la.begin(), la.end(), again.begin() + half * kRate / 2)) << "half second " << half;
  }
}

TEST_F(StreamSoundTest, APartWithAPieceOfAFrameOverPlaysItsWholeFramesAndTheNextStartsOnAFrame) {
  const std::string a = Pattern(kRate / 2, 1) + "\x01\x02";  // half a frame over
  const std::string b = Pattern(kRate / 2, -1);
  const int handle = NewStream({{a, 0}, {b, 0}});
  ASSERT_EQ(PlaySoundHandle(handle, kPlayBackground, 1), 0);
  const std::vector<int> heard = Run(handle, kRate * 2);
  // LeftOf drops the two odd bytes, leaving 22050 frames of each part. Had the ring kept them, b
  // would start half a frame late and its right samples would be heard on the left.
  std::vector<int> expected = LeftOf(a);
  const std::vector<int> lb = LeftOf(b);
  expected.insert(expected.end(), lb.begin(), lb.end());
  ASSERT_EQ(expected.size(), static_cast<size_t>(kRate));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()))
      << "first difference at frame "
      << std::mismatch(expected.begin(), expected.end(), heard.begin()).first - expected.begin();
}

TEST_F(StreamSoundTest, QueueingIsRefusedWhenFullPlayingOrNotAStream) {
  soundtest::StartLogIn(dir().path());
  const WAVEFORMATEX f = Format(2, kRate, 16);
  const std::string part = Pattern(100, 1);
  const int handle = AddSoundData(-1);
  // Fills the queue to its limit, so the next part is refused.
  for (int i = 0; i < kMaxStreamParts; ++i) ASSERT_EQ(AddPart(handle, part, f, 0), 0);
  EXPECT_EQ(AddPart(handle, part, f, 0), -1);
  EXPECT_NE(LogText().find("ストリーム風サウンドの制御データ領域がいっぱいです\n"), std::string::npos);

  const int playing = NewStream({{part, 0}});
  ASSERT_EQ(PlaySoundHandle(playing, kPlayLoop, 1), 0);
  EXPECT_EQ(AddPart(playing, part, f, 0), -1);
  EXPECT_NE(LogText().find("既に再生中のストリームサウンドデータにデータを追加しようとしました\n"), std::string::npos);

  Put("s.wav", soundtest::PcmWave(2, kRate, 16, part));
  const int still = LoadSound("s.wav");
  ASSERT_NE(still, -1);
  // The count is set by hand because a record without parts, such as AddSoundData makes, can still
  // take a first one. The refusal wanted here needs a record that has parts but is not a stream.
  GetSoundRecord(still)->partCount = 1;
  EXPECT_EQ(AddPart(still, part, f, 0), -1);
  EXPECT_NE(LogText().find("ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound\n"),
            std::string::npos);
  GetSoundRecord(still)->partCount = 0;
}

TEST_F(StreamSoundTest, EightBitSilenceIsTheMiddleValue) {
  const WAVEFORMATEX f = Format(1, 22050, 8);
  // 0xC0 differs from the silence value, so the place where the part ends can be seen in the ring.
  const std::string pcm(1000, '\xC0');
  const int handle = AddSoundData(-1);
  ASSERT_EQ(AddPart(handle, pcm, f, 0), 0);
  ASSERT_EQ(SetupStreamSound(handle), 0);
  const SoundRecord* r = GetSoundRecord(handle);
  EXPECT_EQ(r->endPosition, 1000);
  platform::audio::LockedRegions regions;
  ASSERT_EQ(platform::audio::lock(r->buffers[0], 0, 2000, &regions), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(regions.data1), 1000), pcm);
  // 8-bit samples are unsigned with their middle at 0x80; a fill of zero bytes would sit at the
  // lowest level instead of silence.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(regions.data1) + 1000, 1000), std::string(1000, '\x80'));
  platform::audio::unlock(r->buffers[0], regions);
}

TEST_F(StreamSoundTest, FilesStreamedFromMemoryOrFromTheFileSoundAsWhenDecodedWhole) {
  Put("tone.wav", soundtest::ToneWave(kRate));
  if (!Encode("oggenc -Q -o tone.ogg tone.wav") || !Encode("lame --quiet -b 128 tone.wav tone.mp3")) {
    GTEST_SKIP() << "the encoders are not installed";
  }
  for (const char* name : {"tone.wav", "tone.ogg", "tone.mp3"}) {
    // The load type must be set before each LoadSound. The sound decoded whole serves as the
    // reference for both ways of streaming.
    SoundState().loadType = kLoadDecodeWhole;
    const int whole = LoadSound(name);
    ASSERT_NE(whole, -1) << name;
    const SoundRecord* w = GetSoundRecord(whole);
    // Copied out before the handle is deleted, because w->data belongs to the sound.
    const std::vector<int> expected =
        LeftOf(std::string(static_cast<const char*>(w->data), static_cast<size_t>(w->dataSize)));
    DeleteSoundHandle(whole, 0);

    for (int loadType : {kLoadStreamFromMemory, kLoadStreamFromFile}) {
      SCOPED_TRACE(std::string(name) + " load type " + std::to_string(loadType));
      SoundState().loadType = loadType;
      const int handle = LoadSound(name);
      ASSERT_NE(handle, -1);
      ASSERT_EQ(PlaySoundHandle(handle, kPlayBackground, 1), 0);
      int stoppedAt = 0;
      const std::vector<int> heard = Run(handle, kRate * 3, &stoppedAt);
      // The match is exact even for the lossy formats, since both sides decode the same encoded
      // file.
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
      EXPECT_GT(stoppedAt, static_cast<int>(expected.size()));
      EXPECT_LE(stoppedAt, static_cast<int>(expected.size()) + 2 * kPass);
      ASSERT_EQ(DeleteSoundHandle(handle, 0), 0);
    }
  }
}

TEST_F(StreamSoundTest, ALoopedQueueThatGivesNoSoundEndsAsIfItDidNotLoop) {
  // IMA ADPCM data shorter than one block: every play of the part opens a
  // conversion that gives nothing.
  Put("short.wav",
      soundtest::Riff("WAVE", soundtest::Chunk("fmt ", soundtest::FmtBody(0x11, 1, 22050, 4, 36) + Le16(2) + Le16(65)) +
                                  soundtest::Chunk("data", std::string(10, '\x11'))));
  // The block size is 36 bytes and the data only 10. A full mono block would give 65 samples: one
  // in its 4-byte header and two in each of the other 32 bytes.
  SoundState().loadType = kLoadStreamFromFile;
  const int handle = LoadSound("short.wav");
  ASSERT_NE(handle, -1);
  // LoadSound has queued the first part, so the count starts at 1. With 254 repeats on each added
  // part, playing them all out would open a conversion thousands of times if the limit on parts is
  // more than a few.
  for (int part = 1; part < kMaxStreamParts; ++part) {
    ASSERT_EQ(AddStreamSoundFile("short.wav", 254, handle, kLoadStreamFromFile), 0);
  }
  // Traces only the play call, so conversions opened while the parts were loaded are not counted.
  platform::fault::setTracing(true);
  ASSERT_EQ(PlaySoundHandle(handle, kPlayLoop, 1), 0);
  platform::fault::setTracing(false);
  const std::vector<std::string> calls = platform::fault::trace();
  // One pass: each part played from its start and repeated once.
  EXPECT_LE(std::count(calls.begin(), calls.end(), "audioconv.open"), 2 * kMaxStreamParts + 1);
  // The queue counts as ended although the play type was a loop.
  EXPECT_EQ(GetSoundRecord(handle)->endReached, 1);
  int stoppedAt = 0;
  Run(handle, kPass * 4, &stoppedAt);
  EXPECT_GT(stoppedAt, 0) << "the loop ended and the ring stopped";
}

}  // namespace
