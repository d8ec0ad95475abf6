#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/sound/sound.h"
#include "engine/sound/sound_decode.h"
#include "engine/sound/sound_handles.h"
#include "engine/sound/sound_state.h"
#include "engine/sound/stream_sound.h"
#include "platform/audio.h"
#include "platform/testing/fault_testing.h"
#include "sound_fixture.h"

using soundtest::Chunk;
using soundtest::FmtBody;
using soundtest::Le16;
using soundtest::Le32;
using soundtest::Mp3Frames;
using soundtest::PcmWave;
using soundtest::Ramp16;
using soundtest::Riff;

namespace {

class SoundDecodeTest : public soundtest::SoundTest {
 protected:
  // The first `bytes` bytes of a loaded sound's buffer.
  std::string BufferStart(int handle, uint32_t bytes) {
    platform::audio::LockedRegions r;
    platform::audio::Buffer* b = GetSoundRecord(handle)->buffers[0];
    EXPECT_EQ(platform::audio::lock(b, 0, bytes, &r), 0);
    std::string s(reinterpret_cast<char*>(r.data1), r.bytes1);
    platform::audio::unlock(b, r);
    return s;
  }
};

// The process's resident memory in bytes: now, or at its highest since the
// last reset of the mark.
size_t ResidentBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::strtoull(line.c_str() + std::strlen(field), nullptr, 10) * 1024;
  }
  return 0;
}
bool ResetResidentPeak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush); }

struct HostileWave {
  const char* name;
  std::string file;
  int dataSize;  // -1: refused
};

// Broken and hostile WAVE files over 200 bytes of PCM (the first case's
// data) and what a whole load keeps of each.
std::vector<HostileWave> HostileWaves() {
  const std::string pcm = Ramp16(50, 2, 100);  // 200 bytes
  const std::string fmtBody = FmtBody(1, 2, 22050, 16, 4);
  const std::string fmt16 = Chunk("fmt ", fmtBody);
  const std::string fmt18 = Chunk("fmt ", fmtBody + Le16(0));
  const std::string fmtHugeExtra = Chunk("fmt ", fmtBody + Le16(0xFFFF));
  return {
      {"fmt of 16 bytes", Riff("WAVE", fmt16 + Chunk("data", pcm)), 200},
      {"fmt of 18 bytes", Riff("WAVE", fmt18 + Chunk("data", pcm)), 200},
      {"extra size beyond its chunk", Riff("WAVE", fmtHugeExtra + Chunk("data", pcm)), 200},
      {"odd LIST chunk skipped with its pad", Riff("WAVE", fmt16 + Chunk("LIST", "abcde") + Chunk("data", pcm)), 200},
      {"odd fmt chunk skipped with its pad", Riff("WAVE", Chunk("fmt ", fmtBody + "x") + Chunk("data", pcm)), 200},
      {"fmt of 1024 bytes",
       Riff("WAVE", Chunk("fmt ", fmtBody + Le16(0) + std::string(1006, 'x')) + Chunk("data", pcm)), 200},
      {"fmt of 1025 bytes",
       Riff("WAVE", Chunk("fmt ", fmtBody + Le16(0) + std::string(1007, 'x')) + Chunk("data", pcm)), -1},
      {"data size beyond the file", Riff("WAVE", fmt16 + "data" + Le32(1000000) + pcm), 200},
      {"odd data size cut to whole frames", Riff("WAVE", fmt16 + "data" + Le32(199) + pcm), 196},
      {"RIFF that is not WAVE", Riff("WAVX", fmt16 + Chunk("data", pcm)) + Mp3Frames(4), -1},
      {"no fmt first", Riff("WAVE", Chunk("data", pcm) + fmt16), -1},
      {"missing data", Riff("WAVE", fmt16 + Chunk("LIST", "abcd")), -1},
      {"chunk larger than the file", Riff("WAVE", fmt16 + "junk" + Le32(0xFFFFFFFF) + Chunk("data", pcm)), -1},
      {"fmt larger than the file", Riff("WAVE", "fmt " + Le32(0xFFFFFFF0) + FmtBody(1, 2, 22050, 16, 4)), -1},
      {"fmt of 14 bytes", Riff("WAVE", Chunk("fmt ", FmtBody(1, 2, 22050, 16, 4).substr(0, 14)) + Chunk("data", pcm)),
       -1},
      {"no data bytes", Riff("WAVE", fmt16 + Chunk("data", "")), -1},
      {"24-bit", Riff("WAVE", Chunk("fmt ", FmtBody(1, 2, 22050, 24, 6)) + Chunk("data", pcm)), -1},
      {"three channels", Riff("WAVE", Chunk("fmt ", FmtBody(1, 3, 22050, 16, 6)) + Chunk("data", pcm)), -1},
      {"rate 0", Riff("WAVE", Chunk("fmt ", FmtBody(1, 2, 0, 16, 4)) + Chunk("data", pcm)), -1},
      {"block align 0", Riff("WAVE", Chunk("fmt ", FmtBody(1, 2, 22050, 16, 0)) + Chunk("data", pcm)), -1},
      {"unknown format tag", Riff("WAVE", Chunk("fmt ", FmtBody(0x161, 2, 22050, 16, 4)) + Chunk("data", pcm)), -1},
      {"ADPCM coefficients beyond the fmt chunk",
       Riff("WAVE", Chunk("fmt ", FmtBody(2, 1, 22050, 4, 9) + Le16(32) + Le16(6) + Le16(7)) + Chunk("data", pcm)), -1},
      {"A-law converted to 16-bit",
       Riff("WAVE", Chunk("fmt ", FmtBody(6, 1, 8000, 8, 1)) + Chunk("data", "\xD5\x55\xD5")), 6},
      {"empty file", "", -1},
  };
}

