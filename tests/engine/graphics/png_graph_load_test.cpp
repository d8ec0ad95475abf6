// PNG files loaded into graphs of both renderers a band of rows at a time:
// the graph holds exactly what the whole-picture load puts there, for every
// kind of PNG and across band and tile edges; a broken or cut file makes no
// graph and says why.
#include <gtest/gtest.h>
#include <png.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/picture_load.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/surface_table.h"
#include "engine/system/engine_startup.h"
#include "engine/system/window_mode.h"
#include "platform/surface.h"
#include "platform/testing/device3d_testing.h"
#include "support/engine_fixture.h"
#include "support/picture_files.h"

namespace {

// Two routes turn the same file into a graph and the results are compared: WholePictureGraph
// decodes the picture into one GraphImage and transfers it, while LoadGraphDefault or
// LoadPngGraphInBands starts from the file name. StoredBytes flattens each graph into one byte
// list, whichever renderer holds it. The Screen parameter picks the colour depth and whether
// graphs are textures, and SetUp applies it before EngineStartup. RandomPng makes the files from a
// fixed seed, so a failure repeats with the same bytes.
struct Screen {
  const char* name;
  int bits;
  bool textures;
  // Found by gtest through the argument's type, so a failing test prints the parameter's name.
  friend void PrintTo(const Screen& s, std::ostream* out) { *out << s.name; }
};

// Large enough for several bands and, with 256-texel textures, several tiles.
constexpr int kWidth = 300;
// Both sides exceed 256, so with textures a tile edge falls inside the picture across (300 = 256 +
// 44) and down (280 = 256 + 24).
constexpr int kHeight = 280;

// A PNG of random rows of this colour type and depth.
std::string RandomPng(int colorType, int bitDepth, const std::string& trns = {}, int width = kWidth,
                      int height = kHeight, bool interlaced = false) {
  // Grey and palette pixels hold one sample each. Grey with alpha would also be counted as one, so
  // this helper serves only the four colour types used below.
  const int channels = colorType == PNG_COLOR_TYPE_RGBA ? 4 : colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  // The division must come out even, as nothing rounds up a part-filled byte: 300 pixels of 4-bit
  // grey take 150 bytes, 300 of 16-bit RGBA take 2400.
  const size_t rowBytes = static_cast<size_t>(width * channels * bitDepth / 8);
  // Seeded by type and depth alone, so the interlaced 8-bit RGBA file holds the same rows as the
  // plain one.
  std::mt19937 rng(static_cast<unsigned>(colorType * 100 + bitDepth));
  std::vector<std::string> rows(height, std::string(rowBytes, '\0'));
  for (std::string& row : rows) {
    // Palette indices stay within 0 to 3, since the palette below has four entries. This relies on
    // a depth of 8, where a byte is one index.
    for (char& c : row) c = static_cast<char>(colorType == PNG_COLOR_TYPE_PALETTE ? rng() % 4 : rng() & 0xFF);
  }
  std::vector<uint32_t> palette;
  if (colorType == PNG_COLOR_TYPE_PALETTE) palette = {0x102030, 0xFF8000, 0x00FF7F, 0xABCDEF};
  return testsupport::PngFile(width, height, colorType, bitDepth, rows, palette, trns, interlaced);
}

class PngGraphLoadTest : public testsupport::EngineTest, public testing::WithParamInterface<Screen> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::Device3DProfile p = platform::defaultDevice3DProfile();
    // Caps the textures below the picture's size, so that a texture graph cannot hold the picture
    // in a single tile.
    for (platform::Device3DDescription& d : p.devices) d.maxTextureWidth = d.maxTextureHeight = 256;
    platform::setDevice3DProfile(p);
    EnableLog();
    host().setDesktop(platform::DesktopInfo{1024, 768, GetParam().bits, 60});
    SetScreenMode(320, 240, GetParam().bits, 0);
    ChangeWindowMode(1);
    SetUse3DGraphs(GetParam().textures ? 1 : 0);
    // A fatal failure here keeps the test body from running, but TearDown still follows.
    ASSERT_EQ(EngineStartup(), 0);
  }
  void TearDown() override {
    EngineShutdown();
    // The profile is set outside the fixture object, so without this the 256-texel cap would carry
    // over to later tests.
    platform::resetDevice3DProfile();
    EngineTest::TearDown();
  }

  // Every byte the graph keeps: each piece's or tile's surface rows, then
  // its alpha plane.
  static std::vector<uint8_t> StoredBytes(int graph) {
    const GraphRecord* g = GetGraphRecord(graph);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < g->subHandleCount; ++i) {
      // The sub-handles index a different table in each half, so the back end must be looked at
      // before the surface can be found.
      const int surface = g->settings.backEnd == kDrawOpHalfDirect3D ? GetTexData(g->subHandles[i])->surface
                                                                     : GetBmpData(g->subHandles[i])->surface;
      const SurfaceRecord* s = GetSurfaceRecord(surface);
      // The width in bytes rather than the pitch: any padding at a row's end is no part of the
      // picture and could differ between equal graphs.
      const size_t rowBytes = static_cast<size_t>(s->surface->width() * s->surface->format().bytesPerPixel());
      for (int y = 0; y < s->surface->height(); ++y) {
        const uint8_t* row = s->surface->rowPointer(y);
        bytes.insert(bytes.end(), row, row + rowBytes);
      }
      // The null test sits in the loop condition, so a surface without an alpha plane adds
      // nothing. The plane has one byte a pixel and its own pitch.
      for (int y = 0; s->alphaBuffer != nullptr && y < s->height; ++y) {
        const uint8_t* row = s->alphaBuffer + static_cast<ptrdiff_t>(y) * s->alphaPitch;
        bytes.insert(bytes.end(), row, row + s->width);
      }
    }
    return bytes;
  }

  // The graph the whole-picture load makes of the file.
  static int WholePictureGraph(const char* name) {
    GraphImage image{};
    if (ReadGraphImage(name, nullptr, 0, 0, &image, 0) != 0) return -1;
    const int graph = CreateGraphForImage(&image, nullptr, 1);
    if (graph != -1) {
      // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
      // returns a value.
      EXPECT_EQ(TransferImageToGraph(nullptr, nullptr, nullptr, name, 0, &image, nullptr, 0, 0, graph, 0), 0);
    }
    // Reached also when no graph was made, so the decoded pixels are released on both outcomes.
    FreeGraphImagePixels(&image);
    return graph;
  }
};

