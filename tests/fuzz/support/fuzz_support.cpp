/*
 * Brings the engine up for the harnesses and checks what its picture loaders return. StartEngine
 * lays the base with a headless host, a private lock folder and a hand-driven clock; the window
 * and sound starters build on it. A static guard in each lets a harness call them on every input
 * and pay for the start once. RunLoader passes one input through a memory stream to a loader and
 * hands a success to CheckPicture. A failed start ends in Fail, whose abort a fuzzer reports as a
 * crash.
 */
#include "support/fuzz_support.h"

#include <malloc.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/graphics/loaders/loader_stream.h"
#include "engine/sound/sound.h"
#include "engine/base/app_log.h"
#include "engine/base/file_access.h"
#include "engine/system/engine_startup.h"
#include "engine/system/main_window_state.h"
#include "engine/system/window_mode.h"
#include "engine/graphics/screen.h"
#include "platform/audio.h"
#include "platform/testing/clock_testing.h"
#include "platform/testing/headless_host.h"
#include "platform/testing/window_testing.h"
#include "platform/host.h"
#include "platform/window.h"

namespace fuzz {

void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

namespace {

std::string g_lockFolder;

// This may run twice, after start-up and again at exit. A folder already gone is no error, and the
// error code keeps other failures from throwing during exit.
void RemoveLockFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_lockFolder, ignored);
}

// A folder of this run's own for the single-instance lock: a copy of the
// engine running beside the harness must neither stop it nor be stopped.
void UsePrivateLockFolder() {
  // mkdtemp replaces the six X characters in place, so afterwards the string holds the real folder
  // name.
  std::string pattern = (std::filesystem::temp_directory_path() / "vorlix-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail(__FILE__, __LINE__, "no folder for the instance lock");
  g_lockFolder = pattern;
  std::atexit(RemoveLockFolder);
  platform::setInstanceLockDirectory(g_lockFolder);
}

}  // namespace

void StartEngine() {
  static bool started = false;
  if (started) return;
  started = true;
  platform::setHost(std::make_unique<platform::HeadlessHost>());
  UsePrivateLockFolder();
  platform::clock::useManualClock(true);
  platform::clock::setManualNs(1000000000ull);
  platform::clock::setAutoAdvanceNs(100000ull);  // waits on the clock end
  MainWindow() = MainWindowState{};
  MainWindow().active = 1;
  EnableAppLog(0);
  SetFileAccessFuncs(nullptr);
  InitStreamFunctionSets();
}

// The arguments count only on the first call; later calls return the running host unchanged.
platform::HeadlessHost& StartEngineWithWindow(int width, int height, int bits, int windowMode) {
  static platform::HeadlessHost* host = nullptr;
  if (host != nullptr) return *host;
  StartEngine();
  // The cast relies on StartEngine having installed a HeadlessHost.
  host = static_cast<platform::HeadlessHost*>(&platform::host());
  SetScreenMode(width, height, bits, -1);
  ChangeWindowMode(windowMode);
  if (EngineStartup() != 0 || MainWindow().started != 1) Fail(__FILE__, __LINE__, "the engine did not start");
  // The lock is held through its open file and looked for only at start-up:
  // the folder can go now, so that a run that ends abruptly leaves none.
  RemoveLockFolder();
  return *host;
}

void StartSound() {
  static bool started = false;
  if (started) return;
  started = true;
  StartEngine();
  if (InitSoundSystem() != 0) Fail(__FILE__, __LINE__, "the sound module did not start");
}

// Reads the system's monotonic clock, as the engine's own clock is set by hand.
int64_t RealMicroseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The block must come from malloc. The allocator may round a size up, so the result is a
// lower-bound check and can exceed what was asked for.
size_t BlockBytes(const void* block) { return malloc_usable_size(const_cast<void*>(block)); }

void CheckPicture(const GraphImage& image) {
  FUZZ_CHECK(image.pixels != nullptr);
  FUZZ_CHECK(IsPictureSideAllowed(image.width) && IsPictureSideAllowed(image.height));
  FUZZ_CHECK(int64_t{image.width} * image.height <= kMaxPicturePixels);
  const int bytes = image.format.bytesPerPixel;
  FUZZ_CHECK(bytes >= 1 && bytes <= 4 && image.format.bitsPerPixel == 8 * bytes);
  // The products are taken in 64 bits so that large sides cannot overflow. Five pixels of three
  // bytes need a pitch of at least 15.
  FUZZ_CHECK(int64_t{image.pitch} >= int64_t{image.width} * bytes);
  FUZZ_CHECK(BlockBytes(image.pixels) >= static_cast<size_t>(int64_t{image.pitch} * image.height));
}

void RunLoader(int (*loader)(const StreamFunctionSet*, GraphImage*), const uint8_t* data, size_t size) {
  StartEngine();
  if (size > INT_MAX) return;
  StreamFunctionSet set = *GetMemStreamFuncs();
  set.stream = CreateMemoryStream(data, static_cast<int>(size));
  FUZZ_CHECK(set.stream != nullptr);
  GraphImage image;
  // The fill is not zero, so a failing loader that merely cleared the record is noticed too.
  std::memset(&image, 0xA5, sizeof image);
  GraphImage untouched = image;
  if (loader(&set, &image) == 0) {
    CheckPicture(image);
    FreeGraphImagePixels(&image);
  } else {
    FUZZ_CHECK(std::memcmp(&image, &untouched, sizeof image) == 0);
  }
  // The loader never closes the stream: it still answers.
  FUZZ_CHECK(set.tell(set.stream) >= 0);
  set.close(set.stream);
}

}  // namespace fuzz