TEST_F(SoundDecodeTest, WaveFilesAreReadAsHostileInput) {
  const std::string pcm = Ramp16(50, 2, 100);
  for (const HostileWave& c : HostileWaves()) {
    SCOPED_TRACE(c.name);
    const int handle = LoadSound(Put("case.wav", c.file).c_str());
    if (c.dataSize < 0) {
      EXPECT_EQ(handle, -1);
      continue;
    }
    ASSERT_NE(handle, -1);
    const SoundRecord* r = GetSoundRecord(handle);
    EXPECT_EQ(r->dataSize, c.dataSize);
    EXPECT_EQ(r->format->extraSize, 0);
    EXPECT_EQ(r->format->formatTag, kWaveFormatPcm);
    EXPECT_EQ(BufferStart(handle, 4), c.dataSize == 6 ? Le16(8) + Le16(-8) : pcm.substr(0, 4));
  }
  EXPECT_EQ(SoundState().table.count, 9);
}

// Every hostile file read the other ways: a stream, from memory or from the
// file, refuses what the whole load refuses, puts what the whole load keeps
// into its ring with silence after it, and keeps an 18-byte format record.
TEST_F(SoundDecodeTest, HostileFilesStreamedAreReadAsWhenLoadedWhole) {
  constexpr int kAnySize = -2;  // loads, with as much as the codec finds
  std::vector<HostileWave> files = HostileWaves();
  std::string layer2 = Mp3Frames(6);
  for (size_t i = 0; i < layer2.size(); i += 417) layer2[i + 1] = static_cast<char>(0xFD);
  const std::vector<HostileWave> mpeg = {
      {"MPEG: Layer III frames", Mp3Frames(6), 6 * 1152 * 4},
      {"MPEG: Layer II frames", layer2, -1},
      {"MPEG: free format", Mp3Frames(6, 0x00), -1},
      {"MPEG: an invalid header between frames", Mp3Frames(3) + "\xFF\xFB\xF0\x00" + Mp3Frames(2), -1},
      {"MPEG: no frame", std::string(5000, '\x55'), -1},
  };
  files.insert(files.end(), mpeg.begin(), mpeg.end());
  // Three and a half seconds: pages of audio enough to cut or damage one,
  // and less than the four seconds of a stream's first fill.
  Put("tone.wav", soundtest::ToneWave(44100 * 7 / 2));
  if (Encode("oggenc -Q -o tone.ogg tone.wav")) {
    const std::string ogg = testsupport::ReadFileBytes(dir().file("tone.ogg"));
    // The pages: the identification header, the other headers, then audio.
    std::vector<size_t> pages;
    for (size_t at = ogg.find("OggS"); at != std::string::npos; at = ogg.find("OggS", at + 1)) pages.push_back(at);
    ASSERT_GE(pages.size(), 5u);
    auto damaged = [&](size_t at) {
      std::string bytes = ogg;
      bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
      return bytes;
    };
    const std::vector<HostileWave> vorbis = {
        {"Ogg: whole", ogg, 44100 * 7 / 2 * 4},
        {"Ogg: cut in its headers", ogg.substr(0, (pages[1] + pages[2]) / 2), -1},
        {"Ogg: cut in its audio", ogg.substr(0, (pages[3] + pages[4]) / 2), kAnySize},
        {"Ogg: a damaged byte in its first audio page", damaged((pages[2] + pages[3]) / 2), kAnySize},
        {"Ogg: a damaged byte in a later audio page", damaged((pages[3] + pages[4]) / 2), kAnySize},
    };
    files.insert(files.end(), vorbis.begin(), vorbis.end());
  }
  constexpr size_t kAfter = 64;  // bytes of the ring checked past the data
  for (const HostileWave& c : files) {
    SCOPED_TRACE(c.name);
    Put("case.snd", c.file);
    SoundState().loadType = kLoadDecodeWhole;
    const int whole = LoadSound("case.snd");
    ASSERT_EQ(whole == -1, c.dataSize == -1);
    std::string pcm;
    WAVEFORMATEX format{};
    if (whole != -1) {
      const SoundRecord* w = GetSoundRecord(whole);
      if (c.dataSize != kAnySize) {
        EXPECT_EQ(w->dataSize, c.dataSize);
      }
      pcm.assign(static_cast<const char*>(w->data), static_cast<size_t>(w->dataSize));
      format = *w->format;
      ASSERT_EQ(DeleteSoundHandle(whole, 0), 0);
    }
    for (int loadType : {kLoadStreamFromMemory, kLoadStreamFromFile}) {
      SCOPED_TRACE("load type " + std::to_string(loadType));
      SoundState().loadType = loadType;
      const int handle = LoadSound("case.snd");
      if (whole == -1) {
        EXPECT_EQ(handle, -1);
        continue;
      }
      ASSERT_NE(handle, -1);
      const SoundRecord* r = GetSoundRecord(handle);
      EXPECT_TRUE(SameSoundFormat(r->format, &format));
      EXPECT_EQ(r->format->extraSize, 0);
      const std::string silence(kAfter, format.bitsPerSample == 8 ? '\x80' : '\0');
      platform::audio::LockedRegions regions;
      ASSERT_EQ(platform::audio::lock(r->buffers[0], 0, static_cast<uint32_t>(pcm.size() + kAfter), &regions), 0);
      const std::string ring(reinterpret_cast<char*>(regions.data1), regions.bytes1);
      platform::audio::unlock(r->buffers[0], regions);
      EXPECT_TRUE(ring == pcm + silence) << "the ring differs from byte "
                                         << std::mismatch(ring.begin(), ring.end(), (pcm + silence).begin()).first -
                                                ring.begin();
      ASSERT_EQ(DeleteSoundHandle(handle, 0), 0);
    }
  }
  EXPECT_EQ(SoundState().table.count, 0);
}