TEST_P(PngGraphLoadTest, EveryKindOfPngBecomesTheGraphTheWholePictureMakes) {
  // The palette case gives its transparency string an explicit length of 3; without it the string
  // would end at the zero byte. The fourth palette entry has no alpha given and so is opaque.
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"8-bit colour with alpha", RandomPng(PNG_COLOR_TYPE_RGBA, 8)},
      {"16-bit colour with alpha", RandomPng(PNG_COLOR_TYPE_RGBA, 16)},
      {"8-bit colour", RandomPng(PNG_COLOR_TYPE_RGB, 8)},
      {"8-bit grey", RandomPng(PNG_COLOR_TYPE_GRAY, 8)},
      {"palette with transparency", RandomPng(PNG_COLOR_TYPE_PALETTE, 8, std::string("\xFF\x00\x80", 3))},
      {"4-bit grey", RandomPng(PNG_COLOR_TYPE_GRAY, 4)},
      {"interlaced colour with alpha", RandomPng(PNG_COLOR_TYPE_RGBA, 8, {}, kWidth, kHeight, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFileBytes("picture.png", c.file);
    const int whole = WholePictureGraph("picture.png");
    ASSERT_NE(whole, -1);
    const int banded = LoadGraphDefault("picture.png");
    ASSERT_NE(banded, -1);
    const GraphRecord* record = GetGraphRecord(banded);
    EXPECT_EQ(record->settings.backEnd, GetParam().textures ? kDrawOpHalfDirect3D : kDrawOpHalfDirectDraw);
    EXPECT_EQ(record->settings.alphaChFlag, GetGraphRecord(whole)->settings.alphaChFlag);
    EXPECT_EQ(record->subHandleCount, GetGraphRecord(whole)->subHandleCount);
    EXPECT_STREQ(record->fileName, "picture.png");
    // The bytes carry no marks between pieces, which is why the number of sub-handles is compared
    // separately above.
    EXPECT_TRUE(StoredBytes(banded) == StoredBytes(whole));
    DeleteGraphHandle(banded, 0);
    DeleteGraphHandle(whole, 0);
  }
}

