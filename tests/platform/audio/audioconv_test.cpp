#include "platform/audioconv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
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

// The values of the codes 0x80 to 0xFF: the decoder outputs of the G.711
// tables in 16 bits (A-law's 13-bit values times 8, mu-law's 14-bit values
// times 4).  Each code below 0x80 gives the negative of the code 0x80 above.
constexpr int kALawFrom0x80[128] = {
    5504,  5248,  6016,  5760,  4480,  4224,  4992,  4736,  7552,  7296,  8064,  7808,  6528,  6272,  7040,  6784,
    2752,  2624,  3008,  2880,  2240,  2112,  2496,  2368,  3776,  3648,  4032,  3904,  3264,  3136,  3520,  3392,
    22016, 20992, 24064, 23040, 17920, 16896, 19968, 18944, 30208, 29184, 32256, 31232, 26112, 25088, 28160, 27136,
    11008, 10496, 12032, 11520, 8960,  8448,  9984,  9472,  15104, 14592, 16128, 15616, 13056, 12544, 14080, 13568,
    344,   328,   376,   360,   280,   264,   312,   296,   472,   456,   504,   488,   408,   392,   440,   424,
    88,    72,    120,   104,   24,    8,     56,    40,    216,   200,   248,   232,   152,   136,   184,   168,
    1376,  1312,  1504,  1440,  1120,  1056,  1248,  1184,  1888,  1824,  2016,  1952,  1632,  1568,  1760,  1696,
    688,   656,   752,   720,   560,   528,   624,   592,   944,   912,   1008,  976,   816,   784,   880,   848,
};
constexpr int kMuLawFrom0x80[128] = {
    32124, 31100, 30076, 29052, 28028, 27004, 25980, 24956, 23932, 22908, 21884, 20860, 19836, 18812, 17788, 16764,
    15996, 15484, 14972, 14460, 13948, 13436, 12924, 12412, 11900, 11388, 10876, 10364, 9852,  9340,  8828,  8316,
    7932,  7676,  7420,  7164,  6908,  6652,  6396,  6140,  5884,  5628,  5372,  5116,  4860,  4604,  4348,  4092,
    3900,  3772,  3644,  3516,  3388,  3260,  3132,  3004,  2876,  2748,  2620,  2492,  2364,  2236,  2108,  1980,
    1884,  1820,  1756,  1692,  1628,  1564,  1500,  1436,  1372,  1308,  1244,  1180,  1116,  1052,  988,   924,
    876,   844,   812,   780,   748,   716,   684,   652,   620,   588,   556,   524,   492,   460,   428,   396,
    372,   356,   340,   324,   308,   292,   276,   260,   244,   228,   212,   196,   180,   164,   148,   132,
    120,   112,   104,   96,    88,    80,    72,    64,    56,    48,    40,    32,    24,    16,    8,     0,
};

TEST(AudioConv, EveryCompandedCodeDecodesToItsG711Value) {
  std::vector<uint8_t> codes(256);
  for (int code = 0; code < 256; ++code) codes[code] = static_cast<uint8_t>(code);
  struct Law {
    const char* name;
    uint16_t tag;
    const int* from0x80;
  };
  for (const Law& law :
       {Law{"A-law", conv::tag::ALaw, kALawFrom0x80}, Law{"mu-law", conv::tag::MuLaw, kMuLawFrom0x80}}) {
    SCOPED_TRACE(law.name);
    const std::vector<int> samples = Decode(Format(law.tag, 1, 8, 1), codes);
    ASSERT_EQ(samples.size(), 256u);
    for (int code = 0; code < 256; ++code) {
      const int expected = code >= 0x80 ? law.from0x80[code - 0x80] : -law.from0x80[code];
      EXPECT_EQ(samples[code], expected) << "code 0x" << std::hex << code;
    }
  }
}

// One block for every 4-bit code, followed by a second code that shows the
// step the first one left.  IMA ADPCM: sample 1000 at step index 8 (step 16);
// code c adds 2 + 4 * (c & 7), subtracted from code 8 up; then code 7 adds
// s/8 + s/4 + s/2 + s of the new step s: 25 at index 7 after codes 0-3
// (step 14), 34 at 10 (19), 41 at 12 (23), 52 at 14 (28), 63 at 16 (34).
// Microsoft ADPCM: predictor 0 (the last sample), delta 100 and last sample
// 1000; code c adds 100 times its value as a signed 4-bit number (8 to 15
// are -8 to -1); then code 1 adds the adapted delta, adaptation[c] * 100 /
// 256 (230: 89, 307: 119, 409: 159, 512: 200, 614: 239, 768: 300).
TEST(AudioConv, EveryAdpcmCodeDecodesToItsWorkedSamples) {
  struct Case {
    int code;
    int ima[2];
    int ms[2];
  };
  const Case cases[] = {
      {0, {1002, 1027}, {1000, 1089}}, {1, {1006, 1031}, {1100, 1189}}, {2, {1010, 1035}, {1200, 1289}},
      {3, {1014, 1039}, {1300, 1389}}, {4, {1018, 1052}, {1400, 1519}}, {5, {1022, 1063}, {1500, 1659}},
      {6, {1026, 1078}, {1600, 1800}}, {7, {1030, 1093}, {1700, 1939}}, {8, {998, 1023}, {200, 500}},
      {9, {994, 1019}, {300, 539}},    {10, {990, 1015}, {400, 600}},   {11, {986, 1011}, {500, 659}},
      {12, {982, 1016}, {600, 719}},   {13, {978, 1019}, {700, 789}},   {14, {974, 1026}, {800, 889}},
      {15, {970, 1033}, {900, 989}},
  };
  std::vector<uint8_t> ima;
  std::vector<uint8_t> ms;
  for (const Case& c : cases) {
    const auto code = static_cast<uint8_t>(c.code);
    // Predictor, step index, reserved; then nibbles low first.
    ima.insert(ima.end(), {0xE8, 0x03, 8, 0, static_cast<uint8_t>(0x70 | code), 0, 0, 0});
    // Predictor, delta, last sample, the one before; then nibbles high first.
    ms.insert(ms.end(), {0, 100, 0, 0xE8, 0x03, 0, 0, static_cast<uint8_t>(code << 4 | 1)});
  }
  const std::vector<int> imaSamples = Decode(Format(conv::tag::ImaAdpcm, 1, 4, 8), ima);
  const std::vector<int> msSamples = Decode(Format(conv::tag::MsAdpcm, 1, 4, 8), ms);
  ASSERT_EQ(imaSamples.size(), 16u * 9);
  ASSERT_EQ(msSamples.size(), 16u * 4);
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    const size_t imaBlock = static_cast<size_t>(c.code) * 9;
    EXPECT_EQ(imaSamples[imaBlock], 1000);
    EXPECT_EQ(imaSamples[imaBlock + 1], c.ima[0]) << "IMA ADPCM";
    EXPECT_EQ(imaSamples[imaBlock + 2], c.ima[1]) << "IMA ADPCM";
    const size_t msBlock = static_cast<size_t>(c.code) * 4;
    EXPECT_EQ(msSamples[msBlock + 1], 1000);
    EXPECT_EQ(msSamples[msBlock + 2], c.ms[0]) << "Microsoft ADPCM";
    EXPECT_EQ(msSamples[msBlock + 3], c.ms[1]) << "Microsoft ADPCM";
  }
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