// A format record handed in with the data may claim more extra bytes than
// the size it is given: only that size is read, whichever way the part is
// kept, and the sound's own record has no extra bytes.
TEST_F(SoundDecodeTest, AFormatRecordHandedInIsReadOnlyAsFarAsItsSize) {
  const std::string ramp = Ramp16(100, 2, -50);
  // IMA ADPCM: the block of 9 samples from 100 at step index 0.
  const std::string imaBlock("\x64\x00\x00\x00\x73\x08\x00\xF0", 8);
  const std::string imaPcm =
      Le16(100) + Le16(104) + Le16(115) + Le16(113) + Le16(114) + Le16(115) + Le16(116) + Le16(117) + Le16(99);
  struct Case {
    const char* name;
    std::string record;  // exactly the bytes handed in
    std::string data;
    std::string pcm;  // empty: refused
  };
  const Case cases[] = {
      {"PCM claiming 65535 extra bytes in 18", FmtBody(1, 2, 22050, 16, 4) + Le16(0xFFFF), ramp, ramp},
      {"IMA ADPCM claiming 65535 extra bytes in 20", FmtBody(0x11, 1, 22050, 4, 8) + Le16(0xFFFF) + Le16(9),
       imaBlock + imaBlock, imaPcm + imaPcm},
      {"Microsoft ADPCM whose coefficients lie beyond its 22 bytes",
       FmtBody(2, 1, 22050, 4, 9) + Le16(32) + Le16(6) + Le16(7), std::string(18, '\x01'), ""},
      {"a record of 16 bytes", FmtBody(1, 2, 22050, 16, 4), ramp, ""},
  };
  for (const Case& c : cases) {
    for (int type : {kPartPcmInMemory, kPartImageInMemory, kPartOpenFile}) {
      SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(type));
      // Its own block, so that a read past its size is a read past the block.
      const std::vector<uint8_t> record(c.record.begin(), c.record.end());
      const int handle = AddSoundData(-1);
      const int added =
          AddSreamSound(nullptr, 0, handle, type, nullptr, c.data.data(), static_cast<int>(c.data.size()),
                        reinterpret_cast<const WAVEFORMATEX*>(record.data()), static_cast<int>(record.size()));
      if (c.pcm.empty()) {
        EXPECT_EQ(added, -1);
        ASSERT_EQ(DeleteSoundHandle(handle, 0), 0);
        continue;
      }
      ASSERT_EQ(added, 0);
      ASSERT_EQ(SetupStreamSound(handle), 0);
      const SoundRecord* r = GetSoundRecord(handle);
      EXPECT_EQ(r->format->formatTag, kWaveFormatPcm);
      EXPECT_EQ(r->format->extraSize, 0);
      platform::audio::LockedRegions regions;
      ASSERT_EQ(platform::audio::lock(r->buffers[0], 0, static_cast<uint32_t>(c.pcm.size()), &regions), 0);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(regions.data1), regions.bytes1), c.pcm);
      platform::audio::unlock(r->buffers[0], regions);
      ASSERT_EQ(DeleteSoundHandle(handle, 0), 0);
    }
  }
}

