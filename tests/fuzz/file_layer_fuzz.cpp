// The default file layer over a file made from the input: blocking reads
// with and without read-ahead and non-blocking reads, mixed with seeks, the
// per-frame service pass and failed layer calls.  Every byte a read delivers
// equals the file's byte at its position, and the position moves by what
// was delivered.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "engine/base/file_layer.h"
#include "platform/testing/fault_testing.h"
#include "platform/file.h"
#include "support/fuzz_support.h"

namespace {

namespace fault = platform::fault;

constexpr int kMaxSteps = 32;
constexpr size_t kMaxFileBytes = 300000;  // several read-ahead buffers
constexpr size_t kElementSizes[] = {1, 2, 3, 4, 7, 512, 4096, 65536};
constexpr const char* kFaults[] = {"file.read", "file.startRead", "file.asyncRead"};

const std::string& FilePath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/vorlix-fuzz-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) fuzz::Fail(__FILE__, __LINE__, "no temporary directory");
    return std::string(dir) + "/file.bin";
  }();
  return path;
}

// The file's bytes: the input repeated, each round changed so that equal
// rounds cannot hide a wrong position.
std::string MakeContent(const uint8_t* data, size_t size, size_t length) {
  std::string content;
  content.reserve(length);
  for (size_t round = 0; size > 0 && content.size() < length; ++round) {
    const size_t n = std::min(size, length - content.size());
    const size_t at = content.size();
    content.append(reinterpret_cast<const char*>(data), n);
    for (size_t i = 0; i < n; ++i) content[at + i] = static_cast<char>(content[at + i] ^ static_cast<char>(round));
  }
  content.resize(length, '\0');
  return content;
}

bool Delivered(const std::string& content, int64_t at, const uint8_t* out, size_t n) {
  return at >= 0 && static_cast<size_t>(at) + n <= content.size() &&
         (n == 0 || std::memcmp(out, content.data() + at, n) == 0);
}

// Runs completions until the file has no read of its own in flight.
void WaitIdle(void* file) {
  for (int pass = 0; pass < 1000 && Win32FileIdle(file) == 0; ++pass) {
    platform::file::alertableWait(0);
    ServiceOpenFiles();
  }
  FUZZ_CHECK(Win32FileIdle(file) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t length = in.ConsumeIntegralInRange<size_t>(0, kMaxFileBytes);
  const bool blocking = in.ConsumeIntegralInRange(0, 3) != 0;
  const bool readAhead = in.ConsumeBool();
  const std::string content = MakeContent(data, size, length);
  {
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  fault::clearAll();
  void* file = Win32FileOpen(FilePath().c_str(), readAhead, blocking);
  FUZZ_CHECK(file != nullptr);
  bool faulted = false;

  for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
    const int64_t at = Win32FileTell(file);
    FUZZ_CHECK(at >= 0 && static_cast<size_t>(at) <= content.size());
    switch (in.ConsumeIntegralInRange(0, 4)) {
      case 0: {
        const int origin = in.ConsumeIntegralInRange(0, 3);
        const int offset = in.ConsumeIntegralInRange(-70000, static_cast<int>(kMaxFileBytes) + 70000);
        FUZZ_CHECK(Win32FileSeek(file, offset, origin) == 0);
        FUZZ_CHECK(Win32FileEof(file) == 0);
        break;
      }
      case 1:
      case 2: {
        const size_t element = in.PickValueInArray(kElementSizes);
        const size_t count = in.ConsumeIntegralInRange<size_t>(0, 140000 / element);
        // Left uninitialised and exactly as large as asked, so that a write
        // past it is caught.
        std::unique_ptr<uint8_t[]> out(new uint8_t[element * count]);
        const size_t left = content.size() - static_cast<size_t>(at);
        const size_t whole = std::min(count, left / element);
        const size_t got = Win32FileRead(out.get(), element, count, file);
        if (!blocking) {
          if (got == 0) break;
          FUZZ_CHECK(got == 1);
          WaitIdle(file);
          if (!faulted) FUZZ_CHECK(Delivered(content, at, out.get(), whole * element));
          break;
        }
        FUZZ_CHECK(got <= whole);
        FUZZ_CHECK(Delivered(content, at, out.get(), got * element));
        const int64_t now = Win32FileTell(file);
        FUZZ_CHECK(now >= at + static_cast<int64_t>(got * element) &&
                   now <= at + static_cast<int64_t>(whole * element));
        if (!faulted) FUZZ_CHECK(got == whole && now == at + static_cast<int64_t>(got * element));
        if (left < element) FUZZ_CHECK(Win32FileEof(file) == 1);
        break;
      }
      case 3:
        ServiceOpenFiles();
        break;
      default:
        fault::inject(in.PickValueInArray(kFaults), fault::Mode::Once);
        faulted = true;
        break;
    }
  }
  fault::clearAll();
  // A close with reads in flight is finished by the service passes.
  Win32FileClose(file);
  for (int pass = 0; pass < 1000 && Win32FileTell(file) != -1; ++pass) ServiceOpenFiles();
  FUZZ_CHECK(Win32FileTell(file) == -1);
  return 0;
}
