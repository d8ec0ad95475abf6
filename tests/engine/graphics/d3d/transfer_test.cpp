// Pictures into tiles: each tile of a large graph takes its part, copies
// are clipped to the picture and the texture, a transfer into a locked tile
// writes through the lock and leaves its depth, a part lands at its place
// across tiles, and the colour key of a picture without alpha becomes
// transparency that a later draw honours.
#include "d3d_fixture.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/screen_color.h"
#include "engine/movie/movie.h"
#include "support/movie_files.h"

namespace {

// Each test builds a picture from a colour formula, transfers it, and reads texels back to compare
// them with the same formula reduced to 16 bits. The 256-texel limit set up here makes graphs of
// moderate size span several tiles.
class TransferTest : public Direct3DTest {
 protected:
  // The profile is replaced after the base set-up and before any Start, which each test calls
  // itself with the depth it needs.
  void SetUp() override {
    Direct3DTest::SetUp();
    platform::Device3DProfile p = platform::defaultDevice3DProfile();
    for (platform::Device3DDescription& d : p.devices) d.maxTextureWidth = d.maxTextureHeight = 256;
    platform::setDevice3DProfile(p);
  }
  // The texel showing graph position (x, y).
  static uint32_t GraphTexel(int graph, int x, int y) {
    const GraphRecord* g = GetGraphRecord(graph);
    // Searches the shown rectangles, right and bottom edges excluded, so padding is never read.
    // The tile's place in its texture is added, which matters for shared sheets. In a 300-wide
    // graph, x = 260 is texel 4 of the tile starting at 256.
    for (int i = 0; i < g->subHandleCount; ++i) {
      const TexData* t = Tile(graph, i);
      if (x >= t->graphX && x < t->graphX + t->width && y >= t->graphY && y < t->graphY + t->height) {
        return Pixel(TileSurface(graph, i)->surface, x - t->graphX + t->textureX, y - t->graphY + t->textureY);
      }
    }
    // The 0 returned could pass for a black texel, so a gap between tiles is reported as a failure
    // of its own.
    ADD_FAILURE() << "no tile shows " << x << "," << y;
    return 0;
  }
  // Keeps the top 5, 6 and 5 bits and drops the rest without rounding: 0xFF0000 becomes 0xF800.
  // Bits above red are masked away.
  static uint32_t Rgb565(uint32_t argb) { return (argb >> 8 & 0xF800) | (argb >> 5 & 0x07E0) | (argb >> 3 & 0x001F); }
  // Red stays within its byte up to x = 36 (252) and green up to y = 51 (255); larger values spill
  // into the bits above, which is why some tests fold x and y first.
  static uint32_t Colour(int x, int y) {
    return static_cast<uint32_t>((x * 7) << 16 | (y * 5) << 8 | ((x + y) & 0xFF));
  }
};

TEST_F(TransferTest, EachTileOfALargeGraphTakesItsPart) {
  Start(320, 240, 16);
  const int graph = CreateGraphHandle(600, 450, 1, 0);
  // A known blue makes texels that the transfer leaves alone recognisable afterwards.
  FillGraphSolid(graph, 0, 0, 255, 255);
  GraphImage image = Picture(600, 450, [](int x, int y) { return Colour(x % 37, y % 51); });
  ASSERT_EQ(TransferImageToGraph(nullptr, nullptr, nullptr, "", 0, &image, nullptr, 0, 0, graph, 0), 0);
  FreeGraphImagePixels(&image);
  // Mismatches are counted, so a broken transfer gives one failure and not thousands. The steps of
  // 7 and 3 sample the graph while still reaching each tile.
  int wrong = 0;
  for (int y = 0; y < 450; y += 7)
    for (int x = 0; x < 600; x += 3) wrong += GraphTexel(graph, x, y) != Rgb565(Colour(x % 37, y % 51));
  EXPECT_EQ(wrong, 0);
  // The right column shows 24 of its 32 texels; the others keep the fill.
  const TexData* right = Tile(graph, 3);
  ASSERT_EQ(right->width, 24);
  // The column starts at 576, so texel 23 is the picture's last column, 599, and texel 24 is
  // padding.
  EXPECT_EQ(Pixel(TileSurface(graph, 3)->surface, 23, 0), Rgb565(Colour(599 % 37, 0)));
  EXPECT_EQ(Pixel(TileSurface(graph, 3)->surface, 24, 0), 0x001Fu);
}

TEST_F(TransferTest, CopiesStayInsideThePictureAndTheTexture) {
  Start(320, 240, 16);
  const int graph = CreateGraphHandle(32, 32, 1, 0);
  const int tile = GetGraphRecord(graph)->subHandles[0];
  GraphImage image = Picture(10, 10, [](int x, int y) { return Colour(x, y); });
  // Clipping to the picture drops the first 5 rows and columns and moves the target from 20 to 25.
  // The texture ends at 32, so only picture positions 0 to 6 land, on 25 to 31.
  const Rect beyond{-5, -5, 20, 20};
  EXPECT_EQ(TransferImageToTexData(nullptr, nullptr, nullptr, &beyond, 20, 20, tile, 0, &image, nullptr), 0);
  platform::Surface* s = TileSurface(graph, 0)->surface;
  EXPECT_EQ(Pixel(s, 25, 25), Rgb565(Colour(0, 0)));
  EXPECT_EQ(Pixel(s, 31, 31), Rgb565(Colour(6, 6)));
  EXPECT_EQ(Pixel(s, 24, 24), 0u);
  // A rectangle wholly off the picture counts as success and writes nothing.
  const Rect outside{50, 50, 60, 60};
  EXPECT_EQ(TransferImageToTexData(nullptr, nullptr, nullptr, &outside, 0, 0, tile, 0, &image, nullptr), 0);
  EXPECT_EQ(Pixel(s, 0, 0), 0u);
  FreeGraphImagePixels(&image);
}

TEST_F(TransferTest, ATransferIntoALockedTileWritesThroughTheLockAndKeepsItsDepth) {
  Start(320, 240, 16);
  const int graph = CreateGraphHandle(16, 16, 1, 0);
  int pitch = 0;
  void* pixels = nullptr;
  ASSERT_EQ(G_D3D_LockGraph(0, GetGraphRecord(graph), &pitch, &pixels), 0);
  GraphImage image = Picture(16, 16, [](int x, int y) { return Colour(x, y); });
  // The lock taken above is still held, so the transfer has to work through it and must neither
  // fail nor release it.
  EXPECT_EQ(TransferImageToGraph(nullptr, nullptr, nullptr, "", 0, &image, nullptr, 0, 0, graph, 0), 0);
  FreeGraphImagePixels(&image);
  EXPECT_EQ(TileSurface(graph, 0)->lockDepth, 1);
  uint16_t texel = 0;
  // Row 3, column 5 at two bytes a texel, read through the pointer from before the transfer: it
  // must still be valid and show the new pixels.
  std::memcpy(&texel, static_cast<uint8_t*>(pixels) + 3 * pitch + 5 * 2, 2);
  EXPECT_EQ(texel, Rgb565(Colour(5, 3)));
  G_D3D_UnlockGraph(0, GetGraphRecord(graph));
  EXPECT_EQ(TileSurface(graph, 0)->lockDepth, 0);
  EXPECT_FALSE(TileSurface(graph, 0)->surface->locked());
}

TEST_F(TransferTest, APartLandsAtItsPlaceAcrossTiles) {
  Start(320, 240, 16);
  const int graph = CreateGraphHandle(300, 40, 1, 0);
  ASSERT_EQ(GetGraphRecord(graph)->subHandleCount, 6);
  GraphImage image = Picture(20, 20, [](int x, int y) { return Colour(x, y); });
  // The part is 10 x 6. Placed at (250, 28) it crosses the tile edges at x = 256 and y = 32, so
  // four tiles each take a share.
  const Rect part{2, 3, 12, 9};
  ASSERT_EQ(TransferImagePartToGraph(nullptr, nullptr, nullptr, "", 0, &image, nullptr, &part, 250, 28, graph, 0), 0);
  FreeGraphImagePixels(&image);
  // Graph (250, 28) shows picture (2, 3), hence the offsets 248 and 25.
  for (int y = 28; y < 34; ++y) {
    for (int x = 250; x < 260; ++x)
      EXPECT_EQ(GraphTexel(graph, x, y), Rgb565(Colour(x - 248, y - 25))) << x << "," << y;
  }
  // The neighbours just left and right of the part stay untouched.
  EXPECT_EQ(GraphTexel(graph, 249, 28), 0u);
  EXPECT_EQ(GraphTexel(graph, 260, 33), 0u);
}

// A piece of a divided sheet has its own place in the shared texture; a part
// transferred into it lands there and leaves the other pieces alone.
TEST_F(TransferTest, APartIntoAPieceOfASheetLandsInThatPiece) {
  Start(320, 240, 16);
  GraphRecord* pieces[4];
  for (GraphRecord*& g : pieces) AddGraphData(32, 32, 1, &g, 0);
  ASSERT_EQ(G_D3D_CreateSplitGraph(pieces, 4, 2, 2, 32, 32), 0);
  const auto colour = [](int x, int y) { return Colour(x % 36, y); };
  GraphImage image = Picture(40, 40, colour);
  // The part goes to (4, 5) of the piece at (32, 32), so it starts at (36, 37) of the sheet.
  const Rect part{30, 20, 40, 26};
  ASSERT_EQ(G_D3D_TransferImagePartToGraph(nullptr, nullptr, nullptr, &part, 4, 5, pieces[3], 0, &image, nullptr), 0);
  FreeGraphImagePixels(&image);
  platform::Surface* sheet = GetSurfaceRecord(GetTexData(pieces[0]->subHandles[0])->surface)->surface;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(Pixel(sheet, 32 + 4 + x, 32 + 5 + y), Rgb565(colour(30 + x, 20 + y))) << x << "," << y;
  }
  // The same place in piece 0, which would be hit if the piece's own offset were left out.
  EXPECT_EQ(Pixel(sheet, 4, 5), 0u);
  EXPECT_EQ(Pixel(sheet, 32 + 3, 32 + 5), 0u);
  for (GraphRecord* g : pieces) G_D3D_DeleteGraphHandle(g);
}

