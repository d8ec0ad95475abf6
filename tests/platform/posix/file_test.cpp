// Files of the platform layer: opening, positioned reads, asynchronous reads
// completed only inside the alertable wait, the current directory, and the
// fault hook on every call that can fail.
#include "platform/file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/clock_testing.h"
#include "platform/testing/fault_testing.h"
#include "platform/text.h"
#include "support/engine_fixture.h"

namespace pf = platform::file;
namespace fault = platform::fault;

namespace {

// The i / 251 term breaks the 256-byte period of i * 7: byte 0 is 0, but byte 256 is 1793 & 0xFF =
// 1. A read that is off by 256 bytes therefore does not compare equal.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

class PlatformFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = Pattern(5000);
    path_ = dir_.file("data.bin");
    testsupport::WriteFileBytes(path_, data_);
  }
  // Faults go first, so that one left armed cannot reach the next test. The loop then waits until
  // nothing more is delivered, since a completion may itself have started another read.
  void TearDown() override {
    fault::clearAll();
    while (pf::alertableWait(0) > 0) {
    }
  }

  testsupport::TempDir dir_;
  std::string data_;
  std::string path_;
};

struct Completion {
  int error;
  size_t bytes;
  int tag;
  std::thread::id thread;
};
// Global because the callback is a plain function whose only argument of the test's own is the
// context, and that carries the tag. Tests that use it clear it first.
std::vector<Completion> g_completions;

// The context is the tag's number itself in pointer form and must not be dereferenced.
void Record(int error, size_t bytes, void* context) {
  g_completions.push_back(
      {error, bytes, static_cast<int>(reinterpret_cast<intptr_t>(context)), std::this_thread::get_id()});
}

void* Tag(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }

}  // namespace

TEST_F(PlatformFileTest, OpensOnlyExistingRegularFiles) {
  pf::File* f = pf::open(path_, false);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pf::size(f), 5000);
  EXPECT_EQ(pf::close(f), 0);

  EXPECT_EQ(pf::open(dir_.file("missing.bin"), false), nullptr);
  EXPECT_EQ(pf::open(dir_.path(), false), nullptr);  // a directory
  EXPECT_EQ(pf::open("", false), nullptr);

  // A fault armed with Once fails a single call; the same open succeeds right after it.
  fault::inject("file.open", fault::Mode::Once);
  EXPECT_EQ(pf::open(path_, false), nullptr);
  f = pf::open(path_, false);
  ASSERT_NE(f, nullptr);
  fault::inject("file.size", fault::Mode::Once);
  EXPECT_EQ(pf::size(f), -1);
  fault::inject("file.close", fault::Mode::Once);
  EXPECT_EQ(pf::close(f), -1);  // reported, but released all the same (no leak)
}

TEST_F(PlatformFileTest, ShiftJisPathsWithBackslashesReachTheUtf8File) {
  // "データ" in the source is Shift-JIS at run time; on disk it is UTF-8.
  const std::string sjisName = "データ";
  std::filesystem::create_directory(dir_.path() + "/" + platform::text::sjisToUtf8(sjisName));
  testsupport::WriteFileBytes(dir_.path() + "/" + platform::text::sjisToUtf8(sjisName) + "/a.bin", "abc");
  // The file was made under its UTF-8 name with forward slashes, so the open finds it only if both
  // the separators and the Shift-JIS name are converted.
  pf::File* f = pf::open(dir_.path() + "\\" + sjisName + "\\a.bin", false);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pf::size(f), 3);
  pf::close(f);
}

TEST_F(PlatformFileTest, PositionedReadsStopAtTheEnd) {
  pf::File* f = pf::open(path_, false);
  ASSERT_NE(f, nullptr);
  char buf[200];
  EXPECT_EQ(pf::read(f, 100, buf, 50), 50);
  EXPECT_EQ(std::memcmp(buf, data_.data() + 100, 50), 0);
  // Only 5000 - 4950 = 50 bytes are left, so the count comes back short rather than as an error.
  EXPECT_EQ(pf::read(f, 4950, buf, 200), 50);
  EXPECT_EQ(std::memcmp(buf, data_.data() + 4950, 50), 0);
  // At or past the end a read gives 0; -1 is kept for failures such as a negative offset.
  EXPECT_EQ(pf::read(f, 5000, buf, 10), 0);
  EXPECT_EQ(pf::read(f, 9000, buf, 10), 0);
  EXPECT_EQ(pf::read(f, -1, buf, 10), -1);
  fault::inject("file.read", fault::Mode::Once);
  EXPECT_EQ(pf::read(f, 0, buf, 10), -1);
  pf::close(f);
}

