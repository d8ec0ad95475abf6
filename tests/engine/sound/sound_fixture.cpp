/*
 * Brings the sound system to a known running state for each test and takes it down again, with
 * helpers for the log, test files and mixed output. SetUp must have the window active and the
 * stream functions in place before it starts the sound system.
 */
#include "sound_fixture.h"

#include <cstdlib>
#include <cstring>

#include "engine/sound/sound.h"
#include "engine/base/app_log.h"
#include "engine/sound/sound_state.h"
#include "engine/system/main_window_state.h"
#include "engine/base/stream.h"
#include "platform/audio.h"
#include "platform/testing/clock_testing.h"

namespace soundtest {

void StartLogIn(const std::string& directory) {
  EnableAppLog(1);
  std::strncpy(AppLog().logDirectory, directory.c_str(), sizeof AppLog().logDirectory - 1);
  ResetAppLogFile();
}

void SoundTest::SetUp() {
  EngineTest::SetUp();
  // From here time moves only when a test advances the clock.
  platform::clock::setAutoAdvanceNs(0);
  MainWindow().active = 1;
  InitStreamFunctionSets();
  ASSERT_EQ(InitSoundSystem(), 0);
}

void SoundTest::TearDown() {
  TermSoundSystem();
  // Tests change the load type, so it and the decoding limit go back to their defaults for the
  // next test.
  SoundState().loadType = 0;
  SetMaxDecodedSoundBytes(kDefaultMaxDecodedSoundBytes);
  EngineTest::TearDown();
}

std::string SoundTest::Put(const std::string& name, const std::string& bytes) {
  testsupport::WriteFileBytes(dir().file(name), bytes);
  return name;
}

bool SoundTest::Encode(const std::string& command) {
  // The shell changes to the test's directory first, so commands can use bare file names; a
  // nonzero exit status gives false.
  return std::system(("cd '" + dir().path() + "' && " + command + " > /dev/null 2>&1").c_str()) == 0;
}

std::vector<int> SoundTest::MixLeft(int frames) {
  std::vector<int16_t> out(2 * static_cast<size_t>(frames));
  platform::audio::mix(SoundState().device, out.data(), frames);
  std::vector<int> left;
  // The output is interleaved stereo, so frame i has its left sample at index 2 * i.
  for (int i = 0; i < frames; ++i) left.push_back(out[2 * static_cast<size_t>(i)]);
  return left;
}

}  // namespace soundtest
