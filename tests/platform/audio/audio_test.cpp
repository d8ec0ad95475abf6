/*
 * Checks the sound layer from buffer creation through lock, unlock, play and mix to the final
 * position, comparing mixed samples with values worked out by hand or by a simple reference mixer.
 * Sound bytes reach a buffer through a lock and unlock pair or as a ready block, and come out as
 * interleaved 16-bit stereo when a test calls mix. Positions advance in two ways: by the frames
 * mixed, or by the clock when nothing is mixed. The fixture puts that clock under manual control,
 * so time passes only where a test advances it. Positions and lock ranges are in bytes, while mix
 * counts output frames.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/testing/clock_testing.h"
#include "platform/testing/fault_testing.h"
#include "platform/testing/headless_host.h"

namespace audio = platform::audio;

namespace {

// Derives the two dependent fields so that they agree with the rest: stereo 16-bit gives blocks of
// 2 * 16 / 8 = 4 bytes, and at 44100 Hz 176400 bytes a second.
audio::PcmFormat Pcm(int channels, int rate, int bits) {
  const int block = channels * bits / 8;
  return audio::PcmFormat{channels, rate, bits, block, rate * block};
}

class AudioTest : public ::testing::Test {
 protected:
  // The manual clock is set before the device is made, so no real time can enter a position. It
  // starts at one second rather than at zero.
  void SetUp() override {
    platform::setHost(std::make_unique<platform::HeadlessHost>());
    platform::clock::useManualClock(true);
    platform::clock::setManualNs(1000000000ull);
    device_ = audio::createDevice();
    ASSERT_NE(device_, nullptr);
  }
  // Injected faults and the manual clock are not part of the device, so they are undone here; left
  // in place they would reach into the next test.
  void TearDown() override {
    audio::releaseDevice(device_);
    platform::fault::clearAll();
    platform::clock::useManualClock(false);
  }

  // Returns an idle buffer holding the given bytes. The lock starts at 0 and covers the whole
  // buffer, so it cannot wrap and the first region takes everything. The bytes must be a non-zero
  // number of whole frames, or createBuffer refuses them.
  audio::Buffer* Filled(const audio::PcmFormat& format, const std::vector<uint8_t>& bytes) {
    audio::Buffer* b = audio::createBuffer(device_, format, static_cast<uint32_t>(bytes.size()));
    EXPECT_NE(b, nullptr);
    audio::LockedRegions r;
    EXPECT_EQ(audio::lock(b, 0, static_cast<uint32_t>(bytes.size()), &r), 0);
    std::memcpy(r.data1, bytes.data(), r.bytes1);
    EXPECT_EQ(audio::unlock(b, r), 0);
    return b;
  }

  // Writes each sample low byte first: 1000 is 0x03E8 and becomes E8 03. The step through uint16_t
  // keeps the bit pattern of negative values and makes the shift plain.
  static std::vector<uint8_t> Samples16(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) {
      const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
      out.push_back(static_cast<uint8_t>(u & 0xFF));
      out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return out;
  }

  bool Playing(audio::Buffer* b) {
    uint32_t status = 0;
    EXPECT_EQ(audio::getStatus(b, &status), 0);
    return (status & audio::status::Playing) != 0;
  }

  audio::Device* device_ = nullptr;
};

TEST_F(AudioTest, MixesBuffersOfDifferentRatesInterpolatedAndSaturated) {
  ASSERT_EQ(audio::outputRate(device_), 44100);
  // Half, same and a quarter of the output rate; mono, stereo 8-bit, mono.
  audio::Buffer* a = Filled(Pcm(1, 22050, 16), Samples16({1000, 2000, 3000, 4000}));
  audio::Buffer* b = Filled(Pcm(2, 44100, 8), {255, 0, 128, 128, 200, 50});
  audio::Buffer* c = Filled(Pcm(1, 11025, 16), Samples16({-30000, -10000}));
  for (audio::Buffer* x : {a, b, c}) ASSERT_EQ(audio::play(x, false), 0);

  // The fill value 123 reveals any sample that mix leaves unwritten.
  std::vector<int16_t> out(2 * 10, 123);
  audio::mix(device_, out.data(), 10);
  // At frame 0 the left side is 1000 + (255 - 128) * 256 - 30000 = 3512; the right side would be
  // 1000 - 32768 - 30000 and is held at -32768. At frame 1 the mono sounds are halfway and a
  // quarter of the way to their next samples: 1500 + 0 - 25000 = -23500. At the end a sound has no
  // next sample and holds its last one, so frame 7 is 4000 - 10000 = -6000.
  const int left[10] = {3512, -23500, 432, -12500, -7000, -6500, -6000, -6000, 0, 0};
  const int right[10] = {-32768, -23500, -32768, -12500, -7000, -6500, -6000, -6000, 0, 0};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(out[2 * i], left[i]) << "frame " << i;
    EXPECT_EQ(out[2 * i + 1], right[i]) << "frame " << i;
  }
  // Every buffer played once has ended by itself and stands at its start.
  for (audio::Buffer* x : {a, b, c}) {
    EXPECT_FALSE(Playing(x));
    uint32_t play = 99;
    ASSERT_EQ(audio::getPosition(x, &play, nullptr), 0);
    EXPECT_EQ(play, 0u);
  }
  // With nothing playing a period is silence throughout.
  std::vector<int16_t> after(2 * 5, 123);
  audio::mix(device_, after.data(), 5);
  EXPECT_EQ(after, std::vector<int16_t>(2 * 5, 0));
}

// At the output rate each output frame is one frame of each buffer as it
// stands: random formats, lengths, start positions, looping or played once,
// summed and saturated, mixed in pieces of random sizes.
TEST_F(AudioTest, BuffersAtTheOutputRateSoundTheirFramesAsTheyStand) {
  std::mt19937 rng(44100);
  auto below = [&](uint32_t n) { return static_cast<int>(rng() % n); };
  for (int trial = 0; trial < 60; ++trial) {
    // What the reference mixer needs to know of one buffer. The start is kept in frames, while the
    // audio calls take bytes, hence blockAlign beside it.
    struct Sound {
      audio::Buffer* buffer;
      std::vector<int> left, right;  // the frames, as 16-bit values
      int at;
      bool looping;
      int blockAlign;
    };
    std::vector<Sound> sounds;
    for (int n = 1 + below(3); n > 0; --n) {
      const int channels = 1 + below(2), bits = below(2) == 0 ? 8 : 16, frames = 1 + below(300);
      std::vector<uint8_t> bytes(static_cast<size_t>(frames * channels * bits / 8));
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
      Sound p{Filled(Pcm(channels, 44100, bits), bytes),
              {},
              {},
              below(static_cast<uint32_t>(frames)),
              below(2) == 0,
              channels * bits / 8};
      for (int f = 0; f < frames; ++f) {
        int v[2];
        for (int c = 0; c < channels; ++c) {
          const uint8_t* s = bytes.data() + (f * channels + c) * bits / 8;
          // 8-bit samples are unsigned around 128 and are scaled by 256, so 0 becomes -32768 and
          // 255 becomes 32512. 16-bit samples are signed, low byte first.
          v[c] = bits == 8 ? (s[0] - 128) * 256 : static_cast<int16_t>(static_cast<uint16_t>(s[0] | (s[1] << 8)));
        }
        p.left.push_back(v[0]);
        // With one channel this is v[0] again, so a mono sound goes to both sides at full level.
        p.right.push_back(v[channels - 1]);
      }
      ASSERT_EQ(audio::setPosition(p.buffer, static_cast<uint32_t>(p.at * p.blockAlign)), 0);
      ASSERT_EQ(audio::play(p.buffer, p.looping), 0);
      sounds.push_back(p);
    }
    // Up to 1200 frames against buffers of at most 300, so loops often wrap several times and
    // sounds played once often end midway.
    const int total = 1 + below(1200);
    std::vector<int16_t> out(static_cast<size_t>(2 * total));
    // The pieces share one output, so a position that is lost or rounded between two mix calls
    // shows up as a wrong sample.
    for (int done = 0; done < total;) {
      const int piece = std::min(total - done, 1 + below(400));
      audio::mix(device_, out.data() + 2 * done, piece);
      done += piece;
    }
    for (int i = 0; i < total; ++i) {
      int left = 0, right = 0;
      for (const Sound& p : sounds) {
        const int frames = static_cast<int>(p.left.size());
        if (!p.looping && p.at + i >= frames) continue;
        // The sum is kept in int and clamped only after the last sound; clamping after each one
        // would give another result when a later sound pulls the sum back.
        left += p.left[static_cast<size_t>((p.at + i) % frames)];
        right += p.right[static_cast<size_t>((p.at + i) % frames)];
      }
      ASSERT_EQ(out[static_cast<size_t>(2 * i)], std::clamp(left, -32768, 32767))
          << "trial " << trial << " frame " << i;
      ASSERT_EQ(out[static_cast<size_t>(2 * i + 1)], std::clamp(right, -32768, 32767))
          << "trial " << trial << " frame " << i;
    }
    for (const Sound& p : sounds) {
      const int frames = static_cast<int>(p.left.size());
      // A sound played once has ended as soon as its last frame is mixed, so reaching exactly the
      // frame count already counts as stopped.
      EXPECT_EQ(Playing(p.buffer), p.looping || p.at + total < frames) << "trial " << trial;
      uint32_t play = 0;
      ASSERT_EQ(audio::getPosition(p.buffer, &play, nullptr), 0);
      // A loop of 300 frames started at 250 stands at 350 % 300 = 50 after 100 frames; played
      // once, it has ended and is back at 0.
      const int expected = p.looping ? (p.at + total) % frames : (p.at + total < frames ? p.at + total : 0);
      EXPECT_EQ(static_cast<int>(play), expected * p.blockAlign) << "trial " << trial;
      // The device lives through all the trials, so a loop not released would sound in the next
      // one.
      audio::release(p.buffer);
    }
  }
}

// A buffer holding only silence is moved on without being read: alone (the
// period is silence at once) or beside a heard one, it keeps the position
// and state that the same buffer holding sound has, at any rate; written
// with sound, it is heard.
TEST_F(AudioTest, SilentBuffersMoveOnAsHeardOnesDoAndAreHeardOnceWritten) {
  struct Case {
    int channels, rate, bits;
  };
  const Case cases[] = {{1, 22050, 16}, {2, 44100, 8}, {2, 48000, 16}, {1, 11025, 8}, {2, 96000, 16}};
  std::mt19937 rng(2048);
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  auto position = [](audio::Buffer* b) {
    uint32_t play = 0;
    EXPECT_EQ(audio::getPosition(b, &play, nullptr), 0);
    return play;
  };
  for (const Case& c : cases) {
    for (int trial = 0; trial < 8; ++trial) {
      const bool looping = trial % 2 == 1;
      const audio::PcmFormat format = Pcm(c.channels, c.rate, c.bits);
      const uint32_t bytes = (1 + below(700)) * static_cast<uint32_t>(format.blockAlign);
      std::vector<uint8_t> sound(bytes);
      // Bytes from 1 to 127 can never be silence: they miss the 8-bit midpoint 128, and no 16-bit
      // sample made of them is 0.
      for (uint8_t& b : sound) b = static_cast<uint8_t>(1 + below(127));
      audio::Buffer* heard = Filled(format, sound);
      // Never written, or written with silence.
      audio::Buffer* silent = trial < 4 ? audio::createBuffer(device_, format, bytes)
                                        : Filled(format, std::vector<uint8_t>(bytes, c.bits == 8 ? 0x80 : 0x00));
      ASSERT_NE(silent, nullptr);
      // Picks a frame first and then scales it to bytes, so the start is on a frame boundary and
      // inside the buffer.
      const uint32_t start =
          below(bytes / static_cast<uint32_t>(format.blockAlign)) * static_cast<uint32_t>(format.blockAlign);
      for (audio::Buffer* b : {heard, silent}) {
        ASSERT_EQ(audio::setPosition(b, start), 0);
        ASSERT_EQ(audio::play(b, looping), 0);
      }
      const std::string where =
          "case " + std::to_string(c.rate) + "/" + std::to_string(c.bits) + " trial " + std::to_string(trial);
      // Mixes the given number of frames in random pieces. The two later runs have equal length
      // but different cuts, so equal positions also show that the cuts do not matter.
      auto mixPieces = [&](int frames, std::vector<int16_t>* out) {
        out->assign(static_cast<size_t>(2 * frames), 123);
        for (int done = 0; done < frames;) {
          const int piece = std::min(frames - done, 1 + static_cast<int>(below(700)));
          audio::mix(device_, out->data() + 2 * done, piece);
          done += piece;
        }
      };
      std::vector<int16_t> out;
      // Both sounding.
      mixPieces(1 + static_cast<int>(below(3000)), &out);
      EXPECT_EQ(position(silent), position(heard)) << where;
      EXPECT_EQ(Playing(silent), Playing(heard)) << where;
      // The silent one alone, then the heard one alone for as long.
      const bool going = Playing(heard);
      // From here each buffer runs alone for the same number of frames while the other is stopped
      // and holds its position, so both must meet again at the end.
      ASSERT_EQ(audio::stop(heard), 0);
      const int frames = 1 + static_cast<int>(below(3000));
      mixPieces(frames, &out);
      EXPECT_EQ(out, std::vector<int16_t>(out.size(), 0)) << where;
      ASSERT_EQ(audio::stop(silent), 0);
      // A sound that had already ended stays stopped; playing it again would move it on from its
      // start, while its silent twin stood still.
      if (going) {
        ASSERT_EQ(audio::play(heard, looping), 0);
      }
      mixPieces(frames, &out);
      EXPECT_EQ(position(silent), position(heard)) << where;
      audio::release(heard);
      audio::release(silent);
    }
  }

  // Written while it plays, a silent buffer is heard from the next period on;
  // 8-bit bytes of 0 are loud, not silence.
  audio::Buffer* loop16 = audio::createBuffer(device_, Pcm(2, 44100, 16), 8);
  // Both loops are two frames long, so each mix of four frames takes them round twice and leaves
  // them at their start for the next one.
  audio::Buffer* loop8 = audio::createBuffer(device_, Pcm(1, 44100, 8), 2);
  ASSERT_EQ(audio::play(loop16, true), 0);
  ASSERT_EQ(audio::play(loop8, true), 0);
  std::vector<int16_t> out(8, 123);
  audio::mix(device_, out.data(), 4);
  EXPECT_EQ(out, std::vector<int16_t>(8, 0));
  audio::LockedRegions r;
  ASSERT_EQ(audio::lock(loop16, 0, 8, &r), 0);
  const std::vector<uint8_t> samples = Samples16({1000, 2000, 3000, 4000});
  std::memcpy(r.data1, samples.data(), samples.size());
  ASSERT_EQ(audio::unlock(loop16, r), 0);
  ASSERT_EQ(audio::lock(loop8, 0, 2, &r), 0);
  std::memset(r.data1, 0, 2);
  ASSERT_EQ(audio::unlock(loop8, r), 0);
  audio::mix(device_, out.data(), 4);
  // The 8-bit zeros sound as (0 - 128) * 256 = -32768 on both sides. Added to 1000, 2000, 3000 and
  // 4000 they give these four values, which repeat because the loop has two frames.
  EXPECT_EQ(out, (std::vector<int16_t>{-31768, -30768, -29768, -28768, -31768, -30768, -29768, -28768}));
  audio::release(loop16);
  audio::release(loop8);
}

// A never-written (silent) buffer given samples through a lock that wraps,
// silence in one part and samples in the other, is heard at the next mix,
// whichever part holds the samples, written in place or into the copy a
// playing buffer hands out.
TEST_F(AudioTest, SamplesInEitherPartOfAWrappedLockAreHeard) {
  struct Case {
    int bits;
    bool playing;
    bool inSecondPart;
  };
  const Case cases[] = {{16, false, true}, {16, true, true}, {8, false, true}, {8, true, true}, {16, true, false}};
  // Mono at the output rate, eight frames; the lock takes frames 6 and 7,
  // then wraps to frames 0 and 1.  Multiples of 256 sound the same at 8 bits.
  constexpr int kFrames = 8;
  // Indexed by place in the buffer, not by order of writing: the lock's first part is frames 6 and
  // 7, its second part frames 0 and 1. The frames between are never written and stay silent.
  const int wrapped[kFrames] = {-47 * 256, 27 * 256, 0, 0, 0, 0, 78 * 256, -12 * 256};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + (c.playing ? "playing" : "idle") + ", samples in the " +
                 (c.inSecondPart ? "second" : "first") + " part");
    const audio::PcmFormat format = Pcm(1, audio::outputRate(device_), c.bits);
    const uint32_t block = static_cast<uint32_t>(format.blockAlign);
    audio::Buffer* b = audio::createBuffer(device_, format, kFrames * block);
    ASSERT_NE(b, nullptr);
    if (c.playing) {
      ASSERT_EQ(audio::play(b, true), 0);
    }
    audio::LockedRegions r;
    ASSERT_EQ(audio::lock(b, 6 * block, 4 * block, &r), 0);
    ASSERT_EQ(r.bytes1, 2 * block);
    ASSERT_EQ(r.bytes2, 2 * block);
    // Writes two frames into one part of the lock. The frame number is the part's place in the
    // buffer; -47 * 256 is stored as 128 - 47 = 81 at 8 bits and as it stands at 16.
    auto write = [&](uint8_t* at, int frame, bool silence) {
      for (int i = 0; i < 2; ++i) {
        const int v = silence ? 0 : wrapped[frame + i];
        if (c.bits == 8) {
          at[i] = static_cast<uint8_t>(128 + v / 256);
        } else {
          std::memcpy(at + 2 * i, Samples16({v}).data(), 2);
        }
      }
    };
    write(r.data1, 6, c.inSecondPart);
    write(r.data2, 0, !c.inSecondPart);
    ASSERT_EQ(audio::unlock(b, r), 0);
    // The idle case starts only after the unlock, so its bytes go straight into the buffer; the
    // playing case was started before the lock and gets a copy.
    if (!c.playing) {
      ASSERT_EQ(audio::play(b, true), 0);
    }
    std::vector<int16_t> out(2 * kFrames, 123);
    audio::mix(device_, out.data(), kFrames);
    std::vector<int16_t> expected;
    for (int f = 0; f < kFrames; ++f) {
      // Frames 0 and 1 sound if the second part held the samples, frames 6 and 7 if the first did.
      // Frames 2 to 5 may take either branch, as their value is 0 in both.
      const auto v = static_cast<int16_t>((f < 2) == c.inSecondPart ? wrapped[f] : 0);
      expected.insert(expected.end(), {v, v});
    }
    EXPECT_EQ(out, expected);
    audio::release(b);
  }
}

TEST_F(AudioTest, NullOutputPlaysOnTheClockOnceOrLooped) {
  // One second of 8000 Hz mono 16-bit.
  audio::Buffer* once = audio::createBuffer(device_, Pcm(1, 8000, 16), 16000);
  audio::Buffer* looped = audio::createBuffer(device_, Pcm(1, 8000, 16), 16000);
  ASSERT_EQ(audio::play(once, false), 0);
  ASSERT_EQ(audio::play(looped, true), 0);

  // Nothing is mixed in this test, so the clock alone moves the sounds. At 16000 bytes a second,
  // 250 ms is 4000 bytes; the tolerance of 2 is one frame.
  platform::clock::advanceMs(250);
  uint32_t play = 0;
  uint32_t write = 0;
  ASSERT_EQ(audio::getPosition(once, &play, &write), 0);
  EXPECT_NEAR(play, 4000.0, 2.0);
  EXPECT_EQ(write, play + 160);  // a hundredth of a second ahead while playing
  EXPECT_TRUE(Playing(once));

  // After 1250 ms in all, the sound played once has passed its end and reports 0 for both
  // positions. The loop has gone 20000 bytes and stands at 20000 - 16000 = 4000.
  platform::clock::advanceMs(1000);
  EXPECT_FALSE(Playing(once));
  ASSERT_EQ(audio::getPosition(once, &play, &write), 0);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 0u);
  EXPECT_TRUE(Playing(looped));
  ASSERT_EQ(audio::getPosition(looped, &play, nullptr), 0);
  EXPECT_NEAR(play, 4000.0, 2.0);

  // Time that passes after the stop must not count, so the position has to be exactly the one read
  // before.
  ASSERT_EQ(audio::stop(looped), 0);
  platform::clock::advanceMs(500);
  uint32_t stoppedAt = 0;
  ASSERT_EQ(audio::getPosition(looped, &stoppedAt, nullptr), 0);
  EXPECT_EQ(stoppedAt, play);
  // Offset 16000 is one past the last byte and is refused. Offset 1001 lies inside a 2-byte frame
  // and is rounded down to 1000.
  EXPECT_EQ(audio::setPosition(looped, 16000), -1);
  ASSERT_EQ(audio::setPosition(looped, 1001), 0);
  ASSERT_EQ(audio::getPosition(looped, &play, nullptr), 0);
  EXPECT_EQ(play, 1000u);
}

TEST_F(AudioTest, LockHandsOutTwoRegionsWhenItWrapsAndRefusesOversizedLocks) {
  std::vector<uint8_t> bytes(100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  // An idle buffer hands out its own bytes, a playing one a copy.
  for (bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "playing" : "idle");
    audio::Buffer* b = Filled(Pcm(1, 8000, 8), bytes);
    if (playing) {
      ASSERT_EQ(audio::play(b, true), 0);
    }

    audio::LockedRegions r;
    // From byte 90 of 100 only 10 bytes are left, so the other 10 come from the start of the
    // buffer as the second region.
    ASSERT_EQ(audio::lock(b, 90, 20, &r), 0);
    ASSERT_EQ(r.bytes1, 10u);
    ASSERT_EQ(r.bytes2, 10u);
    EXPECT_EQ(r.data1[0], 90);
    EXPECT_EQ(r.data2[0], 0);
    // The refused call is given the same regions and must leave them as they are, since the writes
    // and the unlock below still use them.
    EXPECT_EQ(audio::lock(b, 0, 1, &r), -1) << "a second lock";
    std::memset(r.data1, 0xAA, r.bytes1);
    std::memset(r.data2, 0xBB, r.bytes2);
    // An unlock must hand back the regions just as the lock gave them. A refused unlock keeps the
    // lock in force, which is why the correct one still succeeds afterwards.
    audio::LockedRegions wrong = r;
    wrong.bytes2 = 11;
    EXPECT_EQ(audio::unlock(b, wrong), -1);
    wrong = r;
    wrong.data2 += 1;
    EXPECT_EQ(audio::unlock(b, wrong), -1);
    ASSERT_EQ(audio::unlock(b, r), 0);

    // Locking the whole buffer reads back where the bytes went: the second region to 0 to 9, the
    // first to 90 to 99, and the 80 between them untouched.
    ASSERT_EQ(audio::lock(b, 0, 100, &r), 0);
    EXPECT_EQ(r.bytes2, 0u);
    EXPECT_EQ(r.data1[0], 0xBB);
    EXPECT_EQ(r.data1[9], 0xBB);
    EXPECT_EQ(r.data1[10], 10);
    EXPECT_EQ(r.data1[89], 89);
    EXPECT_EQ(r.data1[90], 0xAA);
    ASSERT_EQ(audio::unlock(b, r), 0);
    EXPECT_EQ(audio::unlock(b, r), -1) << "not locked";

    // One byte too many, a start just past the end, and an empty range are each refused.
    EXPECT_EQ(audio::lock(b, 0, 101, &r), -1);
    EXPECT_EQ(audio::lock(b, 100, 1, &r), -1);
    EXPECT_EQ(audio::lock(b, 0, 0, &r), -1);
    // The same one-byte lock would succeed without the injected fault. The fault is used up by
    // this call, so the next pass can lock again.
    platform::fault::inject("audio.lock", platform::fault::Mode::Once);
    EXPECT_EQ(audio::lock(b, 0, 1, &r), -1);
  }
}

TEST_F(AudioTest, APlayingBufferSoundsItsOldBytesUntilUnlockAndAnIdleOneLockedHoldsStill) {
  // Half a second of 8000 Hz mono 16-bit at 1000, looping.
  std::vector<uint8_t> quiet;
  for (int i = 0; i < 4000; ++i) {
    for (uint8_t byte : Samples16({1000})) quiet.push_back(byte);
  }
  audio::Buffer* b = Filled(Pcm(1, 8000, 16), quiet);
  // Fills the first region only, which is enough because the locks here start at 0 and do not
  // wrap.
  auto write = [](const audio::LockedRegions& r, int value) {
    for (uint32_t i = 0; i + 1 < r.bytes1; i += 2) std::memcpy(r.data1 + i, Samples16({value}).data(), 2);
  };
  // Gives the level heard now. The buffer holds one constant value, so interpolation between its
  // samples cannot change the result; the call also moves a playing buffer on by four output
  // frames.
  auto left = [this] {
    std::vector<int16_t> out(2 * 4);
    audio::mix(device_, out.data(), 4);
    return out[0];
  };
  ASSERT_EQ(audio::play(b, true), 0);
  audio::LockedRegions r;
  ASSERT_EQ(audio::lock(b, 0, 8000, &r), 0);
  write(r, 2000);
  EXPECT_EQ(left(), 1000) << "the written copy waits for the unlock";
  ASSERT_EQ(audio::unlock(b, r), 0);
  EXPECT_EQ(left(), 2000);

  ASSERT_EQ(audio::stop(b), 0);
  // Goes back to the start, so that the positions read below are counted from 0 and not from what
  // the earlier mixes played.
  ASSERT_EQ(audio::setPosition(b, 0), 0);
  ASSERT_EQ(audio::lock(b, 0, 8000, &r), 0);
  write(r, 3000);
  // Play is accepted while the lock is held, but neither mixing nor 100 ms of clock time moves the
  // buffer; it begins at 0 once unlocked.
  ASSERT_EQ(audio::play(b, true), 0);
  EXPECT_EQ(left(), 0) << "a buffer written in place is not read before the unlock";
  platform::clock::advanceMs(100);
  uint32_t play = 99;
  ASSERT_EQ(audio::getPosition(b, &play, nullptr), 0);
  EXPECT_EQ(play, 0u);
  ASSERT_EQ(audio::unlock(b, r), 0);
  EXPECT_EQ(left(), 3000);
  platform::clock::advanceMs(100);
  ASSERT_EQ(audio::getPosition(b, &play, nullptr), 0);
  // 100 ms at 16000 bytes a second is 1600. The four output frames mixed after the unlock are less
  // than one frame at 8000 Hz and fit in the tolerance.
  EXPECT_NEAR(play, 1600.0, 4.0);
}

// Rates above the output rate are accepted. Refused are 24 bits, three channels, a rate of 0, a
// block size that does not match the format, and a size that is 0 or not whole frames: 402 is no
// multiple of 4.
TEST_F(AudioTest, BuffersTakeOnlyPlayablePcmAndThePrimaryOnlyStoresItsFormat) {
  EXPECT_NE(audio::createBuffer(device_, Pcm(2, 96000, 16), 400), nullptr);
  EXPECT_EQ(audio::createBuffer(device_, Pcm(1, 8000, 24), 300), nullptr);
  EXPECT_EQ(audio::createBuffer(device_, Pcm(3, 8000, 16), 600), nullptr);
  EXPECT_EQ(audio::createBuffer(device_, Pcm(1, 0, 16), 200), nullptr);
  EXPECT_EQ(audio::createBuffer(device_, audio::PcmFormat{2, 8000, 16, 0, 0}, 400), nullptr);
  EXPECT_EQ(audio::createBuffer(device_, Pcm(2, 8000, 16), 402), nullptr) << "not whole frames";
  EXPECT_EQ(audio::createBuffer(device_, Pcm(2, 8000, 16), 0), nullptr);

  // The primary buffer keeps a format and gives it back, but has no bytes to lock. A secondary
  // buffer's format is fixed when it is made, so even setting the same one again is refused.
  audio::Buffer* primary = audio::createPrimaryBuffer(device_);
  ASSERT_NE(primary, nullptr);
  ASSERT_EQ(audio::setFormat(primary, Pcm(1, 22050, 8)), 0);
  audio::PcmFormat stored;
  ASSERT_EQ(audio::getFormat(primary, &stored), 0);
  EXPECT_EQ(stored.sampleRate, 22050);
  EXPECT_EQ(stored.blockAlign, 1);
  audio::LockedRegions r;
  EXPECT_EQ(audio::lock(primary, 0, 1, &r), -1);
  audio::Buffer* secondary = audio::createBuffer(device_, Pcm(1, 8000, 8), 10);
  EXPECT_EQ(audio::setFormat(secondary, Pcm(1, 8000, 8)), -1);
}

TEST_F(AudioTest, ABufferMadeFromABlockSoundsItAndARefusedBlockStaysTheCallers) {
  const std::vector<uint8_t> samples = Samples16({1000, -2000, 3000, -4000});
  // Refused as createBuffer refuses: the block is still the caller's to free.
  for (uint32_t bytes : {0u, 7u}) {
    void* block = std::malloc(samples.size());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(audio::createBufferFromBlock(device_, Pcm(2, 44100, 16), block, bytes), nullptr) << bytes;
    std::free(block);
  }
  // The block must come from malloc and is not freed here: once the call succeeds it belongs to
  // the buffer.
  void* block = std::malloc(samples.size());
  ASSERT_NE(block, nullptr);
  std::memcpy(block, samples.data(), samples.size());
  audio::Buffer* b = audio::createBufferFromBlock(device_, Pcm(2, 44100, 16), block, 8);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(audio::play(b, false), 0);
  std::vector<int16_t> out(2 * 3, 123);
  audio::mix(device_, out.data(), 3);
  // The 8 bytes are two stereo frames at the output rate, heard unchanged; the third frame is past
  // the end and silent.
  EXPECT_EQ(out, (std::vector<int16_t>{1000, -2000, 3000, -4000, 0, 0}));
  audio::release(b);  // frees the block
}

}  // namespace