TEST_F(TransferTest, AMovieFrameIsConvertedIntoEveryTileOfItsGraph) {
  Start(320, 240, 16);
  testsupport::MovieRecipe recipe;  // 160 x 120: tiles 128 and 32 wide
  if (!testsupport::WriteMovieFile(dir().file("clip.avi"), recipe)) GTEST_SKIP() << "no movie encoder here";
  const int graph = LoadGraphDefault("clip.avi");
  ASSERT_GT(graph, 0);
  GraphRecord* g = GetGraphRecord(graph);
  ASSERT_EQ(g->settings.backEnd, 1);
  ASSERT_EQ(g->subHandleCount, 2);
  MovieRecord* movie = GetMovieRecord(g->movieHandle);
  platform::Surface* sample = nullptr;
  const PixelFormat* format = nullptr;
  ASSERT_EQ(GetMovieSampleSurface(movie, &sample, &format), 0);
  ASSERT_EQ(format->bitsPerPixel, 16);
  ASSERT_EQ(format->greenMask, 0x07E0u);
  // The decoded frame is overwritten with a known pattern, so the result does not depend on what
  // the codec produced. Rows are cleared over the full pitch, padding included.
  for (int y = 0; y < 120; ++y) {
    std::memset(sample->rowPointer(y), 0, static_cast<size_t>(sample->pitch()));
    for (int x = 0; x < 160; ++x) {
      const uint16_t v = static_cast<uint16_t>(Rgb565(Colour(x, y)));
      std::memcpy(sample->rowPointer(y) + x * 2, &v, 2);
    }
  }
  ASSERT_EQ(TransferSurfaceToTexGraph(movie, g), 0);
  int wrong = 0;
  // Every column is read, so both sides of the tile edge at x = 128 are covered.
  for (int y = 0; y < 120; y += 3)
    for (int x = 0; x < 160; ++x) wrong += GraphTexel(graph, x, y) != Rgb565(Colour(x, y));
  EXPECT_EQ(wrong, 0);
  int pitch = 0;
  void* pixels = nullptr;
  // While someone else holds the sample surface locked, the transfer must report -1.
  ASSERT_EQ(sample->lock(&pitch, &pixels), platform::SurfaceResult::Ok);
  EXPECT_EQ(TransferSurfaceToTexGraph(movie, g), -1);
  sample->unlock();
}

