// The samples every sound format decodes to, loaded whole and streamed from
// memory and from the file: the WAVE codecs give exactly the values their
// codes stand for, block after block; Ogg Vorbis and MPEG audio give back
// the waveform that was encoded, within what the codec loses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "engine/sound/sound.h"
#include "engine/sound/sound_handles.h"
#include "engine/sound/sound_state.h"
#include "engine/sound/stream_sound.h"
#include "platform/audio.h"
#include "sound_fixture.h"

using soundtest::Chunk;
using soundtest::FmtBody;
using soundtest::Le16;
using soundtest::Riff;

namespace {

struct LoadType {
  const char* name;
  int type;
};
constexpr LoadType kLoadTypes[] = {
    {"loaded whole", kLoadDecodeWhole},
    {"streamed from memory", kLoadStreamFromMemory},
    {"streamed from the file", kLoadStreamFromFile},
};

std::string Samples16(const std::vector<int>& samples) {
  std::string s;
  for (int v : samples) s += Le16(v);
  return s;
}

std::vector<int> FromSamples16(const std::string& pcm) {
  std::vector<int> samples;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    samples.push_back(static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<uint8_t>(pcm[i]) | (static_cast<uint8_t>(pcm[i + 1]) << 8))));
  }
  return samples;
}

std::string Wave(const std::string& fmt, const std::string& data) {
  return Riff("WAVE", Chunk("fmt ", fmt) + Chunk("data", data));
}

// The same codes again and again, and the 16-bit values they stand for.
struct CodeRun {
  std::string file;
  std::string pcm;
};
CodeRun Companded(int tag, const std::vector<std::pair<int, int>>& codes, int repeats) {
  std::string data;
  std::vector<int> samples;
  for (int r = 0; r < repeats; ++r) {
    for (const auto& [code, value] : codes) {
      data.push_back(static_cast<char>(code));
      samples.push_back(value);
    }
  }
  return {Wave(FmtBody(tag, 1, 8000, 8, 1), data), Samples16(samples)};
}

// IMA ADPCM blocks of 8 bytes (9 samples) that differ only in their header
// sample: the same codes from step index 0 give the same steps from it.
CodeRun ImaAdpcmBlocks(int blocks, int rate = 11025) {
  const int steps[9] = {0, 4, 15, 13, 14, 15, 16, 17, -1};
  std::string data;
  std::vector<int> samples;
  for (int k = 0; k < blocks; ++k) {
    const int first = k * 997 % 20000 - 10000;
    data += Le16(first) + std::string("\x00\x00\x73\x08\x00\xF0", 6);
    for (int step : steps) samples.push_back(first + step);
  }
  return {Wave(FmtBody(0x11, 1, rate, 4, 8) + Le16(2) + Le16(9), data), Samples16(samples)};
}

// Microsoft ADPCM blocks of 9 bytes (6 samples), predictor 1 (twice the
// last sample less the one before) and delta 16, whose two header samples
// move together: the block moves with them.
CodeRun MsAdpcmBlocks(int blocks) {
  const int worked[6] = {50, 100, 166, 296, 407, 518};
  std::string coefficients;
  for (int c : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232}) coefficients += Le16(c);
  std::string data;
  std::vector<int> samples;
  for (int k = 0; k < blocks; ++k) {
    const int shift = k * 331 % 20000 - 10000;
    data += std::string("\x01\x10\x00", 3) + Le16(100 + shift) + Le16(50 + shift) + "\x14\xF0";
    for (int v : worked) samples.push_back(v + shift);
  }
  return {Wave(FmtBody(2, 1, 11025, 4, 9) + Le16(32) + Le16(6) + Le16(7) + coefficients, data), Samples16(samples)};
}

class SampleValuesTest : public soundtest::SoundTest {
 protected:
  // Loads the file the given way: a whole sound's data, or the first
  // `bytes` of a stream's ring after the first fill (four seconds: the
  // data, then silence).  Empty when the load fails.
  std::string Decoded(const std::string& name, int loadType, size_t bytes) {
    SoundState().loadType = loadType;
    const int handle = LoadSound(name.c_str());
    SoundState().loadType = kLoadDecodeWhole;
    if (handle == -1) return {};
    const SoundRecord* r = GetSoundRecord(handle);
    std::string pcm;
    if (loadType == kLoadDecodeWhole) {
      pcm.assign(static_cast<const char*>(r->data), static_cast<size_t>(r->dataSize));
    } else {
      platform::audio::LockedRegions regions;
      if (platform::audio::lock(r->buffers[0], 0, static_cast<uint32_t>(bytes), &regions) == 0) {
        pcm.assign(reinterpret_cast<const char*>(regions.data1), regions.bytes1);
        platform::audio::unlock(r->buffers[0], regions);
      } else {
        ADD_FAILURE() << "the ring cannot be read";
      }
    }
    EXPECT_EQ(r->format->formatTag, kWaveFormatPcm);
    EXPECT_EQ(r->format->extraSize, 0);
    EXPECT_EQ(DeleteSoundHandle(handle, 0), 0);
    return pcm;
  }
};