TEST_F(SoundDecodeTest, OggVorbisAndMp3DecodeToTheirPcmLength) {
  Put("tone.wav", soundtest::ToneWave(44100));
  if (!Encode("oggenc -Q -o tone.ogg tone.wav") || !Encode("lame --quiet -b 128 tone.wav tone.mp3")) {
    GTEST_SKIP() << "the encoders are not installed";
  }
  const int ogg = LoadSound("tone.ogg");
  ASSERT_NE(ogg, -1);
  EXPECT_EQ(GetSoundRecord(ogg)->dataSize, 176400);
  EXPECT_EQ(GetSoundRecord(ogg)->format->channels, 2);
  EXPECT_EQ(GetSoundRecord(ogg)->format->extraSize, 0);

  const int mp3 = LoadSound("tone.mp3");
  ASSERT_NE(mp3, -1);
  EXPECT_EQ(GetSoundRecord(mp3)->dataSize, 176400);
  EXPECT_EQ(GetSoundRecord(mp3)->format->samplesPerSec, 44100u);

  // The same MP3 between an ID3v2.4 tag with a footer and an ID3v1 tag, both
  // holding bytes that would be refused as frame headers.
  const std::string audio = testsupport::ReadFileBytes(dir().file("tone.mp3"));
  std::string tagBody(257, 'x');
  tagBody.replace(100, 2, "\xFF\xF9");
  const std::string v2 = std::string("ID3\x04\x00\x10", 6) + std::string("\x00\x00\x02\x01", 4) + tagBody +
                         std::string("3DI\x04\x00\x10\x00\x00\x02\x01", 10);
  std::string v1 = "TAG" + std::string(125, 'y');
  v1.replace(50, 2, "\xFF\xF9");
  const std::string tagged = v2 + audio + v1;
  Put("tagged.mp3", tagged);

  MemoryStream* memory = CreateMemoryStream(tagged.data(), static_cast<int>(tagged.size()));
  StreamFunctionSet set = *GetMemStreamFuncs();
  set.stream = memory;
  WAVEFORMATEX* format = nullptr;
  int formatSize = 0;
  EXPECT_EQ(ParseMp3Header(&set, &format, &formatSize), static_cast<int>(audio.size()));
  EXPECT_EQ(set.tell(set.stream), 277);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->formatTag, kWaveFormatMpegLayer3);
  EXPECT_EQ(formatSize, 30);
  EXPECT_EQ(reinterpret_cast<MPEGLAYER3WAVEFORMAT*>(format)->codecDelay, 1393);
  std::free(format);
  MemoryStreamClose(memory);

  const int taggedHandle = LoadSound("tagged.mp3");
  ASSERT_NE(taggedHandle, -1);
  EXPECT_EQ(GetSoundRecord(taggedHandle)->dataSize, GetSoundRecord(mp3)->dataSize);
}

