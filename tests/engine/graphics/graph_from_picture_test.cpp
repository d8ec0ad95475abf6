// Loading picture files into graphs through a recording back end whose
// transfer slot keeps what it was handed.
#include "engine/graphics/graph_from_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/base/file_access.h"
#include "engine/system/main_window_state.h"
#include "recording_back_end.h"
#include "support/picture_files.h"

namespace {

// What the last transfer slot call received.
struct Transfer {
  // Counts calls through either slot, whole pictures and bands alike.
  int calls = 0;
  int partCalls = 0;  // of them through the part slot
  int half = -1;
  // Only the whole-picture slot fills the picture and alpha fields. After a transfer in bands they
  // still hold what an earlier load left.
  std::vector<uint32_t> picture;
  std::vector<uint32_t> alpha;
  bool hadAlpha = false;
  // Read while the transfer runs, because a key taken from the picture is in the state only during
  // the load.
  int transparentColor = -1;
  // The answer both slots give. A test sets it to -1 to make the transfer fail after the picture
  // has been read.
  int result = 0;
};
// The slots are plain functions with no object to write to, so the record has to be global. SetUp
// resets it for each test.
Transfer g_transfer;

template <int Half>
int KeepTransfer(const PixelFormat*, platform::gdi::Bitmap*, platform::gdi::Bitmap*, int, int, GraphRecord*, int,
                 const GraphImage* image, const GraphImage* alpha) {
  // None of the slot's arguments says which half was called, so each half gets its own instance
  // with the number built in.
  g_transfer.calls++;
  g_transfer.half = Half;
  // The pixels are copied out as values during the call, so the tests do not depend on the image
  // once the load has returned.
  g_transfer.picture = testsupport::PicturePixels(*image);
  g_transfer.hadAlpha = alpha != nullptr;
  g_transfer.alpha = alpha != nullptr ? testsupport::PicturePixels(*alpha) : std::vector<uint32_t>{};
  g_transfer.transparentColor = GetDrawScreenState()->transparentColor;
  return g_transfer.result;
}

// A PNG arrives a band of rows at a time through the part slot.
template <int Half>
int KeepPartTransfer(const PixelFormat*, platform::gdi::Bitmap*, platform::gdi::Bitmap*, const Rect*, int, int,
                     GraphRecord*, int, const GraphImage*, const GraphImage*) {
  g_transfer.calls++;
  g_transfer.partCalls++;
  g_transfer.half = Half;
  g_transfer.transparentColor = GetDrawScreenState()->transparentColor;
  return g_transfer.result;
}

class LoadGraphTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    g_transfer = Transfer{};
    // Each half's table is copied, two slots are replaced and the table is installed again, so
    // creation, deletion and the rest still go to the recording back end.
    DrawOpTable dd = DrawOps(kDrawOpHalfDirectDraw);
    dd.TransferImageToGraph = KeepTransfer<kDrawOpHalfDirectDraw>;
    dd.TransferImagePartToGraph = KeepPartTransfer<kDrawOpHalfDirectDraw>;
    InstallDrawOpTable(kDrawOpHalfDirectDraw, dd);
    DrawOpTable d3d = DrawOps(kDrawOpHalfDirect3D);
    d3d.TransferImageToGraph = KeepTransfer<kDrawOpHalfDirect3D>;
    d3d.TransferImagePartToGraph = KeepPartTransfer<kDrawOpHalfDirect3D>;
    InstallDrawOpTable(kDrawOpHalfDirect3D, d3d);
  }
  static std::string Bitmap24(int width, int height, uint8_t value) {
    testsupport::BmpLayout s;
    s.width = width;
    s.height = -height;
    // Rows are filled up to a multiple of four bytes. For a 3 by 2 picture a row of 9 becomes 12,
    // and the whole is 24 bytes.
    s.pixels.assign(static_cast<size_t>((width * 3 + 3) / 4 * 4 * height), static_cast<char>(value));
    return testsupport::BmpFile(s);
  }
};

TEST_F(LoadGraphTest, APictureBecomesAGraphThatKeepsItsSource) {
  testsupport::WriteFileBytes("background.bmp", Bitmap24(3, 2, 0x20));
  const int graph = LoadGraphDefault("background.bmp");
  ASSERT_NE(graph, -1);
  const GraphRecord* record = GetGraphRecord(graph);
  EXPECT_EQ(record->width, 3);
  EXPECT_EQ(record->height, 2);
  EXPECT_EQ(record->settings.alphaChFlag, 0);
  // The record keeps the name as it was passed, along with the directory current at the time of
  // the load. Together they allow the file to be found again.
  EXPECT_STREQ(record->fileName, "background.bmp");
  char directory[kPathMax] = {};
  FileAccessGetDir(directory);
  EXPECT_STREQ(record->directory, directory);
  EXPECT_EQ(g_transfer.calls, 1);
  EXPECT_EQ(g_transfer.half, record->settings.backEnd);
  EXPECT_EQ(g_transfer.picture, std::vector<uint32_t>(6, 0x202020));
  EXPECT_FALSE(g_transfer.hadAlpha);
}