TEST_F(PlatformFileTest, AsyncReadsRunOnlyInTheWaitInOrderOnTheCallingThread) {
  g_completions.clear();
  pf::File* f = pf::open(path_, false);
  ASSERT_NE(f, nullptr);
  std::vector<char> a(100, 'x'), b(100, 'x'), c(100, 'x');
  ASSERT_TRUE(pf::startRead(f, 0, a.data(), 100, Record, Tag(1)));
  ASSERT_TRUE(pf::startRead(f, 4960, b.data(), 100, Record, Tag(2)));  // 40 left
  // The hook counts reads as the wait performs them, not as they are started: two pass, and the
  // third fails although its start succeeds.
  fault::inject("file.asyncRead", fault::Mode::AfterN, 2);
  ASSERT_TRUE(pf::startRead(f, 200, c.data(), 100, Record, Tag(3)));

  // Started, but nothing is read or delivered before the wait.
  EXPECT_TRUE(g_completions.empty());
  EXPECT_EQ(a[0], 'x');

  // The count takes in every completion delivered, the failed one too.
  EXPECT_EQ(pf::alertableWait(0), 3);
  ASSERT_EQ(g_completions.size(), 3u);
  EXPECT_EQ(g_completions[0].tag, 1);
  EXPECT_EQ(g_completions[0].error, 0);
  EXPECT_EQ(g_completions[0].bytes, 100u);
  EXPECT_EQ(g_completions[1].tag, 2);
  EXPECT_EQ(g_completions[1].bytes, 40u);
  EXPECT_EQ(g_completions[2].tag, 3);
  EXPECT_NE(g_completions[2].error, 0);  // the injected failure
  EXPECT_EQ(g_completions[2].bytes, 0u);
  for (const Completion& done : g_completions) EXPECT_EQ(done.thread, std::this_thread::get_id());
  EXPECT_EQ(std::memcmp(a.data(), data_.data(), 100), 0);
  EXPECT_EQ(std::memcmp(b.data(), data_.data() + 4960, 40), 0);
  // A failed read leaves its buffer as it was.
  EXPECT_EQ(c[0], 'x');
  pf::close(f);
}

TEST_F(PlatformFileTest, RefusedAndDroppedReadsNeverComplete) {
  g_completions.clear();
  pf::File* f = pf::open(path_, false);
  ASSERT_NE(f, nullptr);
  char buf[10];
  // A refused start queues nothing, so its callback never comes and the caller has to handle the
  // false result itself.
  fault::inject("file.startRead", fault::Mode::Once);
  EXPECT_FALSE(pf::startRead(f, 0, buf, 10, Record, Tag(1)));
  ASSERT_TRUE(pf::startRead(f, 0, buf, 10, Record, Tag(2)));
  pf::close(f);  // drops the queued read
  EXPECT_EQ(pf::alertableWait(0), 0);
  EXPECT_TRUE(g_completions.empty());
}

// A completion that starts another read sees it performed at the next wait.
TEST_F(PlatformFileTest, ReadStartedInACompletionWaitsForTheNextWait) {
  // The callbacks must convert to plain function pointers and so cannot capture; what they share
  // is static and is set afresh at the start of the test.
  static pf::File* file;
  static char buf[16];
  static int calls;
  file = pf::open(path_, false);
  ASSERT_NE(file, nullptr);
  calls = 0;
  auto chain = [](int, size_t, void*) {
    // Only the first call starts another read, so the chain ends at two.
    if (++calls == 1) {
      pf::startRead(
          file, 0, buf, 16, [](int, size_t, void*) { ++calls; }, nullptr);
    }
  };
  ASSERT_TRUE(pf::startRead(file, 0, buf, 16, chain, nullptr));
  // The wait returns 1 although its completion queued a second read. Delivering that one in the
  // same wait would let a self-renewing chain keep the wait from returning.
  EXPECT_EQ(pf::alertableWait(0), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pf::alertableWait(0), 1);
  EXPECT_EQ(calls, 2);
  pf::close(file);
}

TEST_F(PlatformFileTest, AnEmptyWaitSleeps) {
  // Under the manual clock the sleep shows as exactly 7 ms. The clock setting outlives the test
  // object, so it is switched back at the end.
  platform::clock::useManualClock(true);
  uint32_t before = platform::clock::milliseconds();
  EXPECT_EQ(pf::alertableWait(7), 0);
  EXPECT_EQ(platform::clock::milliseconds() - before, 7u);
  platform::clock::useManualClock(false);
}

