// The default file layer over real temporary files: blocking reads with and
// without read-ahead (buffered, and unbuffered where the file system offers
// it), non-blocking reads, seeks, truncated files, injected failures,
// deferred closes and handles that are not open.
#include "engine/base/file_layer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/system/main_window_state.h"
#include "platform/testing/fault_testing.h"
#include "platform/file.h"
#include "support/engine_fixture.h"

namespace fault = platform::fault;

namespace {

constexpr size_t kFileSize = 200000;  // a little over three 64 KB blocks

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
  return s;
}

enum class Access { Plain, ReadAheadBuffered, ReadAheadNative };

std::string AccessName(const testing::TestParamInfo<Access>& info) {
  switch (info.param) {
    case Access::Plain:
      return "Plain";
    case Access::ReadAheadBuffered:
      return "ReadAheadBuffered";
    case Access::ReadAheadNative:
      return "ReadAheadNative";
  }
  return "";
}

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = Pattern(kFileSize);
    path_ = dir_.file("data.bin");
    testsupport::WriteFileBytes(path_, data_);
  }
  void TearDown() override {
    fault::clearAll();
    for (void* f : opened_) Win32FileClose(f);  // -1 for those already gone
    ServiceOpenFiles();                         // completes deferred closes
  }
  void* Open(int readAhead, int blocking) {
    void* f = Win32FileOpen(path_.c_str(), readAhead, blocking);
    if (f != nullptr) opened_.push_back(f);
    return f;
  }
  // Reads at the current position and checks the elements against the file.
  void ReadAndCheck(void* f, size_t elementSize, size_t count, size_t expected) {
    const int from = Win32FileTell(f);
    ASSERT_GE(from, 0);
    std::vector<char> buf(elementSize * count + 1, '\x5A');
    const size_t got = Win32FileRead(buf.data(), elementSize, count, f);
    ASSERT_EQ(got, expected) << "at " << from;
    EXPECT_EQ(std::memcmp(buf.data(), data_.data() + from, got * elementSize), 0) << "at " << from;
    EXPECT_EQ(Win32FileTell(f), from + static_cast<int>(got * elementSize));
  }

  testsupport::TempDir dir_;
  std::string data_;
  std::string path_;
  std::vector<void*> opened_;
};

class BlockingReadTest : public FileLayerTest, public testing::WithParamInterface<Access> {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    if (GetParam() == Access::ReadAheadBuffered) {
      fault::inject("file.unbufferedSectorSize", fault::Mode::Always);
    }
  }
  void* OpenBlocking() { return Open(GetParam() == Access::Plain ? 0 : 1, 1); }
};

INSTANTIATE_TEST_SUITE_P(Access, BlockingReadTest,
                         testing::Values(Access::Plain, Access::ReadAheadBuffered, Access::ReadAheadNative),
                         AccessName);

using ReadAheadTest = BlockingReadTest;
INSTANTIATE_TEST_SUITE_P(Access, ReadAheadTest, testing::Values(Access::ReadAheadBuffered, Access::ReadAheadNative),
                         AccessName);

}  // namespace

TEST_P(BlockingReadTest, ServesTheFileThroughSeeksOddSizesAndBlockEdges) {
  void* f = OpenBlocking();
  ASSERT_NE(f, nullptr);
  struct Step {
    int seek;  // -1: read on from where the last step ended
    size_t elementSize, count, expected;
    bool service;  // a frame passes before the read
  } steps[] = {
      {-1, 1, 1000, 1000, false},
      {-1, 37, 100, 100, true},
      {-1, 4096, 20, 20, true},
      {65530, 1, 20, 20, false},
      {131075, 3000, 20, 20, true},
      {1, 65536, 2, 2, false},
      {100, 1, 0, 0, false},
      {0, 1, kFileSize, kFileSize, true},
      {static_cast<int>(kFileSize) - 8, 8, 5, 1, false},  // exactly the last whole element: not the end
      {0, 7, 30000, 28571, false},                        // whole elements only; 3 bytes remain
  };
  for (const Step& s : steps) {
    if (s.seek >= 0) {
      ASSERT_EQ(Win32FileSeek(f, s.seek, 0), 0);
    }
    if (s.service) ServiceOpenFiles();
    ReadAndCheck(f, s.elementSize, s.count, s.expected);
    EXPECT_EQ(Win32FileEof(f), 0);
  }
  // Fewer than one element left: nothing is read and the end is flagged.
  char buf[8];
  EXPECT_EQ(Win32FileRead(buf, 7, 1, f), 0u);
  EXPECT_EQ(Win32FileEof(f), 1);
  EXPECT_EQ(Win32FileTell(f), static_cast<int>(kFileSize) - 3);
  ReadAndCheck(f, 1, 10, 3);
  EXPECT_EQ(Win32FileRead(buf, 1, 1, f), 0u);
  EXPECT_EQ(Win32FileEof(f), 1);
  EXPECT_EQ(Win32FileIdle(f), 1);
}

