// Sizes no graph can hold, asked of every call that makes a graph or a
// screen of a given size, on both halves: each answers -1 with a log line
// and makes nothing, and the program goes on; the sizes at the limits are
// made whole.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/d3d/d3d_fixture.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graph_handle.h"

namespace {

GraphImage NoPixels(int width, int height) {
  GraphImage image{};
  BuildPixelFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  image.width = width;
  image.height = height;
  return image;
}

// A graph record handed to a slot that makes its storage; taken out again
// when the slot refuses.
int RecordThen(int half, const std::function<int(GraphRecord*)>& slot) {
  GraphRecord* record = nullptr;
  const int handle = AddGraphData(1, 1, half, &record, 0);
  if (slot(record) == 0) return handle;
  DeleteGraphHandle(handle, 0);
  return -1;
}

class GraphSizesTest : public Direct3DTest {
 protected:
  // What the graphics core holds: graphs and the surfaces of their storage.
  struct Held {
    int graphs, surfaces;
    bool operator==(const Held&) const = default;
  };
  static Held Now() { return {GraphicsManager().graphs.count, GraphicsManager().surfaces.count}; }
};

using Halves = std::vector<int>;
const Halves kBothHalves = {kDrawOpHalfDirectDraw, kDrawOpHalfDirect3D};
// The screen belongs to neither half; only the Direct3D half cuts a sheet
// into pieces of the size it is given.
const Halves kOneHalf = {kDrawOpHalfDirectDraw};
const Halves kDirect3DHalf = {kDrawOpHalfDirect3D};

struct Maker {
  const char* name;
  std::function<int(int width, int height, int half, int parent)> make;
  Halves halves;
  bool zeroIsUnset = false;  // a side of 0 asks for the default (screen_mode_test.cpp)
};

const Maker kMakers[] = {
    {"CreateGraphHandle", [](int w, int h, int half, int) { return CreateGraphHandle(w, h, half, 0); }, kBothHalves},
    {"CreateGraphHandle with alpha", [](int w, int h, int half, int) { return CreateGraphHandle(w, h, half, 1); },
     kBothHalves},
    {"CreateBlankGraph",
     [](int w, int h, int half, int) {
       SetUse3DGraphs(half);
       const int graph = CreateBlankGraph(w, h);
       SetUse3DGraphs(1);
       return graph;
     },
     kBothHalves},
    {"CreateGraphForImage",
     [](int w, int h, int half, int) {
       GraphImage image = NoPixels(w, h);
       return CreateGraphForImage(&image, nullptr, half);
     },
     kBothHalves},
    {"a derived graph",
     [](int w, int h, int half, int parent) {
       return RecordThen(
           half, [&](GraphRecord* r) { return DrawOps(half).DeriveGraph(r, 0, 0, w, h, GetGraphRecord(parent)); });
     },
     kBothHalves},
    {"a sheet of pieces",
     [](int w, int h, int half, int) {
       return RecordThen(half, [&](GraphRecord* r) { return DrawOps(half).CreateSplitGraph(&r, 1, 1, 1, w, h); });
     },
     kDirect3DHalf},
    {"SetScreenMode", [](int w, int h, int, int) { return SetScreenMode(w, h, 16, 0); }, kOneHalf, true},
};

TEST_F(GraphSizesTest, SizesNoGraphHoldsAreRefusedByEveryCallThatMakesOne) {
  EnableLog();
  Start(320, 240, 16);
  const int parents[2] = {CreateGraphHandle(64, 64, 0, 0), CreateGraphHandle(64, 64, 1, 0)};
  // 0 x 0 first: the calls that once ended the program do so at once.
  const std::pair<int, int> sizes[] = {{0, 0},   {0, 10},    {10, 0},    {INT_MIN, 10},     {10, INT_MIN},
                                       {-5, -5}, {65536, 1}, {1, 65536}, {INT_MAX, INT_MAX}};
  for (const Maker& m : kMakers) {
    for (int half : m.halves) {
      for (auto [w, h] : sizes) {
        if (m.zeroIsUnset && (w == 0 || h == 0)) continue;
        SCOPED_TRACE(::testing::Message() << m.name << " half " << half << ": " << w << " x " << h);
        const Held before = Now();
        const size_t logged = LogText().size();
        ASSERT_EQ(m.make(w, h, half, parents[half]), -1);
        EXPECT_EQ(Now(), before);
        EXPECT_NE(LogText().find(std::to_string(w) + " x " + std::to_string(h), logged), std::string::npos);
      }
    }
  }
  int width = 0, height = 0;
  GetScreenSize(&width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);

  // The limits themselves are made whole on both halves.
  for (int half : {kDrawOpHalfDirectDraw, kDrawOpHalfDirect3D}) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{65535, 1}, std::pair{1, 65535}}) {
      const int graph = CreateGraphHandle(w, h, half, 0);
      ASSERT_NE(graph, -1) << half << ": " << w << " x " << h;
      EXPECT_EQ(GetGraphRecord(graph)->settings.backEnd, half);
      int gw = 0, gh = 0;
      EXPECT_EQ(QueryGraphSize(graph, &gw, &gh), 0);
      EXPECT_EQ(gw, w);
      EXPECT_EQ(gh, h);
      EXPECT_EQ(DeleteGraphHandle(graph, 0), 0);
    }
  }
}