TEST_F(LoadGraphTest, AlphaComesFromThePictureOrFromItsAlphaPicture) {
  testsupport::WriteFileBytes("glow.png",
                              testsupport::PngFile(1, 1, PNG_COLOR_TYPE_RGBA, 8, {std::string("\x01\x02\x03\x80", 4)}));
  int graph = LoadGraphDefault("glow.png");
  ASSERT_NE(graph, -1);
  EXPECT_EQ(GetGraphRecord(graph)->settings.alphaChFlag, 1);
  // The alpha channel in the file sets the graph's alpha flag, and with no depth set that gives 32
  // bits.
  EXPECT_EQ(GetGraphRecord(graph)->settings.colorBitDepth, 32);

  testsupport::WriteFileBytes("waku.bmp", Bitmap24(2, 1, 0x10));
  // The alpha picture is found by its name: "_a" goes between the base name and the extension.
  // Nothing in the load call mentions it.
  testsupport::WriteFileBytes("waku_a.bmp", Bitmap24(2, 1, 0x90));
  // The 1 is what arrives in the record's reverse field. This call chooses the DirectDraw half.
  graph = LoadGraphFile("waku.bmp", 0, 1, 0);
  ASSERT_NE(graph, -1);
  EXPECT_EQ(GetGraphRecord(graph)->settings.alphaChFlag, 1);
  EXPECT_EQ(GetGraphRecord(graph)->reverse, 1);
  EXPECT_EQ(g_transfer.half, kDrawOpHalfDirectDraw);
  EXPECT_EQ(g_transfer.alpha, std::vector<uint32_t>(2, 0x909090));

  // An alpha picture of another size: no graph.
  testsupport::WriteFileBytes("waku_a.bmp", Bitmap24(3, 1, 0x90));
  EXPECT_EQ(LoadGraphDefault("waku.bmp"), -1);
  // The two graphs loaded above are still the only ones, so the refused load gave its slot back.
  EXPECT_EQ(GraphicsManager().graphs.count, 2);

  // A PNG takes its alpha picture too.
  testsupport::WriteFileBytes("mark.png", testsupport::PngFile(2, 1, PNG_COLOR_TYPE_RGB, 8, {std::string(6, '\5')}));
  testsupport::WriteFileBytes("mark_a.png", testsupport::PngFile(2, 1, PNG_COLOR_TYPE_RGB, 8, {std::string(6, 'p')}));
  ASSERT_NE(LoadGraphDefault("mark.png"), -1);
  // The part slot does not keep alpha, so this value also shows that a PNG with an alpha picture
  // goes through the whole-picture slot. The letter p is byte 0x70.
  EXPECT_EQ(g_transfer.alpha, std::vector<uint32_t>(2, 0x707070));
}

TEST_F(LoadGraphTest, FailuresLeaveNoGraphBehind) {
  EnableLog();
  testsupport::WriteFileBytes("notes.txt", "not a picture and not a movie");
  EXPECT_EQ(LoadGraphDefault("notes.txt"), -1);
  EXPECT_EQ(LoadGraphDefault("missing.bmp"), -1);
  const std::string log = LogText();
  // The log keeps two cases apart: a file that exists but cannot be read as a picture, and a file
  // that is not there.
  EXPECT_NE(log.find("右記のグラフィックファイルのロードに失敗しました：notes.txt"), std::string::npos);
  EXPECT_NE(log.find("グラフィックファイル missing.bmp がありません"), std::string::npos);

  testsupport::WriteFileBytes("pic.bmp", Bitmap24(1, 1, 1));
  testsupport::WriteFileBytes("pic.png", testsupport::PngFile(1, 1, PNG_COLOR_TYPE_RGB, 8, {std::string(3, '\1')}));
  // Both files are sound and fail only in the transfer. By then a graph has been made for them,
  // and the count at the end shows that it was removed again.
  g_transfer.result = -1;
  EXPECT_EQ(LoadGraphDefault("pic.bmp"), -1);
  EXPECT_EQ(LoadGraphDefault("pic.png"), -1);
  // Set back, so that the failures below cannot come from the transfer.
  g_transfer.result = 0;

  // A name longer than a graph record holds cannot be loaded again later.
  std::string longName;
  while (longName.size() < kGraphPathMax) longName += "./";
  EXPECT_EQ(LoadGraphDefault((longName + "pic.bmp").c_str()), -1);

  SetGraphicsStopped(1);
  EXPECT_EQ(LoadGraphDefault("pic.bmp"), -1);
  SetGraphicsStopped(0);
  EXPECT_EQ(GraphicsManager().graphs.count, 0);
}

TEST_F(LoadGraphTest, TheKeyMayComeFromTheTopLeftPixelForOneLoad) {
  testsupport::WriteFileBytes("key.bmp", Bitmap24(2, 1, 0x33));
  // Two rows, so that the key's pixel is the top row's.
  testsupport::WriteFileBytes(
      "key.png",
      testsupport::PngFile(2, 2, PNG_COLOR_TYPE_RGB, 8, {"\x33\x44\x55\x66\x77\x88", "\x99\xAA\xBB\xCC\xDD\xEE"}));
  for (const char* name : {"key.bmp", "key.png"}) {
    SCOPED_TRACE(name);
    // A known key of another colour is set first, to show later that the load put it back.
    GetDrawScreenState()->transparentColor = 0x00FF00FF;
    GraphicsManager().colorKeyFromTopLeftPixel = 1;
    g_transfer.partCalls = 0;
    ASSERT_NE(LoadGraphDefault(name), -1);
    // A PNG goes to its graph in bands through the part slot.
    EXPECT_EQ(g_transfer.partCalls, name[4] == 'b' ? 0 : 1);
    GraphicsManager().colorKeyFromTopLeftPixel = 0;
    // The transfer must already see the picture's own key: 0x333333 from the evenly filled bitmap
    // and 0x334455 from the top row of the PNG.
    EXPECT_EQ(g_transfer.transparentColor, name[4] == 'b' ? 0x333333 : 0x334455);
    // The borrowed key lasts for one load only, so pictures loaded later are not keyed by this
    // one's corner.
    EXPECT_EQ(GetDrawScreenState()->transparentColor, 0x00FF00FF);
  }
}

}  // namespace