TEST_F(SoundDecodeTest, AWholeLoadHoldsItsSoundOnceAtItsPeak) {
  // Large blocks come fresh from the system and go back to it when freed, so
  // that the resident peak counts every block the load holds at once.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  malloc_trim(0);
  struct Case {
    const char* name;
    std::string file;
    int decoded;
  };
  const Case cases[] = {
      // 2400 frames of 1152 stereo frames: 11 MB of sound from 1 MB of MPEG audio.
      {"MPEG", Put("long.mp3", Mp3Frames(2400)), 2400 * 1152 * 4},
      {"PCM", Put("long.wav", PcmWave(2, 44100, 16, std::string(8 << 20, '\x11'))), 8 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!ResetResidentPeak()) GTEST_SKIP() << "the resident peak cannot be reset here";
    const size_t before = ResidentBytes("VmRSS:");
    const int handle = LoadSound(c.file.c_str());
    const size_t peak = ResidentBytes("VmHWM:");
    ASSERT_NE(handle, -1);
    EXPECT_EQ(GetSoundRecord(handle)->dataSize, c.decoded);
    // The sound once, the file's bytes and the decoder's copy of them (1.2
    // here; 1.45 with the address checker's shadow), where holding the
    // sound twice makes 2 or more.
    EXPECT_LT(static_cast<double>(peak - before) / c.decoded, 1.6) << peak - before;
    ASSERT_EQ(DeleteSoundHandle(handle, 0), 0);
  }
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

TEST_F(SoundDecodeTest, EveryBufferOfASoundHoldsItsData) {
  const std::string pcm = Ramp16(300, 2, 7);
  const int handle = LoadSoundFile(Put("ramp.wav", PcmWave(2, 22050, 16, pcm)).c_str(), 3);
  ASSERT_NE(handle, -1);
  for (int i = 0; i < 3; ++i) {
    platform::audio::LockedRegions r;
    platform::audio::Buffer* b = GetSoundRecord(handle)->buffers[i];
    ASSERT_EQ(platform::audio::lock(b, 0, static_cast<uint32_t>(pcm.size()), &r), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data1), r.bytes1), pcm) << i;
    platform::audio::unlock(b, r);
  }
}