// A Direct3D graph whose tiles would not fit its record (9 x 9 textures of
// 256) is a size that half cannot hold: refused like the others, where the
// DirectDraw half holds it.
TEST_F(GraphSizesTest, AGraphTooLargeForItsTexturesIsRefusedOnTheDirect3DHalf) {
  EnableLog();
  platform::Device3DProfile p = platform::defaultDevice3DProfile();
  for (platform::Device3DDescription& d : p.devices) d.maxTextureWidth = d.maxTextureHeight = 256;
  platform::setDevice3DProfile(p);
  Start(320, 240, 16);
  const Held before = Now();
  EXPECT_EQ(CreateGraphHandle(2049, 2049, 1, 0), -1);
  GraphImage image = NoPixels(2049, 2049);
  EXPECT_EQ(CreateGraphForImage(&image, nullptr, 1), -1);
  EXPECT_EQ(Now(), before);
  EXPECT_TRUE(LogHas("グラフィックを分けるテクスチャの数が許容量を越えました ( 2049 x 2049 )"));
  // 8 x 8 textures fit; the DirectDraw half holds the larger size.
  const int graph = CreateGraphHandle(2048, 2048, 1, 0);
  ASSERT_NE(graph, -1);
  EXPECT_EQ(GetGraphRecord(graph)->subHandleCount, 64);
  EXPECT_NE(CreateGraphHandle(2049, 2049, 0, 0), -1);
}

// A derived graph shows a part of its parent: a rectangle reaching outside
// it is refused on both halves, the whole parent is not.
TEST_F(GraphSizesTest, ADerivedGraphLiesInsideItsParent) {
  EnableLog();
  Start(320, 240, 16);
  struct Case {
    int x, y, width, height;
    int result;
  } cases[] = {
      {0, 0, 64, 48, 0}, {60, 40, 4, 8, 0},      {-1, 0, 4, 4, -1},      {0, -1, 4, 4, -1}, {61, 0, 4, 4, -1},
      {0, 45, 4, 4, -1}, {INT_MAX, 0, 4, 4, -1}, {0, INT_MAX, 1, 1, -1}, {0, 0, 65, 1, -1}, {INT_MIN, 0, 4, 4, -1},
  };
  for (int half : {kDrawOpHalfDirectDraw, kDrawOpHalfDirect3D}) {
    const int parent = CreateGraphHandle(64, 48, half, 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "half " << half << ": " << c.x << "," << c.y << " " << c.width << " x "
                                        << c.height);
      const Held before = Now();
      GraphRecord* record = nullptr;
      const int graph = AddGraphData(c.width, c.height, half, &record, 0);
      ASSERT_NE(graph, -1);
      EXPECT_EQ(DrawOps(half).DeriveGraph(record, c.x, c.y, c.width, c.height, GetGraphRecord(parent)), c.result);
      EXPECT_EQ(record->subHandleCount > 0, c.result == 0);
      DeleteGraphHandle(graph, 0);
      EXPECT_EQ(Now(), before);
    }
  }
  EXPECT_TRUE(LogHas("の外に出ます"));
}

}  // namespace