// Step index 88 (step 32767) is the last of the table: a header may name
// it, and a code that would move past it stays there.  A header index
// beyond it is taken as 88.  From sample 0, code 1 adds 4095 + 8191 at
// step 32767; code 12 subtracts 4095 + 32767 (clipped to -32768) and keeps
// the index at 88; each code 0 then adds an eighth of the step, the index
// falling by one (29794, 27086, 24623, ...).
TEST(AudioConv, ImaAdpcmStepIndexStopsAt88) {
  struct Case {
    int headerIndex;
    uint8_t codes;  // the first two nibbles, low first; the rest are 0
    std::vector<int> samples;
  };
  const std::vector<int> upFrom88{0, 12286, 16010, 19395, 22472, 25270, 27813, 30125, 32227};
  const Case cases[] = {
      {88, 0x01, upFrom88},
      {89, 0x01, upFrom88},
      {255, 0x01, upFrom88},
      {88, 0x1C, {0, -32768, -20482, -16758, -13373, -10296, -7498, -4955, -2643}},
      {87, 0x01, {0, 11172, 14557, 17634, 20432, 22975, 25287, 27389, 29300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("header index " + std::to_string(c.headerIndex) + ", codes " + std::to_string(c.codes));
    EXPECT_EQ(
        Decode(Format(conv::tag::ImaAdpcm, 1, 4, 8), {0, 0, static_cast<uint8_t>(c.headerIndex), 0, c.codes, 0, 0, 0}),
        c.samples);
  }
}

TEST(AudioConv, MsAdpcmBlocksPredictFromTwoSamplesAndAdaptTheDelta) {
  // Predictor 1 (512, -256), delta 16, samples 100 and 50; nibbles high first.
  EXPECT_EQ(Decode(Format(conv::tag::MsAdpcm, 1, 4, 9), {1, 16, 0, 100, 0, 50, 0, 0x14, 0xF0}),
            (std::vector<int>{50, 100, 166, 296, 407, 518}));
  // Stereo: the header's fields a channel at a time (predictors, deltas,
  // last samples, the ones before), then nibbles left and right in turn.
  // The right channel: predictor 0, delta 100, samples 7 and 1000; code 2
  // adds 200, then code 1 the adapted delta, 89.
  EXPECT_EQ(
      Decode(Format(conv::tag::MsAdpcm, 2, 4, 16), {1, 0, 16, 0, 100, 0, 100, 0, 0xE8, 0x03, 50, 0, 7, 0, 0x12, 0x41}),
      (std::vector<int>{50, 7, 100, 1000, 166, 1200, 296, 1289}));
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

TEST(AudioConv, TheExtraBytesOfAnAdpcmFormatSetItsSamplesPerBlockAndCoefficients) {
  // IMA ADPCM blocks of 8 bytes hold 9 samples; two bytes of extra say 5.
  // Step index 0 (step 7): each code 1 adds 1.
  conv::WaveFormat ima = Format(conv::tag::ImaAdpcm, 1, 4, 8);
  const uint8_t imaExtra[2] = {5, 0};
  ima.extra = imaExtra;
  ima.extraSize = sizeof imaExtra;
  EXPECT_EQ(Decode(ima, {100, 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 200, 0, 0, 0, 0x11, 0x11, 0x11, 0x11}),
            (std::vector<int>{100, 101, 102, 103, 104, 200, 201, 202, 203, 204}));

  // Microsoft ADPCM: 3 samples a block and a table of exactly one pair of
  // coefficients, (512, -256), in 8 bytes of extra.  From the samples 0 and
  // 1000, code 1 at delta 100 gives 2 * 1000 - 0 + 100.
  conv::WaveFormat ms = Format(conv::tag::MsAdpcm, 1, 4, 8);
  const uint8_t msExtra[8] = {3, 0, 1, 0, 0x00, 0x02, 0x00, 0xFF};
  ms.extra = msExtra;
  ms.extraSize = sizeof msExtra;
  EXPECT_EQ(Decode(ms, {0, 100, 0, 0xE8, 0x03, 0, 0, 0x10}), (std::vector<int>{0, 1000, 2100}));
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