// Two service passes fill both buffers; the reader then needs no read of its
// own for the first 128 KB.
TEST_P(ReadAheadTest, FillsTwoBlocksBeforeTheReaderAsks) {
  void* f = OpenBlocking();
  ASSERT_NE(f, nullptr);
  ServiceOpenFiles();
  ServiceOpenFiles();
  fault::inject("file.startRead", fault::Mode::Always);
  ReadAndCheck(f, 1024, 128, 128);
  ReadAndCheck(f, 1, 1000, 0);  // beyond both blocks: needs a read, refused
}

TEST_P(BlockingReadTest, SeeksClampToTheFileAndClearTheEnd) {
  void* f = OpenBlocking();
  ASSERT_NE(f, nullptr);
  struct Case {
    int offset, origin, expected;
  } cases[] = {
      {-5, 0, 0},      {5, 2, kFileSize},         {-10, 2, kFileSize - 10}, {300000, 0, kFileSize},
      {-400000, 1, 0}, {INT32_MAX, 2, kFileSize},
  };
  for (const Case& c : cases) {
    char b;
    Win32FileSeek(f, 0, 2);
    Win32FileRead(&b, 1, 1, f);  // sets the end flag
    EXPECT_EQ(Win32FileSeek(f, c.offset, c.origin), 0);
    EXPECT_EQ(Win32FileTell(f), c.expected) << c.offset << " from " << c.origin;
    EXPECT_EQ(Win32FileEof(f), 0);
  }
  Win32FileSeek(f, 70000, 0);
  ServiceOpenFiles();
  ReadAndCheck(f, 1, 500, 500);
}

TEST_P(BlockingReadTest, FileTruncatedWhileOpenGivesOnlyItsBytes) {
  void* f = OpenBlocking();
  ASSERT_NE(f, nullptr);
  std::filesystem::resize_file(path_, 1000);
  ReadAndCheck(f, 1, 4096, 1000);
  ReadAndCheck(f, 1, 4096, 0);
  ServiceOpenFiles();
  ReadAndCheck(f, 1, 10, 0);
  EXPECT_EQ(Win32FileSeek(f, 990, 0), 0);
  ReadAndCheck(f, 1, 10, 10);
}

TEST_P(BlockingReadTest, FailedOrRefusedReadsFailAndLaterReadsRecover) {
  // Every way a read can go wrong for this access, made to fail always.
  std::vector<const char*> faults = {"file.read"};
  if (GetParam() != Access::Plain) faults = {"file.startRead", "file.asyncRead"};
  void* f = nullptr;
  for (const char* name : faults) {
    fault::inject(name, fault::Mode::Always);
    f = OpenBlocking();
    ASSERT_NE(f, nullptr);
    Win32FileSeek(f, 5000, 0);
    ServiceOpenFiles();
    char buf[100];
    EXPECT_EQ(Win32FileRead(buf, 1, 100, f), 0u) << name;  // no hang, no stale bytes
    EXPECT_EQ(Win32FileTell(f), 5000) << name;
    fault::clear(name);
    ReadAndCheck(f, 1, 100, 100);
  }
  // A read-ahead block that failed once is read again, never served.
  fault::inject("file.asyncRead", fault::Mode::Once);
  Win32FileSeek(f, 150000, 0);
  ServiceOpenFiles();
  ReadAndCheck(f, 1, 30000, 30000);
}

TEST_F(FileLayerTest, OpenFailuresLeaveNothingBehind) {
  EXPECT_EQ(Win32FileOpen(dir_.file("missing.bin").c_str(), 0, 1), nullptr);
  EXPECT_EQ(Win32FileOpen(dir_.path().c_str(), 1, 1), nullptr);
  EXPECT_EQ(Win32FileOpen(nullptr, 0, 1), nullptr);
  for (const char* name : {"file.open", "file.size"}) {
    fault::inject(name, fault::Mode::Once);
    EXPECT_EQ(Win32FileOpen(path_.c_str(), 1, 1), nullptr) << name;
  }
  void* f = Open(0, 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Win32FileClose(f), 0);
}

