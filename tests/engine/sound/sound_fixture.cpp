#include "sound_fixture.h"

#include <cmath>
#include <numbers>
#include <cstdlib>

#include <cstring>

#include "engine/sound/sound.h"
#include "engine/base/app_log.h"
#include "engine/sound/sound_state.h"
#include "engine/system/main_window_state.h"
#include "engine/base/stream.h"
#include "platform/audio.h"
#include "platform/clock.h"

namespace soundtest {

std::string Le16(int value) {
  const auto u = static_cast<uint16_t>(value);
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

std::string Le32(uint32_t value) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return s;
}

std::string Chunk(const std::string& id, const std::string& body) {
  std::string s = id + Le32(static_cast<uint32_t>(body.size())) + body;
  if (body.size() % 2 != 0) s.push_back('\0');
  return s;
}

std::string FmtBody(int tag, int channels, int rate, int bits, int blockAlign) {
  return Le16(tag) + Le16(channels) + Le32(static_cast<uint32_t>(rate)) +
         Le32(static_cast<uint32_t>(rate * blockAlign)) + Le16(blockAlign) + Le16(bits);
}

std::string Riff(const std::string& type, const std::string& chunks) {
  return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + type + chunks;
}

std::string PcmWave(int channels, int rate, int bits, const std::string& data) {
  return Riff("WAVE", Chunk("fmt ", FmtBody(1, channels, rate, bits, channels * bits / 8)) + Chunk("data", data));
}

std::string Ramp16(int frames, int channels, int first) {
  std::string s;
  for (int i = 0; i < frames; ++i) {
    s += Le16(first + i);
    if (channels == 2) s += Le16(-(first + i));
  }
  return s;
}

std::string ToneWave(int frames) {
  std::string data;
  for (int i = 0; i < frames; ++i) {
    const int v = static_cast<int>(12000 * std::sin(2 * std::numbers::pi * 440 * i / 44100.0));
    data += Le16(v) + Le16(v);
  }
  return PcmWave(2, 44100, 16, data);
}

void StartLogIn(const std::string& directory) {
  EnableAppLog(1);
  std::strncpy(AppLog().logDirectory, directory.c_str(), sizeof AppLog().logDirectory - 1);
  ResetAppLogFile();
}

void SoundTest::SetUp() {
  EngineTest::SetUp();
  platform::clock::setAutoAdvanceNs(0);
  MainWindow().active = 1;
  InitStreamFunctionSets();
  platform::audio::setNullOutputCaps(platform::audio::DeviceCaps{});
  ASSERT_EQ(InitSoundSystem(), 0);
}

void SoundTest::TearDown() {
  TermSoundSystem();
  SoundState().loadType = 0;
  EngineTest::TearDown();
}

std::string SoundTest::Put(const std::string& name, const std::string& bytes) {
  testsupport::WriteFileBytes(dir().file(name), bytes);
  return name;
}

bool SoundTest::Encode(const std::string& command) {
  return std::system(("cd '" + dir().path() + "' && " + command + " > /dev/null 2>&1").c_str()) == 0;
}

std::vector<int> SoundTest::MixLeft(int frames) {
  std::vector<int16_t> out(2 * static_cast<size_t>(frames));
  platform::audio::mix(SoundState().device, out.data(), frames);
  std::vector<int> left;
  for (int i = 0; i < frames; ++i) left.push_back(out[2 * static_cast<size_t>(i)]);
  return left;
}

}  // namespace soundtest
