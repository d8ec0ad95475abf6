#include "platform/audioconv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/mpeg_audio_frame.h"

namespace conv = platform::audioconv;

namespace {

conv::WaveFormat Format(uint16_t tag, int channels, int bits, int blockAlign, uint32_t rate = 8000) {
  conv::WaveFormat f;
  f.tag = tag;
  f.channels = static_cast<uint16_t>(channels);
  f.sampleRate = rate;
  f.bitsPerSample = static_cast<uint16_t>(bits);
  f.blockAlign = static_cast<uint16_t>(blockAlign);
  f.bytesPerSecond = rate * static_cast<uint32_t>(blockAlign);
  return f;
}

conv::WaveFormat Pcm(int channels, int bits, uint32_t rate = 8000) {
  return Format(conv::tag::Pcm, channels, bits, channels * bits / 8, rate);
}

// Converts all of `source` to 16-bit PCM of the source's channels.
std::vector<int> Decode(const conv::WaveFormat& source, const std::vector<uint8_t>& bytes) {
  conv::WaveFormat target;
  EXPECT_EQ(conv::suggestPcm(source, &target), 0);
  conv::Converter* c = conv::open(source, target);
  EXPECT_NE(c, nullptr);
  if (c == nullptr) return {};
  std::vector<uint8_t> out(conv::destinationSize(c, bytes.data(), bytes.size()));
  size_t used = 0;
  size_t written = 0;
  EXPECT_EQ(conv::convert(c, bytes.data(), bytes.size(), out.data(), out.size(), &used, &written), 0);
  conv::close(c);
  std::vector<int> samples;
  for (size_t i = 0; i + 1 < written; i += 2) {
    samples.push_back(static_cast<int16_t>(static_cast<uint16_t>(out[i] | (out[i + 1] << 8))));
  }
  return samples;
}

TEST(AudioConv, CompandedCodesDecodeToTheirLinearValues) {
  EXPECT_EQ(Decode(Format(conv::tag::MuLaw, 1, 8, 1), {0xFF, 0x00, 0x80}), (std::vector<int>{0, -32124, 32124}));
  EXPECT_EQ(Decode(Format(conv::tag::ALaw, 1, 8, 1), {0xD5, 0x55, 0xAA}), (std::vector<int>{8, -8, 32256}));
}

TEST(AudioConv, ImaAdpcmBlocksDecodeNibblesLowFirstWithChannelsInWords) {
  // Mono: header sample 100 at step index 0, then eight nibbles.
  EXPECT_EQ(Decode(Format(conv::tag::ImaAdpcm, 1, 4, 8), {100, 0, 0, 0, 0x73, 0x08, 0x00, 0xF0}),
            (std::vector<int>{100, 104, 115, 113, 114, 115, 116, 117, 99}));
  // Stereo: a word of the left channel (all +1), then one of the right (all -1).
  const std::vector<int> stereo = Decode(Format(conv::tag::ImaAdpcm, 2, 4, 16),
                                         {0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 0x99, 0x99, 0x99, 0x99});
  ASSERT_EQ(stereo.size(), 18u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(stereo[2 * i], i);
    EXPECT_EQ(stereo[2 * i + 1], -i);
  }
  // The step index from the file is bounded to the table.
  EXPECT_EQ(Decode(Format(conv::tag::ImaAdpcm, 1, 4, 8), {0, 0, 200, 0, 0, 0, 0, 0}).size(), 9u);
}

TEST(AudioConv, MsAdpcmBlocksPredictFromTwoSamplesAndAdaptTheDelta) {
  // Predictor 1 (512, -256), delta 16, samples 100 and 50; nibbles high first.
  EXPECT_EQ(Decode(Format(conv::tag::MsAdpcm, 1, 4, 9), {1, 16, 0, 100, 0, 50, 0, 0x14, 0xF0}),
            (std::vector<int>{50, 100, 166, 296, 407, 518}));
  // A predictor beyond the coefficient table is corrupt data.
  conv::WaveFormat source = Format(conv::tag::MsAdpcm, 1, 4, 9);
  conv::WaveFormat target;
  ASSERT_EQ(conv::suggestPcm(source, &target), 0);
  conv::Converter* c = conv::open(source, target);
  ASSERT_NE(c, nullptr);
  const uint8_t bad[9] = {7, 16, 0, 0, 0, 0, 0, 0, 0};
  uint8_t out[64];
  size_t used = 0;
  size_t written = 0;
  EXPECT_EQ(conv::convert(c, bad, sizeof bad, out, sizeof out, &used, &written), -1);
  conv::close(c);
}

TEST(AudioConv, PcmChangesBitsAndChannelsAndOutputWaitsForRoom) {
  conv::Converter* c = conv::open(Pcm(2, 16), Pcm(1, 8));
  ASSERT_NE(c, nullptr);
  const uint8_t stereo16[8] = {0xE8, 0x03, 0xB8, 0x0B, 0x00, 0x80, 0x00, 0x80};  // (1000, 3000), (-32768, -32768)
  uint8_t out[2] = {};
  size_t used = 0;
  size_t written = 0;
  ASSERT_EQ(conv::convert(c, stereo16, sizeof stereo16, out, 1, &used, &written), 0);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(used, 8u) << "taken in whole; the frame that did not fit waits";
  EXPECT_EQ(out[0], 135);
  ASSERT_EQ(conv::convert(c, nullptr, 0, out + 1, 1, &used, &written), 0);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(out[1], 0);
  conv::close(c);

  c = conv::open(Pcm(1, 8), Pcm(2, 16));
  ASSERT_NE(c, nullptr);
  const uint8_t mono8[2] = {0x80, 0xFF};
  uint8_t wide[8] = {};
  ASSERT_EQ(conv::convert(c, mono8, 2, wide, sizeof wide, &used, &written), 0);
  EXPECT_EQ(written, 8u);
  const uint8_t expected[8] = {0, 0, 0, 0, 0x00, 0x7F, 0x00, 0x7F};
  EXPECT_EQ(std::memcmp(wide, expected, 8), 0);
  conv::close(c);
}

TEST(AudioConv, UnknownFormatsAndRateChangesAreRefused) {
  conv::WaveFormat target;
  EXPECT_EQ(conv::suggestPcm(Format(0x0161, 2, 16, 4), &target), -1);
  EXPECT_EQ(conv::open(Format(0x0161, 2, 16, 4), Pcm(2, 16)), nullptr);
  EXPECT_EQ(conv::open(Pcm(1, 16, 8000), Pcm(1, 16, 11025)), nullptr);
  EXPECT_EQ(conv::open(Pcm(1, 16), Format(conv::tag::Pcm, 1, 24, 3)), nullptr);
  EXPECT_EQ(conv::open(Format(conv::tag::ImaAdpcm, 1, 4, 3), Pcm(1, 16)), nullptr) << "block smaller than its header";
}

TEST(MpegFrame, HeadersGiveTheirFrameLengths) {
  struct Case {
    uint8_t bytes[4];
    int layer;
    int rate;
    int frameBytes;
  };
  const Case cases[] = {
      {{0xFF, 0xFB, 0x90, 0x00}, 3, 44100, 417},  // MPEG-1 Layer III, 128 kbit/s
      {{0xFF, 0xFB, 0x92, 0xC0}, 3, 44100, 418},  // the same padded, mono
      {{0xFF, 0xF3, 0x80, 0x00}, 3, 22050, 208},  // MPEG-2 Layer III, 64 kbit/s
      {{0xFF, 0xF5, 0xD4, 0x00}, 2, 24000, 864},  // MPEG-2 Layer II, 144 kbit/s
      {{0xFF, 0xFF, 0x10, 0x00}, 1, 44100, 32},   // MPEG-1 Layer I, 32 kbit/s
      {{0xFF, 0xFB, 0x00, 0x00}, 3, 44100, 0},    // free format
  };
  for (const Case& c : cases) {
    platform::mpeg::FrameHeader h;
    ASSERT_TRUE(platform::mpeg::parseFrameHeader(c.bytes, &h));
    EXPECT_EQ(h.layer, c.layer);
    EXPECT_EQ(h.sampleRate, c.rate);
    EXPECT_EQ(h.frameBytes, c.frameBytes);
  }
  const uint8_t invalid[][4] = {{0xFF, 0xF9, 0x90, 0x00},   // layer 0
                                {0xFF, 0xFB, 0xF0, 0x00},   // bitrate index 15
                                {0xFF, 0xFB, 0x9C, 0x00},   // rate index 3
                                {0xFF, 0xEB, 0x90, 0x00},   // reserved version
                                {0xFE, 0xFB, 0x90, 0x00}};  // no sync
  for (const auto& bytes : invalid) {
    platform::mpeg::FrameHeader h;
    EXPECT_FALSE(platform::mpeg::parseFrameHeader(bytes, &h));
  }
}

}  // namespace