TEST_F(PlatformFileTest, UnbufferedAccessWhereTheFileSystemOffersIt) {
  std::string big = Pattern(200000);
  testsupport::WriteFileBytes(path_, big);
  // Asked before the fault is armed, because 0 stands both for a failed query and for no direct
  // access, and the skip below must depend on the real answer.
  const int sector = pf::unbufferedSectorSize(path_);
  fault::inject("file.unbufferedSectorSize", fault::Mode::Once);
  EXPECT_EQ(pf::unbufferedSectorSize(path_), 0);
  EXPECT_EQ(pf::unbufferedSectorSize(dir_.file("missing.bin")), 0);
  if (sector == 0) GTEST_SKIP() << "the temporary directory offers no direct access";
  // A power of two no larger than 65536 divides the offsets and lengths used below, which are
  // multiples of 65536, and is a valid alignment for the block.
  EXPECT_EQ(sector & (sector - 1), 0);
  EXPECT_LE(sector, 65536);

  pf::File* f = pf::open(path_, true);
  ASSERT_NE(f, nullptr);
  // Direct access needs an aligned buffer. Memory from the aligned form of new has to be released
  // by the delete that takes the same alignment.
  auto* block = static_cast<char*>(::operator new(65536, std::align_val_t(sector)));
  EXPECT_EQ(pf::read(f, 131072, block, 65536), 65536);
  EXPECT_EQ(std::memcmp(block, big.data() + 131072, 65536), 0);
  // Three whole blocks make 196608 bytes, so the fourth holds the remaining 3392. The full block
  // is still asked for, to keep the length a multiple of the sector.
  EXPECT_EQ(pf::read(f, 196608, block, 65536), 200000 - 196608);  // the last, short block
  EXPECT_EQ(std::memcmp(block, big.data() + 196608, 200000 - 196608), 0);
  ::operator delete(block, std::align_val_t(sector));
  pf::close(f);
}

TEST_F(PlatformFileTest, CurrentDirectoryInShiftJis) {
  // The working directory belongs to the whole process, so it is saved here and put back on the
  // last line for the tests that follow.
  char original[4096];
  ASSERT_NE(getcwd(original, sizeof original), nullptr);
  const std::string sjisName = "フォルダ";
  const std::string utf8Dir = dir_.path() + "/" + platform::text::sjisToUtf8(sjisName);
  std::filesystem::create_directory(utf8Dir);

  ASSERT_TRUE(pf::setCurrentDirectory(dir_.path() + "\\" + sjisName));
  char buf[260];
  int n = pf::getCurrentDirectory(buf, sizeof buf);
  const std::string expected = dir_.path() + "/" + sjisName;  // Shift-JIS
  // On success the length leaves out the terminator, unlike the needed size returned for a buffer
  // that is too small.
  ASSERT_EQ(n, static_cast<int>(expected.size()));
  EXPECT_EQ(std::string(buf), expected);

  // Too small: the needed size, terminator counted, and the buffer untouched.
  char small[4] = {'k', 'k', 'k', 'k'};
  EXPECT_EQ(pf::getCurrentDirectory(small, 4), n + 1);
  EXPECT_EQ(small[0], 'k');

  EXPECT_FALSE(pf::setCurrentDirectory(dir_.file("missing")));
  EXPECT_FALSE(pf::setCurrentDirectory(""));
  fault::inject("file.setCurrentDirectory", fault::Mode::Once);
  EXPECT_FALSE(pf::setCurrentDirectory(dir_.path()));
  fault::inject("file.getCurrentDirectory", fault::Mode::Once);
  // Failure gives 0, which cannot be taken for a needed size, as that counts at least the
  // terminator.
  EXPECT_EQ(pf::getCurrentDirectory(buf, sizeof buf), 0);

  ASSERT_EQ(chdir(original), 0);
}

TEST_F(PlatformFileTest, EmptyAndAppendWriteWholeTextsAndHonourTheFaultHook) {
  const std::string path = dir_.file("log.txt");
  ASSERT_TRUE(pf::empty(path));
  ASSERT_TRUE(pf::append(path, "ab", 2));
  ASSERT_TRUE(pf::append(path, "c\n", 2));
  EXPECT_EQ(testsupport::ReadFileBytes(path), "abc\n");
  fault::inject("file.append", fault::Mode::Once);
  EXPECT_FALSE(pf::append(path, "x", 1));
  fault::inject("file.empty", fault::Mode::Once);
  // A failed emptying must leave the text in place, so the contents are read again before the real
  // one.
  EXPECT_FALSE(pf::empty(path));
  EXPECT_EQ(testsupport::ReadFileBytes(path), "abc\n");
  ASSERT_TRUE(pf::empty(path));
  EXPECT_EQ(testsupport::ReadFileBytes(path), "");
  // Appending does not create a missing parent directory.
  EXPECT_FALSE(pf::append(dir_.file("missing/log.txt"), "x", 1));
}