TEST_F(SampleValuesTest, WaveCodecsGiveTheSamplesOfTheirCodesLoadedOrStreamed) {
  std::string ramp;  // 2.5 seconds at 8000 Hz in stereo
  for (int i = 0; i < 20000; ++i) ramp += Le16(i - 10000) + Le16(10000 - 3 * i);
  std::string bytes8;
  for (int i = 0; i < 20000; ++i) bytes8.push_back(static_cast<char>(i * 7));
  // A-law and mu-law codes of both signs and of the least and greatest
  // magnitudes.
  const CodeRun aLaw =
      Companded(6, {{0xD5, 8}, {0x55, -8}, {0xAA, 32256}, {0x2A, -32256}, {0x80, 5504}, {0, -5504}}, 3400);
  const CodeRun muLaw =
      Companded(7, {{0xFF, 0}, {0x7F, 0}, {0x80, 32124}, {0, -32124}, {0xC0, 1884}, {0x40, -1884}}, 3400);
  // Over two seconds each, so that a stream converts them piece by piece,
  // in pieces that end inside a block.
  const CodeRun ima = ImaAdpcmBlocks(3000);
  const CodeRun ms = MsAdpcmBlocks(4500);
  struct Case {
    const char* name;
    std::string file;
    std::string pcm;
    char silence;
  };
  const Case cases[] = {
      {"16-bit PCM", Wave(FmtBody(1, 2, 8000, 16, 4), ramp), ramp, '\0'},
      {"8-bit PCM", Wave(FmtBody(1, 1, 8000, 8, 1), bytes8), bytes8, '\x80'},
      {"A-law", aLaw.file, aLaw.pcm, '\0'},
      {"mu-law", muLaw.file, muLaw.pcm, '\0'},
      {"IMA ADPCM", ima.file, ima.pcm, '\0'},
      {"Microsoft ADPCM", ms.file, ms.pcm, '\0'},
  };
  constexpr size_t kAfter = 64;  // bytes of the ring checked past the data
  for (const Case& c : cases) {
    Put("case.wav", c.file);
    for (const LoadType& load : kLoadTypes) {
      SCOPED_TRACE(std::string(c.name) + ", " + load.name);
      const std::string pcm = Decoded("case.wav", load.type, c.pcm.size() + kAfter);
      const std::string expected = load.type == kLoadDecodeWhole ? c.pcm : c.pcm + std::string(kAfter, c.silence);
      ASSERT_EQ(pcm.size(), expected.size());
      // Where they part, rather than two long strings.
      size_t at = 0;
      while (at < pcm.size() && pcm[at] == expected[at]) ++at;
      EXPECT_EQ(at, pcm.size()) << "bytes differ from byte " << at;
    }
  }
}