// Bands of one row and more, up to rows as wide as the band buffer and rows
// wider than it, each taken a row at a time: every one loads through the
// band path into the graph the whole picture makes.
TEST_P(PngGraphLoadTest, RowsAsWideAsTheBandBufferOrWiderLoadInBands) {
  // Four bytes a pixel make 1200 bytes a row.
  constexpr size_t kRowBytes = kWidth * 4;
  const struct {
    const char* name;
    int width;
    // Against 1200-byte rows, 2400 holds two rows and 2399 only one whole row. With 3600, three
    // rows fit, and 280 = 93 x 3 + 1 leaves one row for the last band.
    size_t bandBytes;
  } cases[] = {
      {"rows exactly the band", kWidth, kRowBytes},
      {"rows a byte wider than the band", kWidth, kRowBytes - 1},
      {"rows far wider than the band", kWidth, 1},
      {"two rows a band", kWidth, 2 * kRowBytes},
      {"a byte short of two rows", kWidth, 2 * kRowBytes - 1},
      {"three rows a band, the last band one row", kWidth, 3 * kRowBytes},
      {"the widest picture, rows exactly the band buffer", 16384, kPngBandBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The 16384-wide picture gets only 3 rows: 196608 bytes of pixels instead of some 18 million
    // at the full height.
    testsupport::WriteFileBytes("picture.png",
                                RandomPng(PNG_COLOR_TYPE_RGBA, 8, {}, c.width, c.width > kWidth ? 3 : kHeight));
    const int whole = WholePictureGraph("picture.png");
    ASSERT_NE(whole, -1);
    // Calls the band loader itself with a chosen band size, so success shows that this path took
    // the file.
    const int banded = LoadPngGraphInBands("picture.png", 1, 0, c.bandBytes);
    ASSERT_GE(banded, 0) << "not loaded in bands";
    EXPECT_TRUE(StoredBytes(banded) == StoredBytes(whole));
    DeleteGraphHandle(banded, 0);
    DeleteGraphHandle(whole, 0);
  }
}

TEST_P(PngGraphLoadTest, ABrokenOrCutPngMakesNoGraph) {
  const std::string file = RandomPng(PNG_COLOR_TYPE_RGBA, 8);
  std::string flipped = file;
  // Flipping one bit guarantees that the byte changes. The middle of the file lies in the
  // compressed rows, where the chunk's checksum covers it.
  flipped[file.size() / 2] = static_cast<char>(flipped[file.size() / 2] ^ 0x40);
  const struct {
    const char* name;
    // The signature (8 bytes) and the header chunk (25) end at byte 33, so 30 bytes stop inside
    // the header's checksum. The end chunk is 12 bytes: length, type and checksum with no data.
    std::string bytes;
  } cases[] = {
      {"cut in the header", file.substr(0, 30)},
      {"cut in the rows", file.substr(0, file.size() / 2)},
      {"cut before the end chunk", file.substr(0, file.size() - 12)},
      {"a changed byte in the rows", flipped},
  };
  // Taken before the first load, so a handle left behind by a failed load shows as a higher count.
  const int graphs = GraphicsManager().graphs.count;
  const std::string failed = "右記のグラフィックファイルのロードに失敗しました：broken.png";
  size_t reported = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFileBytes("broken.png", c.bytes);
    EXPECT_EQ(LoadGraphDefault("broken.png"), -1);
    EXPECT_EQ(GraphicsManager().graphs.count, graphs);
    // Each failure names the file once.
    const std::string log = LogText();
    size_t count = 0;
    for (size_t at = log.find(failed); at != std::string::npos; at = log.find(failed, at + 1)) ++count;
    // The log keeps growing over the cases, so the expected number of reports goes up by one each
    // time, from 1 to 4.
    EXPECT_EQ(count, ++reported);
    EXPECT_NE(log.find("PNG の読み込みに失敗しました"), std::string::npos);
  }
}

// The names become part of the test names, so they must stay unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, PngGraphLoadTest,
                         testing::Values(Screen{"pieces32", 32, false}, Screen{"pieces16", 16, false},
                                         Screen{"tiles32", 32, true}, Screen{"tiles16", 16, true}),
                         [](const testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}  // namespace