TEST_F(TransferTest, TheColourKeyOfAPictureWithoutAlphaBecomesTransparency) {
  Start(320, 240, 16);
  GraphImage image = Picture(8, 8, [](int x, int) { return x < 4 ? 0u : 0xFFFFFFu; });
  const int graph = GraphOf(image, true);
  FreeGraphImagePixels(&image);
  ASSERT_EQ(TileSurface(graph, 0)->texFormatKind, 3);  // graphs with alpha are made at 32 bits
  platform::Surface* s = TileSurface(graph, 0)->surface;
  // Black is the key here: its texels become zero in all four bytes, while white gets full alpha.
  EXPECT_EQ(Pixel(s, 0, 0), 0u);
  EXPECT_EQ(Pixel(s, 5, 0), 0xFFFFFFFFu);
  platform::Surface* back = GetBackSurface();
  // A blue ground tells a transparent texel from one drawn as black.
  back->fill(nullptr, static_cast<uint32_t>(MakeScreenColor(0, 0, 255)));
  DrawGraph(0, 0, graph, 0);
  EndD3DScene();
  EXPECT_EQ(Pixel(back, 1, 1), 0x001Fu);  // transparent: the ground shows
  EXPECT_EQ(Pixel(back, 6, 1), 0xFFFFu);
}

}  // namespace