// A part queued after the first is converted to the sound's format, the
// first part's: here 16-bit mono at 8000 Hz.
TEST_F(SampleValuesTest, ALaterPartOfAStreamIsConvertedToTheFirstPartsFormat) {
  std::string first;
  for (int i = 0; i < 800; ++i) first += Le16(1000 + i);
  WAVEFORMATEX format{kWaveFormatPcm, 1, 8000, 16000, 2, 16, 0};
  std::string bytes8;
  std::vector<int> from8;
  std::string stereo;
  std::vector<int> mixed;
  for (int i = 0; i < 1000; ++i) {
    bytes8 += std::string("\x00\x80\xFF\x40", 4);
    from8.insert(from8.end(), {-32768, 0, 32512, -16384});
    stereo += Le16(i - 500) + Le16(3 * i - 700);
    mixed.push_back(2 * i - 600);  // the two channels' mean
  }
  const CodeRun aLaw = Companded(6, {{0xD5, 8}, {0xAA, 32256}, {0x2A, -32256}}, 1000);
  const CodeRun ima = ImaAdpcmBlocks(500, 8000);
  const struct {
    const char* name;
    std::string file;
    std::string pcm;
  } cases[] = {
      {"8-bit PCM", Wave(FmtBody(1, 1, 8000, 8, 1), bytes8), Samples16(from8)},
      {"16-bit stereo PCM", Wave(FmtBody(1, 2, 8000, 16, 4), stereo), Samples16(mixed)},
      {"A-law", aLaw.file, aLaw.pcm},
      {"IMA ADPCM", ima.file, ima.pcm},
  };
  constexpr size_t kAfter = 64;
  for (const auto& c : cases) {
    Put("later.wav", c.file);
    for (const LoadType& load : kLoadTypes) {
      SCOPED_TRACE(std::string(c.name) + ", " + load.name);
      const int handle = AddSoundData(-1);
      ASSERT_EQ(AddSreamSound(nullptr, 0, handle, kPartPcmInMemory, nullptr, first.data(),
                              static_cast<int>(first.size()), &format, static_cast<int>(sizeof format)),
                0);
      ASSERT_EQ(AddStreamSoundFile("later.wav", 0, handle, load.type), 0);
      ASSERT_EQ(SetupStreamSound(handle), 0);
      const std::string expected = first + c.pcm + std::string(kAfter, '\0');
      const SoundRecord* r = GetSoundRecord(handle);
      platform::audio::LockedRegions regions;
      ASSERT_EQ(platform::audio::lock(r->buffers[0], 0, static_cast<uint32_t>(expected.size()), &regions), 0);
      const std::string ring(reinterpret_cast<const char*>(regions.data1), regions.bytes1);
      platform::audio::unlock(r->buffers[0], regions);
      EXPECT_TRUE(ring == expected) << "bytes differ from byte "
                                    << std::mismatch(ring.begin(), ring.end(), expected.begin()).first - ring.begin();
      ASSERT_EQ(DeleteSoundHandle(handle, 0), 0);
    }
  }
}

// Sweeps that never repeat, a different one a channel, so that a delay, a
// swap of the channels or a wrong byte order cannot pass for the waveform.
std::vector<int> Sweeps(int frames, int channels) {
  std::vector<int> samples;
  double left = 0;
  double right = 0;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / frames;
    left += 2 * std::numbers::pi * (300 + 2700 * t) / 44100;
    right += 2 * std::numbers::pi * (2500 - 2000 * t) / 44100;
    samples.push_back(static_cast<int>(10000 * std::sin(left)));
    if (channels == 2) samples.push_back(static_cast<int>(7000 * std::sin(right)));
  }
  return samples;
}

// How far a decoded channel lies from the source: the energy of the
// difference over the energy of the source.
double Distance(const std::vector<int>& source, const std::vector<int>& decoded, int channels, int channel) {
  double error = 0;
  double energy = 0;
  for (size_t i = static_cast<size_t>(channel); i < source.size(); i += static_cast<size_t>(channels)) {
    const double d = decoded[i] - source[i];
    error += d * d;
    energy += static_cast<double>(source[i]) * source[i];
  }
  return error / energy;
}

TEST_F(SampleValuesTest, OggVorbisAndMpegAudioGiveBackTheEncodedWaveformLoadedOrStreamed) {
  constexpr int kFrames = 44100;
  const std::vector<int> sources[2] = {Sweeps(kFrames, 1), Sweeps(kFrames, 2)};
  Put("mono.wav", soundtest::PcmWave(1, 44100, 16, Samples16(sources[0])));
  Put("stereo.wav", soundtest::PcmWave(2, 44100, 16, Samples16(sources[1])));
  if (!Encode("oggenc -Q -o mono.ogg mono.wav && oggenc -Q -o stereo.ogg stereo.wav") ||
      !Encode("lame --quiet -b 128 mono.wav mono.mp3 && lame --quiet -b 128 stereo.wav stereo.mp3")) {
    GTEST_SKIP() << "the encoders are not installed";
  }
  for (const char* name : {"mono.ogg", "stereo.ogg", "mono.mp3", "stereo.mp3"}) {
    const int channels = name[0] == 'm' ? 1 : 2;
    const std::vector<int>& source = sources[channels - 1];
    for (const LoadType& load : kLoadTypes) {
      SCOPED_TRACE(std::string(name) + ", " + load.name);
      const std::vector<int> decoded = FromSamples16(Decoded(name, load.type, source.size() * 2));
      ASSERT_EQ(decoded.size(), source.size());
      for (int channel = 0; channel < channels; ++channel) {
        // A fiftieth of the energy: these codecs lose under an eighth of
        // that here; a waveform a frame late or a seventh off in level, or
        // noise, lose more.
        EXPECT_LT(Distance(source, decoded, channels, channel), 0.02) << "channel " << channel;
      }
    }
  }
}

}  // namespace
