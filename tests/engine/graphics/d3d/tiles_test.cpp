// Texture tiles: the tiling rule over its worked examples, a graph cut into
// tiles (square-only textures too), the limit of 64 tiles a graph holds,
// shared sheets with their reference counts, derived graphs, and nested
// tile locks.
#include "d3d_fixture.h"

namespace {

// Tests here call Start, with a changed device profile set beforehand where one is needed, then
// build graphs and compare the tile records with worked positions and sizes. The count of texture
// records is shared by the whole device, so it is compared with a value taken earlier in the same
// test, not with zero.
class TilesTest : public Direct3DTest {
 protected:
  // Asks twice: a null array gives only the count, which sizes the vector, and the second call
  // fills it. Both calls need the same length, mode and edge limits, or the second could write
  // past the end.
  static std::vector<int> Sizes(int length, int single) {
    std::vector<int> sizes(static_cast<size_t>(GetTexTileSizes(length, nullptr, single)));
    GetTexTileSizes(length, sizes.data(), single);
    return sizes;
  }
  // Writes the limits straight into the shared device state, so one Start serves several texture
  // ranges. Nothing here puts the old limits back; graphs made later in the same test would be cut
  // by them.
  static void Edges(int smallest, int largest) {
    Direct3D().smallestTextureEdge = smallest;
    Direct3D().largestTextureEdge = largest;
  }
};

TEST_F(TilesTest, TileSizesFollowTheWorkedExamples) {
  Start(320, 240, 16);
  using V = std::vector<int>;
  // `tiles` is the normal cut and `single` the cut with the flag set. Length 100 gives 64 + 32,
  // and the 4 left over take a smallest texture of 32; with the flag it is one 128. Above the
  // largest edge both cuts agree, as 300 shows, and length 0 still yields one tile.
  struct Case {
    int smallest, largest, length;
    V tiles;
    V single;
  } cases[] = {
      {32, 256, 1, {32}, {32}},
      {32, 256, 32, {32}, {32}},
      {32, 256, 33, {32, 32}, {64}},
      {32, 256, 50, {32, 32}, {64}},
      {32, 256, 60, {64}, {64}},
      {32, 256, 64, {64}, {64}},
      {32, 256, 96, {64, 32}, {128}},
      {32, 256, 100, {64, 32, 32}, {128}},
      {32, 256, 129, {128, 32}, {256}},
      {32, 256, 200, {128, 64, 32}, {256}},
      {32, 256, 256, {256}, {256}},
      {32, 256, 300, {256, 32, 32}, {256, 32, 32}},
      {32, 256, 450, {256, 128, 64, 32}, {256, 128, 64, 32}},
      {32, 256, 480, {256, 128, 64, 32}, {256, 128, 64, 32}},
      {32, 256, 500, {256, 256}, {256, 256}},
      {32, 256, 512, {256, 256}, {256, 256}},
      {32, 256, 600, {256, 256, 64, 32}, {256, 256, 64, 32}},
      {32, 256, 640, {256, 256, 128}, {256, 256, 128}},
      {32, 256, 700, {256, 256, 128, 64}, {256, 256, 128, 64}},
      {32, 256, 800, {256, 256, 256, 32}, {256, 256, 256, 32}},
      {32, 256, 0, {32}, {32}},
      {16, 2048, 100, {64, 32, 16}, {128}},
      {16, 2048, 600, {512, 64, 16, 16}, {1024}},
      {16, 2048, 3000, {2048, 1024}, {2048, 1024}},
  };
  for (const Case& c : cases) {
    Edges(c.smallest, c.largest);
    EXPECT_EQ(Sizes(c.length, 0), c.tiles) << c.largest << ": " << c.length;
    EXPECT_EQ(Sizes(c.length, 1), c.single) << c.largest << ": " << c.length << " single";
  }
}

TEST_F(TilesTest, AGraphIsCutIntoTilesThatShowItsParts) {
  platform::Device3DProfile p = platform::defaultDevice3DProfile();
  // Each device gets the limit, so the test does not depend on which one Start picks.
  for (platform::Device3DDescription& d : p.devices) d.maxTextureWidth = d.maxTextureHeight = 256;
  platform::setDevice3DProfile(p);
  Start(320, 240, 16);
  const int live = Direct3D().texData.count;  // the fonts' glyph caches
  const int graph = CreateGraphHandle(600, 450, 1, 0);
  const GraphRecord* g = GetGraphRecord(graph);
  ASSERT_EQ(g->subHandleCount, 16);
  // The sides add up to 608 and 480, more than the 600 x 450 graph, so the last column and the
  // last row are only partly shown.
  const int widths[] = {256, 256, 64, 32}, heights[] = {256, 128, 64, 32};
  // The offset grows before the index does, so it adds the size of the row just checked. Tiles are
  // numbered row by row, which gives r * 4 + c.
  for (int r = 0, y = 0; r < 4; y += heights[r], ++r) {
    for (int c = 0, x = 0; c < 4; x += widths[c], ++c) {
      const TexData* t = Tile(graph, r * 4 + c);
      SCOPED_TRACE(::testing::Message() << "tile " << r << "," << c);
      EXPECT_EQ(t->graphX, x);
      EXPECT_EQ(t->graphY, y);
      EXPECT_EQ(TileSurface(graph, r * 4 + c)->width, widths[c]);
      EXPECT_EQ(TileSurface(graph, r * 4 + c)->height, heights[r]);
      // Surface size and shown size differ at the far edges: the last column starts at 576 and
      // shows 600 - 576 = 24 of 32 texels, the last row starts at 448 and shows 2.
      EXPECT_EQ(t->width, c == 3 ? 24 : widths[c]);
      EXPECT_EQ(t->height, r == 3 ? 2 : heights[r]);
      EXPECT_EQ(t->ownerGraph, graph);
    }
  }
  const TexData* corner = Tile(graph, 15);
  EXPECT_FLOAT_EQ(corner->corners[3].x, 600.0f);
  EXPECT_FLOAT_EQ(corner->corners[3].y, 450.0f);
  // Texture coordinates stop at the shown part, 0.75 across and 0.0625 down; a value of 1 would
  // stretch the padding into the picture.
  EXPECT_FLOAT_EQ(corner->corners[3].u, 24.0f / 32.0f);
  EXPECT_FLOAT_EQ(corner->corners[3].v, 2.0f / 32.0f);
  EXPECT_EQ(G_D3D_DeleteGraphHandle(GetGraphRecord(graph)), 0);
  EXPECT_EQ(Direct3D().texData.count, live);
}

TEST_F(TilesTest, SquareOnlyTexturesCutOblongTilesIntoSquares) {
  platform::Device3DProfile p = platform::defaultDevice3DProfile();
  for (platform::Device3DDescription& d : p.devices) {
    d.maxTextureWidth = d.maxTextureHeight = 256;
    d.squareOnlyTextures = true;
  }
  platform::setDevice3DProfile(p);
  Start(320, 240, 16);
  const int graph = CreateGraphHandle(600, 450, 1, 0);
  // An oblong tile becomes long side / short side squares, the first in its old slot and the rest
  // appended. The extra squares by row are 10, 6, 7 and 15: in the first row 256 x 64 adds 3 and
  // 32 x 256 adds 7.
  ASSERT_EQ(GetGraphRecord(graph)->subHandleCount, 16 + 38);
  // Tile (row 1, column 0) was 256 x 128: now 128 x 128, with the second
  // square appended after the sixteen.
  EXPECT_EQ(Tile(graph, 4)->graphX, 0);
  EXPECT_EQ(Tile(graph, 4)->graphY, 256);
  EXPECT_EQ(TileSurface(graph, 4)->width, 128);
  EXPECT_EQ(TileSurface(graph, 4)->height, 128);
  bool appended = false;
  // The order of the appended squares is left open: one of them must show (128, 256), and each
  // must be square.
  for (int i = 16; i < 54; ++i) {
    appended = appended || (Tile(graph, i)->graphX == 128 && Tile(graph, i)->graphY == 256);
    EXPECT_EQ(TileSurface(graph, i)->width, TileSurface(graph, i)->height);
  }
  EXPECT_TRUE(appended);
}

TEST_F(TilesTest, AGraphNeedingMoreThan64TilesIsRefusedAndAPartFailureKeepsTheTilesMade) {
  EnableLog();
  platform::Device3DProfile p = platform::defaultDevice3DProfile();
  for (platform::Device3DDescription& d : p.devices) d.maxTextureWidth = d.maxTextureHeight = 256;
  platform::setDevice3DProfile(p);
  Start(320, 240, 16);
  GraphRecord* record = nullptr;
  // 2100 is eight tiles of 256 and 52 more, which take two of 32; 300 is 256 + 32 + 32.
  AddGraphData(2100, 300, 1, &record, 0);  // 10 x 3 tiles: they fit
  ASSERT_EQ(G_D3D_CreateGraphStorage(record), 0);
  EXPECT_EQ(record->subHandleCount, 30);
  AddGraphData(2100, 2100, 1, &record, 0);  // 10 x 10 tiles
  // Taken while the 30 tiles of the first graph are alive, so equality below means the refused
  // graph left no texture record behind.
  const int live = Direct3D().texData.count;
  EXPECT_EQ(G_D3D_CreateGraphStorage(record), -1);
  EXPECT_EQ(record->subHandleCount, 0);
  EXPECT_EQ(Direct3D().texData.count, live);
  EXPECT_TRUE(LogHas("グラフィックを分けるテクスチャの数が許容量を越えました"));

  AddGraphData(600, 450, 1, &record, 0);
  // Five surfaces are made and the sixth fails. Unlike the refusal above, which leaves no tiles,
  // this failure returns -1 with five tiles still held by the record, and the caller has to delete
  // it to release them.
  platform::fault::inject("surface.create", platform::fault::Mode::AfterN, 5);
  EXPECT_EQ(G_D3D_CreateGraphStorage(record), -1);
  // Cleared before the checks, so the fault cannot reach any later surface.
  platform::fault::clearAll();
  EXPECT_EQ(record->subHandleCount, 5);
  EXPECT_EQ(Direct3D().texData.count, live + 5);
  G_D3D_DeleteGraphHandle(record);
  EXPECT_EQ(Direct3D().texData.count, live);
}

TEST_F(TilesTest, PiecesOfOneSheetShareItsTextureUntilTheLastIsDeleted) {
  Start(320, 240, 16);
  const int live = Direct3D().texData.count;
  GraphRecord* pieces[8];
  // The loop variable is a reference to the pointer, so AddGraphData fills the array itself and
  // not a copy.
  for (GraphRecord*& g : pieces) AddGraphData(32, 32, 1, &g, 0);
  // The array has eight entries, so the refusal has to come before a ninth is read.
  EXPECT_EQ(G_D3D_CreateSplitGraph(pieces, 9, 4, 2, 32, 32), -1);  // more pieces than the sheet holds
  EXPECT_EQ(Direct3D().texData.count, live);
  ASSERT_EQ(G_D3D_CreateSplitGraph(pieces, 8, 4, 2, 32, 32), 0);
  // The handle is kept as a number because the record it came from is deleted below; the surface
  // is then looked up afresh after the deletions.
  const int surface = GetTexData(pieces[0]->subHandles[0])->surface;
  const SurfaceRecord* sheet = GetSurfaceRecord(surface);
  EXPECT_EQ(sheet->width, 128);
  EXPECT_EQ(sheet->height, 64);
  EXPECT_EQ(sheet->refCount, 8);
  // Piece 5 of four columns is column 1, row 1, at (32, 32). Its bottom right corner is (64, 64)
  // in a 128 x 64 sheet, hence u 0.5 and v 1.
  const TexData* sixth = GetTexData(pieces[5]->subHandles[0]);
  EXPECT_EQ(sixth->textureX, 32);
  EXPECT_EQ(sixth->textureY, 32);
  EXPECT_FLOAT_EQ(sixth->corners[3].u, 64.0f / 128.0f);
  EXPECT_FLOAT_EQ(sixth->corners[3].v, 1.0f);
  for (int i = 0; i < 7; ++i) G_D3D_DeleteGraphHandle(pieces[i]);
  EXPECT_EQ(GetSurfaceRecord(surface)->refCount, 1);
  G_D3D_DeleteGraphHandle(pieces[7]);
  EXPECT_EQ(GetSurfaceRecord(surface), nullptr);
}

TEST_F(TilesTest, ADerivedGraphSharesTheTexturesOfTheRectangleItShows) {
  platform::Device3DProfile p = platform::defaultDevice3DProfile();
  for (platform::Device3DDescription& d : p.devices) d.maxTextureWidth = d.maxTextureHeight = 256;
  platform::setDevice3DProfile(p);
  Start(320, 240, 16);
  GraphRecord* parent = nullptr;
  AddGraphData(300, 40, 1, &parent, 0);  // tiles 256, 32, 32 across; 32, 32 down
  ASSERT_EQ(G_D3D_CreateGraphStorage(parent), 0);
  GraphRecord* part = nullptr;
  AddGraphData(40, 10, 1, &part, 0);
  // The rectangle spans 250 to 290 and 28 to 38. Cut at the parent's tile edges, its columns are
  // 6, 32 and 2 wide and its rows 4 and 6 high.
  ASSERT_EQ(G_D3D_DeriveGraph(part, 250, 28, 40, 10, parent), 0);
  // Every column (the last shows 12 pixels, 2 of them inside) over both rows.
  ASSERT_EQ(part->subHandleCount, 6);
  const TexData* first = GetTexData(part->subHandles[0]);
  EXPECT_EQ(first->surface, GetTexData(parent->subHandles[0])->surface);
  EXPECT_EQ(first->width, 6);
  EXPECT_EQ(first->height, 4);
  EXPECT_EQ(first->sourceX, 250);
  EXPECT_FLOAT_EQ(first->corners[0].u, 250.0f / 256.0f);
  // Index 4 is the second row's middle column, so it starts after the 6 columns and 4 rows of the
  // first tile.
  const TexData* last = GetTexData(part->subHandles[4]);
  EXPECT_EQ(last->graphX, 6);
  EXPECT_EQ(last->graphY, 4);
  EXPECT_EQ(last->width, 32);
  EXPECT_EQ(last->height, 6);
  EXPECT_EQ(GetTexData(part->subHandles[5])->width, 2);
  // Parent and part each hold a reference, so the texture outlives the deletion of either one.
  EXPECT_EQ(GetSurfaceRecord(first->surface)->refCount, 2);
  // A rectangle of the derived graph starts inside its first tile's place.
  GraphRecord* partOfPart = nullptr;
  AddGraphData(10, 5, 1, &partOfPart, 0);
  ASSERT_EQ(G_D3D_DeriveGraph(partOfPart, 2, 1, 10, 5, part), 0);
  const TexData* inner = GetTexData(partOfPart->subHandles[0]);
  // Offsets add up through both derivations: 250 + 2 across and 28 + 1 down.
  EXPECT_EQ(inner->textureX, 252);
  EXPECT_EQ(inner->textureY, 29);
  EXPECT_FLOAT_EQ(inner->corners[0].u, 252.0f / 256.0f);
}

// A rectangle of the piece at (32, 32) of a 2 x 2 sheet shows that piece's
// texels, and so does a rectangle of that rectangle.
TEST_F(TilesTest, ADerivedGraphShowsItsParentsPlaceInTheSharedTexture) {
  Start(320, 240, 32);
  GraphRecord* pieces[4];
  for (GraphRecord*& g : pieces) AddGraphData(32, 32, 1, &g, 0);
  ASSERT_EQ(G_D3D_CreateSplitGraph(pieces, 4, 2, 2, 32, 32), 0);
  platform::Surface* sheet = GetSurfaceRecord(GetTexData(pieces[0]->subHandles[0])->surface)->surface;
  const int bytes = sheet->format().bytesPerPixel();
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The low byte of x * 64 + y stays as it is and the next byte adds the high part to it, so
      // all 4096 values still differ in the 24 bits compared later.
      const uint32_t texel = static_cast<uint32_t>(x * 64 + y) * 0x10101u;  // a value of its own per texel
      // The source is a 32-bit value, so the format may have at most four bytes per pixel.
      std::memcpy(sheet->rowPointer(y) + x * bytes, &texel, static_cast<size_t>(bytes));
    }
  }
  GraphRecord* part = nullptr;
  GraphRecord* partOfPart = nullptr;
  AddGraphData(8, 8, 1, &part, 0);
  AddGraphData(4, 4, 1, &partOfPart, 0);
  ASSERT_EQ(G_D3D_DeriveGraph(part, 4, 6, 8, 8, pieces[3]), 0);
  ASSERT_EQ(G_D3D_DeriveGraph(partOfPart, 2, 1, 4, 4, part), 0);
  EXPECT_EQ(GetTexData(partOfPart->subHandles[0])->textureX, 32 + 4 + 2);
  EXPECT_EQ(GetTexData(partOfPart->subHandles[0])->textureY, 32 + 6 + 1);

  // The four pictures are drawn apart from each other, so screen pixels can be compared with
  // screen pixels without converting any texel.
  ASSERT_EQ(G_D3D_DrawGraph(0, 0, pieces[3], 0), 0);
  ASSERT_EQ(G_D3D_DrawGraph(0, 100, pieces[0], 0), 0);
  ASSERT_EQ(G_D3D_DrawGraph(100, 0, part, 0), 0);
  ASSERT_EQ(G_D3D_DrawGraph(200, 0, partOfPart, 0), 0);
  // Draws may still be queued; the scene has to end before the back surface is read.
  EndD3DScene();
  auto back = [](int x, int y) { return Pixel(GetBackSurface(), x, y) & 0xFFFFFF; };
  // If pieces 3 and 0 looked alike, a derived graph that forgot its parent's place in the sheet
  // would still pass.
  ASSERT_NE(back(4, 6), back(4, 106));  // the pieces differ
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(back(100 + x, y), back(4 + x, 6 + y)) << x << "," << y;
      // The inner rectangle is only 4 x 4; beyond it there is nothing of it to compare.
      if (x < 4 && y < 4) {
        EXPECT_EQ(back(200 + x, y), back(4 + 2 + x, 6 + 1 + y)) << x << "," << y;
      }
    }
  }
}

