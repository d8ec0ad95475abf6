// A started sound module on the null output with a clock that moves only
// when told.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/sound_files.h"

namespace soundtest {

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
