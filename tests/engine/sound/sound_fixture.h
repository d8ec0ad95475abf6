// A started sound module on the null output with a clock that moves only
// when told, and builders of sound files for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace soundtest {

std::string Le16(int value);
std::string Le32(uint32_t value);
// A RIFF chunk, padded to an even size.
std::string Chunk(const std::string& id, const std::string& body);
std::string FmtBody(int tag, int channels, int rate, int bits, int blockAlign);
std::string Riff(const std::string& type, const std::string& chunks);
std::string PcmWave(int channels, int rate, int bits, const std::string& data);
// 16-bit frames whose left sample is first + frame index and right sample its
// negation (mono: left only).
std::string Ramp16(int frames, int channels, int first);
// A second of a 440 Hz tone, 44100 Hz 16-bit stereo.
std::string ToneWave(int frames);

// Turns the log on in the directory, emptied.
void StartLogIn(const std::string& directory);

class SoundTest : public testsupport::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file into the test's directory and answers its name.
  std::string Put(const std::string& name, const std::string& bytes);
  // Runs an encoder; false (and the test is skipped) when it is missing.
  bool Encode(const std::string& command);
  // Mixes `frames` output frames and answers the left samples.
  std::vector<int> MixLeft(int frames);
};

}  // namespace soundtest