TEST_F(FileLayerTest, CloseOfAReadAheadFileBeingFilledCompletesAtTheNextService) {
  void* f = Open(1, 1);  // the open starts filling the first buffer
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Win32FileClose(f), 0);
  // Still listed, but closing: reads give nothing and seeks do nothing.
  char buf[10];
  EXPECT_EQ(Win32FileRead(buf, 1, 10, f), 0u);
  EXPECT_EQ(Win32FileSeek(f, 50, 0), 0);
  EXPECT_EQ(Win32FileTell(f), 0);
  ServiceOpenFiles();
  EXPECT_EQ(Win32FileTell(f), -1);
  EXPECT_EQ(Win32FileClose(f), -1);
}

TEST_F(FileLayerTest, HandlesNotOpenAreRefusedByEveryOperation) {
  void* closed = Open(0, 1);
  void* open = Open(0, 1);  // a real open file in the list, not among those tried
  ASSERT_NE(closed, nullptr);
  ASSERT_NE(open, nullptr);
  ASSERT_EQ(Win32FileClose(closed), 0);
  int local = 0;
  for (void* h : {static_cast<void*>(nullptr), static_cast<void*>(&local), closed}) {
    char buf[4];
    EXPECT_EQ(Win32FileClose(h), -1);
    EXPECT_EQ(Win32FileTell(h), -1);
    EXPECT_EQ(Win32FileSeek(h, 0, 0), -1);
    EXPECT_EQ(Win32FileRead(buf, 1, 4, h), 0u);
    EXPECT_EQ(Win32FileEof(h), 0);
    EXPECT_EQ(Win32FileIdle(h), 0);
  }
  EXPECT_EQ(Win32FileTell(open), 0);
}

TEST_F(FileLayerTest, NonBlockingReadsCompleteOnlyInAnAlertableWait) {
  void* f = Open(1, 0);  // read-ahead is dropped without blocking
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Win32FileIdle(f), 1);
  std::vector<char> buf(300, '\x5A');
  EXPECT_EQ(Win32FileRead(buf.data(), 100, 3, f), 1u);  // started
  EXPECT_EQ(Win32FileIdle(f), 0);
  EXPECT_EQ(Win32FileTell(f), 300);                     // the position moves at once
  EXPECT_EQ(Win32FileRead(buf.data(), 100, 3, f), 0u);  // one read at a time
  EXPECT_EQ(buf[0], '\x5A');

  ServiceOpenFiles();
  EXPECT_EQ(Win32FileIdle(f), 1);
  EXPECT_EQ(std::memcmp(buf.data(), data_.data(), 300), 0);

  fault::inject("file.startRead", fault::Mode::Once);
  EXPECT_EQ(Win32FileRead(buf.data(), 1, 10, f), 0u);  // refused
  EXPECT_EQ(Win32FileIdle(f), 1);
  EXPECT_EQ(Win32FileTell(f), 300);

  // A close while the read is in flight waits for it.
  ASSERT_EQ(Win32FileRead(buf.data(), 1, 10, f), 1u);
  EXPECT_EQ(Win32FileClose(f), 0);
  EXPECT_EQ(Win32FileTell(f), 310);
  platform::file::alertableWait(0);
  EXPECT_EQ(std::memcmp(buf.data(), data_.data() + 300, 10), 0);
  ServiceOpenFiles();
  EXPECT_EQ(Win32FileTell(f), -1);
}

TEST_F(FileLayerTest, CurrentDirectoryRoundTripsAndOverlongIsAnEmptyFailure) {
  char original[4096];
  ASSERT_NE(getcwd(original, sizeof original), nullptr);
  char buf[kPathMax];
  ASSERT_NE(Win32SetDir(dir_.path().c_str()), 0);
  EXPECT_EQ(Win32GetDir(buf), static_cast<int>(dir_.path().size()));
  EXPECT_EQ(std::string(buf), dir_.path());
  EXPECT_EQ(Win32SetDir(dir_.file("missing").c_str()), 0);
  EXPECT_EQ(Win32SetDir(nullptr), 0);

  std::string deep = dir_.path();
  while (deep.size() < kPathMax + 10) deep += "/abcdefghijklmnopqrstuvwxyz";
  std::filesystem::create_directories(deep);
  ASSERT_NE(Win32SetDir(deep.c_str()), 0);
  std::memset(buf, 'k', sizeof buf);
  EXPECT_EQ(Win32GetDir(buf), 0);
  EXPECT_EQ(buf[0], '\0');
  ASSERT_EQ(chdir(original), 0);
}