TEST_F(SoundDecodeTest, OnlyLayerThreeFramesWithABitrateAreTaken) {
  EXPECT_NE(LoadSound(Put("l3.mp3", Mp3Frames(6)).c_str()), -1);
  std::string layer2 = Mp3Frames(6);
  for (size_t i = 0; i < layer2.size(); i += 417) layer2[i + 1] = static_cast<char>(0xFD);
  EXPECT_EQ(LoadSound(Put("l2.mp3", layer2).c_str()), -1);
  EXPECT_EQ(LoadSound(Put("free.mp3", Mp3Frames(6, 0x00)).c_str()), -1);
  EXPECT_EQ(LoadSound(Put("bad.mp3", Mp3Frames(3) + "\xFF\xFB\xF0\x00" + Mp3Frames(2)).c_str()), -1);
  // An invalid header in the file's last four bytes.
  EXPECT_EQ(LoadSound(Put("bad_end.mp3", Mp3Frames(3) + std::string("\xFF\xFB\xF0\x00", 4)).c_str()), -1);
  EXPECT_EQ(LoadSound(Put("none.mp3", std::string(5000, '\x55')).c_str()), -1);
}

TEST_F(SoundDecodeTest, ASoundLargerThanOneBufferIsRefusedAndNothingIsKept) {
  soundtest::StartLogIn(dir().path());
  // 96-byte frames of 1152 stereo frames at 32 kbit/s and 48000 Hz: 22 MB of
  // MPEG audio that decodes to more than 1 GB.  It is refused from its frame
  // count, before any decoding.
  const int frames = kDefaultMaxDecodedSoundBytes / (1152 * 4) + 1;
  EXPECT_EQ(LoadSound(Put("long.mp3", Mp3Frames(frames, 0x14, 96)).c_str()), -1);
  EXPECT_EQ(SoundState().table.count, 0);

  // A size found only after decoding meets the buffers' own limit.
  const int handle = AddSoundData(-1);
  WAVEFORMATEX pcm{kWaveFormatPcm, 2, 44100, 176400, 4, 16, 0};
  EXPECT_EQ(CreateSoundBuffers(&pcm, kDefaultMaxDecodedSoundBytes + 4, kSoundStatic, 1, handle), -1);
  EXPECT_EQ(DeleteSoundHandle(handle, 0), 0);

  const std::vector<std::string> log = testsupport::LogLinesWithoutStamps(LogText());
  const std::string line = "サウンドデータが大きすぎてバッファに収まりません(上限 1073741824 バイト)";
  EXPECT_EQ(std::count(log.begin(), log.end(), line), 2);
}

