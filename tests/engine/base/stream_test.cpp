// Memory streams, the two fixed stream function sets, and the installed
// file-access table with its forwarding functions.
#include "engine/base/stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/file_access.h"
#include "engine/base/file_layer.h"
#include "support/engine_fixture.h"

namespace {

// Each byte equals its own offset, so a value read shows where it came from.
const unsigned char kTenBytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// Gives each test a new stream over the ten bytes, standing at offset 0, and requires the close to
// succeed afterwards.
class MemoryStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stream_ = CreateMemoryStream(kTenBytes, 10);
    ASSERT_NE(stream_, nullptr);
  }
  void TearDown() override { EXPECT_EQ(MemoryStreamClose(stream_), 0); }
  MemoryStream* stream_ = nullptr;
};

}  // namespace

TEST_F(MemoryStreamTest, WholeElementsThenTrailingPartialThenEnd) {
  unsigned char buf[12];
  std::memset(buf, 0xEE, sizeof buf);
  // Twelve bytes are asked for and ten exist: only the two whole elements are delivered, and the
  // two bytes left over wait for the next call.
  EXPECT_EQ(MemoryStreamRead(buf, 4, 3, stream_), 2u);
  EXPECT_EQ(std::memcmp(buf, kTenBytes, 8), 0);
  EXPECT_EQ(buf[8], 0xEE);
  EXPECT_EQ(MemoryStreamTell(stream_), 8);
  EXPECT_EQ(MemoryStreamEof(stream_), 0);

  std::memset(buf, 0xEE, sizeof buf);
  EXPECT_EQ(MemoryStreamRead(buf, 4, 3, stream_), 1u);  // the last 2 bytes count as one
  EXPECT_EQ(buf[0], 8);
  EXPECT_EQ(buf[1], 9);
  EXPECT_EQ(buf[2], 0xEE);
  EXPECT_EQ(MemoryStreamTell(stream_), 10);
  // Reaching offset 10 does not flag the end; that takes a further read that finds nothing.
  EXPECT_EQ(MemoryStreamEof(stream_), 0);

  EXPECT_EQ(MemoryStreamRead(buf, 4, 3, stream_), 0u);
  EXPECT_EQ(MemoryStreamEof(stream_), 1);
  EXPECT_EQ(MemoryStreamIdle(stream_), 1);
}

TEST_F(MemoryStreamTest, SeeksClampToTheData) {
  struct Case {
    int start, offset, origin, expected;
  } cases[] = {
      {3, -5, 0, 0},         {3, 5, 2, 10},        {3, -4, 2, 6}, {3, 4, 1, 7},
      {3, -9, 1, 0},         {3, 12, 0, 10},       {3, 6, 7, 6},  // an unknown origin counts from the start
      {3, INT32_MAX, 1, 10}, {3, INT32_MIN, 2, 0},                // no overflow on the way
  };
  // Origins 0, 1 and 2 count from the start, the current position and the end. From position 3, -9
  // with origin 1 would be -6 and becomes 0; -4 with origin 2 gives 10 - 4 = 6.
  for (const Case& c : cases) {
    MemoryStreamSeek(stream_, c.start, 0);
    // Set directly, so the check below proves that the seek cleared it.
    stream_->endFlag = 1;
    EXPECT_EQ(MemoryStreamSeek(stream_, c.offset, c.origin), 0);
    EXPECT_EQ(MemoryStreamTell(stream_), c.expected) << c.offset << " from " << c.origin;
    EXPECT_EQ(MemoryStreamEof(stream_), 0);
  }
}

TEST_F(MemoryStreamTest, DegenerateRequestsReadNothing) {
  unsigned char buf[10];
  EXPECT_EQ(MemoryStreamRead(buf, 0, 5, stream_), 0u);
  EXPECT_EQ(MemoryStreamRead(buf, 1, 0, stream_), 0u);
  EXPECT_EQ(MemoryStreamTell(stream_), 0);
  // A count whose byte size would wrap 64 bits is cut to what is left.
  EXPECT_EQ(MemoryStreamRead(buf, 2, SIZE_MAX, stream_), 5u);
  EXPECT_EQ(std::memcmp(buf, kTenBytes, 10), 0);
  MemoryStreamSeek(stream_, 0, 0);
  // One element is larger than the whole stream, so all ten bytes are delivered and count as one
  // partial element.
  EXPECT_EQ(MemoryStreamRead(buf, SIZE_MAX, 2, stream_), 1u);  // partial element
  EXPECT_EQ(MemoryStreamTell(stream_), 10);
}

TEST(MemoryStreamCreate, RefusesBadBlocks) {
  EXPECT_EQ(CreateMemoryStream(kTenBytes, -1), nullptr);
  EXPECT_EQ(CreateMemoryStream(nullptr, 4), nullptr);
  // A null block is accepted when its length is 0, and the stream is at its end from the first
  // read.
  MemoryStream* empty = CreateMemoryStream(nullptr, 0);
  ASSERT_NE(empty, nullptr);
  unsigned char b;
  EXPECT_EQ(MemoryStreamRead(&b, 1, 1, empty), 0u);
  EXPECT_EQ(MemoryStreamEof(empty), 1);
  MemoryStreamClose(empty);
}

