// Restoring graphs after a display loss: lost surfaces through the graph's
// half, and the reload of every lost graph from its picture file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_restore.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/base/file_access.h"
#include "engine/system/main_window_state.h"
#include "recording_back_end.h"

namespace {

using testsupport::WriteFileBytes;

// A 24-bit bottom-up BMP of one grey level.
std::string Bmp(int width, int height, uint8_t grey) {
  // Rows of a bitmap are padded to a multiple of 4 bytes: width 2 needs 6 bytes and takes 8, width
  // 8 needs 24 and takes 24.
  int row = (width * 3 + 3) & ~3;
  uint32_t dataSize = static_cast<uint32_t>(row * height);
  std::string b;
  // The low byte goes first, and u32 writes its low half first, so the fields are little-endian
  // whatever the host's byte order.
  auto u16 = [&](uint32_t v) { b += static_cast<char>(v & 0xFF), b += static_cast<char>((v >> 8) & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  b += "BM";
  // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
  // pixels. An 8 x 4 picture has 96 bytes of rows and a file size of 150.
  u32(54 + dataSize);
  u32(0);
  u32(54);
  u32(40);
  u32(static_cast<uint32_t>(width));
  u32(static_cast<uint32_t>(height));
  u16(1);
  u16(24);
  u32(0);
  u32(dataSize);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  b.append(dataSize, static_cast<char>(grey));
  return b;
}

class GraphRestoreTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    EnableLog();
    for (const char* name : {"a.bmp", "b.bmp"}) WriteFileBytes(dir().file(name), Bmp(8, 4, 0x40));
  }
  // Scans the whole log from its start, so the result covers everything logged so far; callers
  // that want only recent entries subtract an earlier count.
  int Count(const std::string& text) {
    std::string log = LogText();
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  int Transfers() { return static_cast<int>(backEnd.CallsOf(0, 5).size() + backEnd.CallsOf(1, 5).size()); }
  // Call this after the graphs exist: the back end's record is emptied and the log count noted
  // first, so Loads() and Transfers() then tell only what FlagAllGraphsLost() caused.
  void LoseAndReload() {
    backEnd.Clear();
    loadsBefore = Count("をロードします");
    FlagAllGraphsLost();
  }
  int Loads() { return Count("をロードします") - loadsBefore; }
  int loadsBefore = 0;
};

// Only the picture of the graph just before is shared: a, b, a takes three loads because b comes
// between, and a different mirror flag also forces a new load.
TEST_F(GraphRestoreTest, ConsecutiveGraphsOfOneFileShareOneLoad) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, int>> graphs;  // file, mirror
    int loads;
  } cases[] = {
      {"one file three times", {{"a.bmp", 0}, {"a.bmp", 0}, {"a.bmp", 0}}, 1},
      {"another file between", {{"a.bmp", 0}, {"b.bmp", 0}, {"a.bmp", 0}}, 3},
      {"mirror flags differ", {{"a.bmp", 0}, {"a.bmp", 1}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Graphs of the former case would be reloaded as well and spoil the counts.
    DeleteAllGraphHandles(0);
    std::vector<int> handles;
    for (const auto& [file, mirror] : c.graphs) handles.push_back(LoadGraphFile(file, 1, mirror, 0));
    LoseAndReload();
    EXPECT_EQ(Loads(), c.loads);
    // Sharing a load saves reading the file, not the transfer: three graphs of one file still make
    // three.
    EXPECT_EQ(Transfers(), static_cast<int>(c.graphs.size()));
    for (int h : handles) EXPECT_EQ(GetGraphRecord(h)->lost, 0);
  }
}

TEST_F(GraphRestoreTest, GraphsWithoutAFileStayLostAndTheDirectoryComesBack) {
  int loaded = LoadGraphDefault("a.bmp");
  int blank = CreateGraphHandle(8, 8, 1, 0);
  char before[kPathMax] = {};
  FileAccessGetDir(before);
  LoseAndReload();
  EXPECT_EQ(GetGraphRecord(loaded)->lost, 0);
  // A graph made blank has no picture file to reload from, so its flag stays set and it adds no
  // transfer.
  EXPECT_EQ(GetGraphRecord(blank)->lost, 1);
  EXPECT_EQ(Transfers(), 1);
  char after[kPathMax] = {};
  FileAccessGetDir(after);
  EXPECT_STREQ(before, after);
}

TEST_F(GraphRestoreTest, AGraphInALongDirectoryIsReloaded) {
  // The two nested names alone add 162 characters to the test directory, which takes the path past
  // the 128 asserted below.
  std::string deep = dir().path() + "/" + std::string(100, 'd');
  deep += "/" + std::string(60, 'e');
  ASSERT_EQ(mkdir((dir().path() + "/" + std::string(100, 'd')).c_str(), 0700), 0);
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  WriteFileBytes(deep + "/c.bmp", Bmp(4, 4, 1));
  ASSERT_EQ(FileAccessSetDir(deep.c_str()), 1);
  int g = LoadGraphDefault("c.bmp");
  ASSERT_NE(g, -1);
  ASSERT_GT(std::strlen(GetGraphRecord(g)->directory), 128u);
  // With the current directory moved away, the bare name c.bmp can be found again only through the
  // directory kept in the record.
  FileAccessSetDir(dir().path().c_str());
  LoseAndReload();
  EXPECT_EQ(Loads(), 1);
  EXPECT_EQ(Transfers(), 1);
  EXPECT_EQ(GetGraphRecord(g)->lost, 0);
}

TEST_F(GraphRestoreTest, APictureThatNoLongerCoversTheGraphLeavesItLost) {
  int whole = LoadGraphDefault("a.bmp");
  int other = LoadGraphDefault("b.bmp");
  WriteFileBytes(dir().file("a.bmp"), Bmp(4, 4, 0x40));    // smaller than the 8 x 4 graph
  // Written after b.bmp was loaded, so the first load had no alpha picture and only the reload
  // meets the one that is too small.
  WriteFileBytes(dir().file("b_a.bmp"), Bmp(2, 2, 0xFF));  // an alpha picture too small
  LoseAndReload();
  EXPECT_EQ(Transfers(), 0);
  EXPECT_EQ(GetGraphRecord(whole)->lost, 1);
  EXPECT_EQ(GetGraphRecord(other)->lost, 1);
  EXPECT_EQ(Count("の画像がグラフィックの範囲に足りません"), 2);
}

TEST_F(GraphRestoreTest, AFileThatIsGoneIsLoggedAndTheNextGraphTriesAgain) {
  int first = LoadGraphDefault("a.bmp");
  int second = LoadGraphDefault("a.bmp");
  ASSERT_EQ(unlink(dir().file("a.bmp").c_str()), 0);
  LoseAndReload();
  // A failed load leaves nothing to share, so the second graph of the same file tries again and
  // logs its own failure.
  EXPECT_EQ(Loads(), 2);
  EXPECT_EQ(Count("がロードできませんでした"), 2);
  EXPECT_EQ(GetGraphRecord(first)->lost, 0);
  EXPECT_EQ(GetGraphRecord(second)->lost, 0);
}

TEST_F(GraphRestoreTest, RestoreReachesEveryLiveGraphsHalf) {
  int dd = CreateGraphHandle(4, 4, 0, 0);
  int d3 = CreateGraphHandle(4, 4, 1, 0);
  // Deleted at once, so it must add no third entry to the trace below.
  DeleteGraphHandle(CreateGraphHandle(4, 4, 0, 0), 0);
  backEnd.Clear();
  EXPECT_EQ(RestoreAllGraphs(), 0);
  EXPECT_EQ(backEnd.Trace(), (std::vector<std::string>{"dd8", "d3d8"}));
  EXPECT_EQ(RestoreGraph(dd + 1), -1);
  SetGraphicsStopped(1);
  EXPECT_EQ(RestoreGraph(d3), 0);
  EXPECT_EQ(RestoreAllGraphs(), 0);
  SetGraphicsStopped(0);
  // Still the two calls of the first RestoreAllGraphs(): while graphics are stopped, restoring
  // answers 0 without reaching the back end.
  EXPECT_EQ(backEnd.calls.size(), 2u);
}

}  // namespace