TEST_F(TilesTest, ANestedLockAnswersMinusOneWithThePixelsAndScreensAreNotLockedHere) {
  Start(320, 240, 16);
  const int graph = CreateGraphHandle(40, 20, 1, 0);
  GraphRecord* g = GetGraphRecord(graph);
  int pitch = 0, again = 0;
  void* pixels = nullptr;
  void* samePixels = nullptr;
  EXPECT_EQ(G_D3D_LockGraph(0, g, &pitch, &pixels), 0);
  // Despite the -1 this call counts: it hands out the same pixels and raises the depth to 2, so it
  // needs an unlock of its own. Callers cannot take -1 to mean that nothing was locked.
  EXPECT_EQ(G_D3D_LockGraph(0, g, &again, &samePixels), -1);
  EXPECT_EQ(samePixels, pixels);
  G_D3D_UnlockGraph(0, g);
  EXPECT_EQ(TileSurface(graph, 0)->lockDepth, 1);
  G_D3D_UnlockGraph(0, g);
  EXPECT_EQ(TileSurface(graph, 0)->lockDepth, 0);
  // Screen handles are turned away by both calls, here with no graph record at all.
  EXPECT_EQ(G_D3D_LockGraph(kBackScreen, nullptr, &pitch, &pixels), -1);
  EXPECT_EQ(G_D3D_UnlockGraph(kBackScreen, nullptr), -1);
}

}  // namespace