namespace {

class StreamSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Null selects the default file access table. The installed table outlives a test, so it is
    // set back both before and after each one.
    SetFileAccessFuncs(nullptr);
    InitStreamFunctionSets();
  }
  void TearDown() override { SetFileAccessFuncs(nullptr); }
  testsupport::TempDir dir_;
};

}  // namespace

// Runs the same calls on a file and on a memory stream through their function sets, where only the
// handling of a trailing partial element may differ.
TEST_F(StreamSetTest, OneReaderReadsFilesAndMemoryAlike) {
  testsupport::WriteFileBytes(dir_.file("ten.bin"), std::string(reinterpret_cast<const char*>(kTenBytes), 10));
  void* file = FileAccessOpen(dir_.file("ten.bin").c_str(), 0, 1);
  ASSERT_NE(file, nullptr);
  MemoryStream* memory = CreateMemoryStream(kTenBytes, 10);

  struct Source {
    const StreamFunctionSet* set;
    void* stream;
    size_t secondRead;  // the two bytes left: a file reads no partial element
  } sources[] = {{GetFileStreamFuncs(), file, 0}, {GetMemStreamFuncs(), memory, 1}};
  for (const Source& s : sources) {
    unsigned char buf[12] = {};
    EXPECT_EQ(s.set->idle(s.stream), 1);
    // Six bytes before the end is offset 4, so one whole element, bytes 4 to 7, is read and two
    // bytes remain after offset 8.
    EXPECT_EQ(s.set->seek(s.stream, -6, 2), 0);
    EXPECT_EQ(s.set->read(buf, 4, 3, s.stream), 1u);
    EXPECT_EQ(std::memcmp(buf, kTenBytes + 4, 4), 0);
    EXPECT_EQ(s.set->tell(s.stream), 8);
    EXPECT_EQ(s.set->read(buf, 4, 3, s.stream), s.secondRead);
    // The file flags its end as soon as less than one element is left. The memory stream has just
    // delivered those two bytes and flags its end only at the next read.
    if (s.secondRead == 0) {
      EXPECT_EQ(s.set->eof(s.stream), 1);  // less than one element left
    }
    EXPECT_EQ(s.set->read(buf, 4, 3, s.stream), 0u);
    EXPECT_EQ(s.set->eof(s.stream), 1);
    EXPECT_EQ(s.set->close(s.stream), 0);
  }
}

namespace {

int g_openCalls = 0;
// Counts the call and passes it on to the default open, so the handle is a real one that the
// default close accepts.
void* CountingOpen(const char* path, int readAhead, int blocking) {
  ++g_openCalls;
  return Win32FileOpen(path, readAhead, blocking);
}

}  // namespace

TEST_F(StreamSetTest, InstalledTableIsUsedAndReplacingAnyEntryIsNotDefault) {
  EXPECT_EQ(IsDefaultFileAccess(), 1);
  const FileAccessTable defaults{Win32FileOpen, Win32FileClose, Win32FileTell, Win32FileSeek, Win32FileRead,
                                 Win32FileEof,  Win32FileIdle,  Win32SetDir,   Win32GetDir};
  // Each function blanks one of the nine entries, so the default check has to compare every entry
  // to pass.
  void (*const replaceOne[])(FileAccessTable&) = {
      [](FileAccessTable& t) { t.open = nullptr; },   [](FileAccessTable& t) { t.close = nullptr; },
      [](FileAccessTable& t) { t.tell = nullptr; },   [](FileAccessTable& t) { t.seek = nullptr; },
      [](FileAccessTable& t) { t.read = nullptr; },   [](FileAccessTable& t) { t.eof = nullptr; },
      [](FileAccessTable& t) { t.idle = nullptr; },   [](FileAccessTable& t) { t.setDir = nullptr; },
      [](FileAccessTable& t) { t.getDir = nullptr; },
  };
  int entry = 0;
  for (auto replace : replaceOne) {
    FileAccessTable t = defaults;
    replace(t);
    SetFileAccessFuncs(&t);
    EXPECT_EQ(IsDefaultFileAccess(), 0) << "entry " << entry++;
  }
  // Empty entries answer as failures instead of being called.
  EXPECT_EQ(FileAccessGetDir(nullptr), 0);

  FileAccessTable counting = defaults;
  counting.open = CountingOpen;
  SetFileAccessFuncs(&counting);
  g_openCalls = 0;
  testsupport::WriteFileBytes(dir_.file("a.bin"), "abc");
  void* file = FileAccessOpen(dir_.file("a.bin").c_str(), 0, 1);
  // Shows that FileAccessOpen goes through the installed table instead of calling the default open
  // directly.
  EXPECT_EQ(g_openCalls, 1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetFileStreamFuncs()->close(file), 0);

  SetFileAccessFuncs(nullptr);
  EXPECT_EQ(IsDefaultFileAccess(), 1);
}