TEST_F(SoundDecodeTest, AWholeLoadAboveTheSetLimitIsRefusedAndOneAtItLoads) {
  soundtest::StartLogIn(dir().path());
  Put("tone.wav", soundtest::ToneWave(4410));
  const bool oggMade = Encode("oggenc -Q -o tone.ogg tone.wav");
  struct Case {
    const char* name;
    std::string file;
    int decoded;  // bytes of PCM
    int conversions;
  };
  const std::vector<Case> cases = {
      {"PCM", Put("pcm.wav", PcmWave(2, 22050, 16, Ramp16(50, 2, 0))), 200, 0},
      {"A-law", Put("alaw.wav", Riff("WAVE", Chunk("fmt ", FmtBody(6, 1, 8000, 8, 1)) + Chunk("data", "\xD5\x55\xD5"))),
       6, 1},
      {"MPEG", Put("frames.mp3", Mp3Frames(5)), 5 * 1152 * 4, 1},
      {"Ogg Vorbis", oggMade ? "tone.ogg" : "", 4410 * 4, 0},
  };
  for (const Case& c : cases) {
    if (c.file.empty()) continue;  // the encoder is missing
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SetMaxDecodedSoundBytes(c.decoded - 1), 0);
    EXPECT_EQ(LoadSound(c.file.c_str()), -1);
    EXPECT_EQ(SoundState().table.count, 0);
    const std::string line =
        "サウンドデータが大きすぎてバッファに収まりません(上限 " + std::to_string(c.decoded - 1) + " バイト)";
    const std::vector<std::string> log = testsupport::LogLinesWithoutStamps(LogText());
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end());

    // At the limit it loads, converted in one call into one block.
    ASSERT_EQ(SetMaxDecodedSoundBytes(c.decoded), 0);
    platform::fault::setTracing(true);
    const int handle = LoadSound(c.file.c_str());
    platform::fault::setTracing(false);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(GetSoundRecord(handle)->dataSize, c.decoded);
    const std::vector<std::string> calls = platform::fault::trace();
    platform::fault::clearTrace();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "audioconv.convert"), c.conversions);
    ASSERT_EQ(DeleteSoundHandle(handle, 0), 0);
  }
  EXPECT_EQ(SetMaxDecodedSoundBytes(0), -1);
  EXPECT_EQ(SetMaxDecodedSoundBytes(-5), -1);
  EXPECT_EQ(MaxDecodedSoundBytes(), oggMade ? 4410 * 4 : 5 * 1152 * 4) << "a refused setting changes nothing";
}

TEST_F(SoundDecodeTest, ADecodeStopsAtItsLimitAsSoonAsItsSizeIsKnown) {
  const std::string pcm = Riff("WAVE", Chunk("fmt ", FmtBody(1, 2, 22050, 16, 4)) + Chunk("data", Ramp16(50, 2, 0)));
  const std::string alaw =
      Riff("WAVE", Chunk("fmt ", FmtBody(6, 1, 8000, 8, 1) + Le16(0)) + Chunk("data", std::string(100, '\x55')));
  struct Case {
    const char* name;
    std::string file;
    int limit;
    int expected;
  };
  const Case cases[] = {
      {"PCM within", pcm, 200, 200},
      {"PCM beyond", pcm, 199, kSoundTooLarge},
      {"A-law doubled within", alaw, 200, 200},
      {"A-law doubled beyond", alaw, 199, kSoundTooLarge},
      {"MPEG beyond", Mp3Frames(2), 1152 * 4, kSoundTooLarge},
  };
  for (const Case& c : cases) {
    MemoryStream* memory = CreateMemoryStream(c.file.data(), static_cast<int>(c.file.size()));
    StreamFunctionSet set = *GetMemStreamFuncs();
    set.stream = memory;
    void* out = nullptr;
    WAVEFORMATEX* format = nullptr;
    EXPECT_EQ(DecodeSoundToPcm(&set, &out, &format, 1, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, c.limit),
              c.expected)
        << c.name;
    std::free(out);
    std::free(format);
    MemoryStreamClose(memory);
  }
}

TEST_F(SoundDecodeTest, MpegFramesThatChangeRateDecodeWhole) {
  // Three MPEG-1 frames at 44100 Hz, then three MPEG-2 frames at 22050 Hz
  // (576 frames each) that the decoder brings to the first frames' rate:
  // more than the frame headers promise.
  const std::string mixed = Mp3Frames(3) + Mp3Frames(3, 0x80, 208, 0xF3);
  platform::fault::setTracing(true);
  const int handle = LoadSound(Put("mixed.mp3", mixed).c_str());
  platform::fault::setTracing(false);
  ASSERT_NE(handle, -1);
  EXPECT_EQ(GetSoundRecord(handle)->dataSize, 6 * 1152 * 4);
  // The block was large enough from the start: one conversion filled it.
  const std::vector<std::string> calls = platform::fault::trace();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "audioconv.convert"), 1);
}

}  // namespace
