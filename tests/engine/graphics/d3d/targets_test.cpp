// Draw targets: the front screen of a window drawn at the client area and
// shown at once, the draw area as the viewport, graph targets (one tile made
// to be drawn into; a DirectDraw graph in system memory handed to the
// software renderer; no graph derived from another), clearing a graph
// target, the batch drawn before a texture changes, and a graph target kept
// across a display loss.
#include <functional>
#include <utility>

#include "d3d_fixture.h"
#include "engine/font/font.h"
#include "engine/font/font_record.h"
#include "engine/graphics/software_draw/ddraw_lists.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen_color.h"
#include "engine/graphics/software_draw/software_shapes.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "platform/testing/device3d_testing.h"
#include "platform/testing/headless_host.h"

namespace {

class TargetsTest : public Direct3DTest {
 protected:
  // The image's pixels are freed as soon as the graph exists, so the caller is left with the
  // handle alone.
  static int WhitePicture(int width, int height) {
    GraphImage image = Picture(width, height, [](int, int) { return 0xFFFFFFu; });
    const int graph = GraphOf(image);
    FreeGraphImagePixels(&image);
    return graph;
  }
  // A graph of one texture made to be drawn into.
  static int DrawableGraph(int width, int height) {
    // The flag is read while the graph is created, so it is raised for this one call and lowered
    // again. Left on, it would make later pictures drawable too, and the refusal of a plain graph
    // could not be tested.
    GetDrawScreenState()->drawValid = 1;
    const int graph = CreateGraphHandle(width, height, 1, 0);
    GetDrawScreenState()->drawValid = 0;
    return graph;
  }
};

TEST_F(TargetsTest, TheFrontScreenOfAWindowIsDrawnAtTheClientAreaAndShownAtOnce) {
  Start(320, 240, 16);
  const int graph = WhitePicture(8, 8);
  SetDrawTarget(kFrontScreen);
  SetDrawClipRect(0, 0, 320, 240);
  Rect client;
  GetClientScreenRect(&client);
  // With the client area at the screen's origin, a viewport that ignored the window's position
  // would pass unnoticed.
  ASSERT_GT(client.left + client.top, 0);
  EXPECT_EQ(Device().viewport().x, client.left);
  EXPECT_EQ(Device().viewport().y, client.top);
  EXPECT_EQ(Device().viewport().width, 320);
  EXPECT_EQ(Device().viewport().height, 240);
  const int frames = host().presentedFrames();
  EXPECT_EQ(DrawGraph(3, 4, graph, 0), 0);
  // The picture's left edge lands at client.left + 3, so that pixel is white and its left
  // neighbour is still black.
  EXPECT_EQ(Pixel(GetPrimarySurface(), client.left + 3, client.top + 4), 0xFFFFu);
  EXPECT_EQ(Pixel(GetPrimarySurface(), client.left + 2, client.top + 4), 0u);
  // One draw presents one frame and leaves no scene open, without the EndD3DScene that drawing to
  // the back screen needs before its pixels are read.
  EXPECT_EQ(host().presentedFrames(), frames + 1);
  EXPECT_EQ(Current().inScene, 0);
}

TEST_F(TargetsTest, AnEmptyDrawAreaWaitsAndTheNextOneIsApplied) {
  Start(320, 240, 16);
  SetDrawTarget(kBackScreen);
  const platform::Viewport3D before = Device().viewport();
  // The first area has no width. The second becomes a viewport at 1, 2 with a width of 5 - 1 = 4
  // and a height of 9 - 2 = 7.
  const Rect empty{0, 0, 0, 10}, area{1, 2, 5, 9};
  // An empty area is accepted with 0 rather than refused, while the device keeps the viewport it
  // had.
  EXPECT_EQ(G_D3D_SetDrawClipRect(&empty), 0);
  EXPECT_EQ(Device().viewport().width, before.width);
  EXPECT_EQ(G_D3D_SetDrawClipRect(&area), 0);
  EXPECT_EQ(Device().viewport().x, 1);
  EXPECT_EQ(Device().viewport().y, 2);
  EXPECT_EQ(Device().viewport().width, 4);
  EXPECT_EQ(Device().viewport().height, 7);
}

// Every drawing slot draws with a draw area and changes no pixel once the
// area is empty (which never reaches the device's viewport); nor does a
// tile fill over a zero-width rectangle, which empties the area while it
// draws.
TEST_F(TargetsTest, NoSlotDrawsWhileTheDrawAreaIsEmpty) {
  Start(320, 240, 32);
  GraphRecord* g = GetGraphRecord(WhitePicture(16, 16));
  GraphRecord* graphs[] = {g};
  // Each cell of the two by two map picks entry 0, the one graph in the table.
  const int map[] = {0, 0, 0, 0};
  const int colour = MakeScreenColor(255, 255, 255);
  const uint32_t white = 0xFFFFFFFF;
  // The corners run top left, top right, bottom left, bottom right, the order in which a strip's
  // two triangles cover the whole square from 10 to 60.
  const TexVertex strip[4] = {{10, 10, 0, 1, white, 0, 0},
                              {60, 10, 0, 1, white, 1, 0},
                              {10, 60, 0, 1, white, 0, 1},
                              {60, 60, 0, 1, white, 1, 1}};
  const SceneVertex scene[4] = {{-1, 1, 0.5f, 0, 0, -1, white, 0, 0},
                                {0, 1, 0.5f, 0, 0, -1, white, 0, 0},
                                {-1, 0, 0.5f, 0, 0, -1, white, 0, 0},
                                {0, 0, 0.5f, 0, 0, -1, white, 0, 0}};
  // The indices name the vertices in their own order, so the indexed lists draw the same shapes as
  // the plain ones.
  const uint16_t indices[] = {0, 1, 2, 3};
  const PointRecord point{20, 20, 0xFFFFFF, 255};
  const LineRecord line{10, 20, 60, 20, 0xFFFFFF, 255};
  // Lets the font have a texture cache. The check below matters because a font with a DIB cache is
  // handed to the DirectDraw drawer, and the text case would then not test this renderer's own
  // drawing.
  GraphicsManager().noTextureFontCache = 0;
  const int font = CreateFontToHandle("IPAGothic", 16, 4, 0, 1, -1, -1);
  ASSERT_EQ(GetFontRecord(font)->textureCache, 1);
  // Switches the free quad to its other method for one call and puts it back, so the remaining
  // cases run with the usual one.
  auto affine = [&] {
    Direct3D().modiGraphMethod = 1;
    const int result = G_D3D_DrawModiGraph(10, 10, 60, 10, 0, 60, 70, 60, g, 0);
    Direct3D().modiGraphMethod = 0;
    return result;
  };
  // Each entry is a call that can be repeated, because the loop runs it twice with the same
  // arguments: once with a full area and once with an empty one.
  const std::pair<const char*, std::function<int()>> cases[] = {
      {"graph", [&] { return G_D3D_DrawGraph(10, 10, g, 0); }},
      {"stretched", [&] { return G_D3D_DrawExtendGraph(10, 10, 60, 60, g, 0); }},
      {"turned", [&] { return G_D3D_DrawRotaGraph(40, 40, 2.0, 0.5, g, 0, 0); }},
      {"free quad", [&] { return G_D3D_DrawModiGraph(10, 10, 60, 10, 0, 60, 70, 60, g, 0); }},
      {"free quad, affine", affine},
      {"free float quad", [&] { return G_D3D_DrawModiGraphFloat(10, 10, 60, 10, 10, 60, 60, 60, g, 0); }},
      {"tile map", [&] { return G_D3D_DrawTileMap(10, 10, 2, 2, map, 2, 0, graphs, 0); }},
      {"vertex list", [&] { return G_D3D_DrawPrimitive(strip, 4, 5, g, 0); }},
      {"indexed list", [&] { return G_D3D_DrawIndexedPrimitive(strip, 4, 5, indices, 4, g, 0); }},
      {"scene list", [&] { return G_D3D_DrawScenePrimitive(scene, 4, 5, nullptr, 0); }},
      {"indexed scene list", [&] { return G_D3D_DrawSceneIndexedPrimitive(scene, 4, 5, indices, 4, nullptr, 0); }},
      {"box", [&] { return G_D3D_DrawFillBox(10, 10, 60, 60, colour); }},
      {"line", [&] { return G_D3D_DrawLine(10, 20, 60, 40, colour); }},
      {"outline", [&] { return G_D3D_DrawRectOutline(10, 10, 60, 60, colour); }},
      {"circle", [&] { return G_D3D_DrawCircle(40, 40, 20, colour, 1); }},
      {"circle outline", [&] { return G_D3D_DrawCircle(40, 40, 20, colour, 0); }},
      {"ellipse", [&] { return G_D3D_DrawOval(40, 40, 20, 10, colour, 1); }},
      {"ellipse outline", [&] { return G_D3D_DrawOval(40, 40, 20, 10, colour, 0); }},
      {"triangle", [&] { return G_D3D_DrawTriangleShape(10, 10, 60, 10, 10, 60, colour, 1); }},
      {"pixel", [&] { return G_D3D_DestPixel(20, 20, colour); }},
      {"points", [&] { return G_D3D_DrawPixel(&point, 1); }},
      {"lines", [&] { return G_D3D_DrawLineList(&line, 1); }},
      {"text", [&] { return G_D3D_DrawFontString(10, 10, "Wg", colour, font, 0, 0); }},
  };
  platform::Surface* back = GetBackSurface();
  // Ends the scene so that queued quads reach the back screen, counts the pixels that are not
  // black, then wipes the screen so that the next count sees only what is drawn after this one.
  auto lit = [&] {
    EndD3DScene();
    int n = 0;
    for (int y = 0; y < back->height(); ++y)
      for (int x = 0; x < back->width(); ++x) n += Pixel(back, x, y) != 0;
    back->fill(nullptr, 0);
    return n;
  };
  for (const auto& [slot, draw] : cases) {
    SetDrawClipRect(0, 0, 320, 240);
    ASSERT_EQ(draw(), 0) << slot;
    // Shows first that the slot does light pixels with these arguments. Without this, a count of
    // zero under the empty area would prove nothing.
    EXPECT_GT(lit(), 0) << slot;
    // Left equals right, so the area is empty although it is 95 pixels high.
    SetDrawClipRect(5, 5, 5, 100);
    EXPECT_EQ(draw(), 0) << slot;
    EXPECT_EQ(lit(), 0) << slot;
  }
  SetDrawClipRect(0, 0, 320, 240);
  // Both x edges are 50, so the rectangle has no width. The draw area in force is the full screen,
  // and the emptiness comes from the fill itself.
  EXPECT_EQ(G_D3D_DrawTileGraph(50, 20, 50, 200, 0, 0, 1.0, 0.0, g, 0), 0);
  EXPECT_EQ(lit(), 0);
  // The fill must put back the area it narrowed while drawing. The extra parentheses keep the
  // commas of the braces from splitting the macro's arguments.
  EXPECT_EQ(GetDrawScreenState()->drawArea, (Rect{0, 0, 320, 240}));
}

TEST_F(TargetsTest, AGraphTargetIsOneTextureMadeToBeDrawnInto) {
  platform::Device3DProfile p = platform::defaultDevice3DProfile();
  // Caps the texture width at 256, so the graph 300 wide needs several tiles while the one of 40
  // by 30 fits in a single texture.
  for (platform::Device3DDescription& d : p.devices) d.maxTextureWidth = d.maxTextureHeight = 256;
  platform::setDevice3DProfile(p);
  Start(320, 240, 16);
  const int picture = WhitePicture(8, 8);
  const int plain = WhitePicture(16, 16);
  const int wide = DrawableGraph(300, 20);
  const int canvas = DrawableGraph(40, 30);
  ASSERT_EQ(GetGraphRecord(canvas)->subHandleCount, 1);
  ASSERT_GT(GetGraphRecord(wide)->subHandleCount, 1);

  SetDrawTarget(kBackScreen);
  // One graph was not made to be drawn into and the other has more than one texture. Either reason
  // is enough for a refusal, and the target set before must stay.
  for (int refused : {plain, wide}) {
    EXPECT_EQ(SetDrawTarget(refused), -1);
    EXPECT_EQ(GetDrawTarget(), kBackScreen);
  }
  EXPECT_EQ(G_D3D_SetDrawTarget(plain), -1);
  EXPECT_EQ(Device().renderTarget(), GetPrimarySurface());

  ASSERT_EQ(SetDrawTarget(canvas), 0);
  platform::Surface* texture = TileSurface(canvas, 0)->surface;
  EXPECT_EQ(Device().renderTarget(), texture);
  DrawGraph(5, 6, picture, 0);
  EndD3DScene();
  // The picture is 8 wide and starts at x 5, so it covers 5 to 12, and 13 is the first column left
  // black.
  EXPECT_EQ(Pixel(texture, 5, 6), 0xFFFFu);
  EXPECT_EQ(Pixel(texture, 13, 6), 0u);
  // The clear works on the current target, so it is the graph's texture that turns black.
  ClearDrawTarget();
  EXPECT_EQ(Pixel(texture, 5, 6), 0u);
}

TEST_F(TargetsTest, ADirectDrawGraphInSystemMemoryIsLeftToTheSoftwareRenderer) {
  Start(320, 240, 16);
  // The flag counts when a graph is created. It is lowered before the picture is made, so only the
  // target lies in system memory.
  SetSystemMemoryFlag(1);
  const int graph = CreateGraphHandle(20, 20, 0, 0);
  SetSystemMemoryFlag(0);
  const int picture = WhitePicture(8, 8);
  EXPECT_EQ(SetDrawTarget(graph), 0);
  EXPECT_EQ(Direct3D().softwareTarget, 1);
  EXPECT_EQ(DrawGraph(0, 0, picture, 0), 0);
  // The draw succeeds but queues nothing in the Direct3D batch, because the software renderer has
  // done the work.
  EXPECT_EQ(Current().batch.count, 0);
  SetDrawTarget(kBackScreen);
  EXPECT_EQ(Direct3D().softwareTarget, 0);
}

TEST_F(TargetsTest, ADirectDrawGraphDerivedFromAnotherIsNoTargetForEitherHalf) {
  Start(320, 240, 16);
  const int parent = CreateGraphHandle(40, 30, 0, 0);
  ASSERT_EQ(FillGraphSolid(parent, 0, 0, 255, 255), 0);
  // Goes from the graph's first tile to the surface behind it, so the parent's pixels can be read
  // directly whatever the draw target is.
  platform::Surface* sheet = GetSurfaceRecord(GetBmpData(GetGraphRecord(parent)->subHandles[0])->surface)->surface;
  const int white = MakeScreenColor(255, 255, 255);
  // Parts of the parent's surface: at an offset, and at its origin but smaller.
  struct Case {
    // The second part starts at the parent's origin, so a check of the offset alone would take it
    // for a whole surface. Its size, 10 by 10 against 40 by 30, has to count as well.
    int x, y, width, height;
  } cases[] = {{20, 10, 10, 10}, {0, 0, 10, 10}};
  for (const Case& c : cases) {
    GraphRecord* record = nullptr;
    // Makes a bare graph record, which the derive call then ties to a part of the parent's
    // surface.
    const int derived = AddGraphData(c.width, c.height, 0, &record, 0);
    ASSERT_EQ(DrawOps(kDrawOpHalfDirectDraw).DeriveGraph(record, c.x, c.y, c.width, c.height, GetGraphRecord(parent)),
              0);
    // Each half is asked directly as well as through SetDrawTarget, so neither can depend on the
    // other to refuse.
    EXPECT_EQ(G_DDraw_SetDrawTarget(derived), -1) << c.x;
    EXPECT_EQ(G_D3D_SetDrawTarget(derived), -1) << c.x;
    EXPECT_EQ(SetDrawTarget(derived), -1) << c.x;
    EXPECT_EQ(GetDrawTarget(), kBackScreen) << c.x;
    // What is drawn now goes to the back screen, not into the parent.
    G_DDraw_DrawFillBox(0, 0, 40, 30, white);
    G_D3D_DrawFillBox(0, 0, 40, 30, white);
    EndD3DScene();
    // The whole parent must still be the solid blue it was filled with, 0x001F in 5-6-5. A single
    // white pixel would mean that a refused target had been drawn into all the same.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(Pixel(sheet, x, y), 0x001Fu) << x << "," << y;
    DeleteGraphHandle(derived, 0);
  }
  // The parent is its whole surface: a target of both halves.
  EXPECT_EQ(SetDrawTarget(parent), 0);
  // Direct3D draws straight into the DirectDraw graph's own surface, not into a copy.
  EXPECT_EQ(Device().renderTarget(), sheet);
  SetDrawTarget(kBackScreen);
}

TEST_F(TargetsTest, FillsAndKeysOfATextureComeAfterTheQuadsQueuedBeforeThem) {
  Start(320, 240, 16);
  const int graph = WhitePicture(8, 8);
  SetDrawTarget(kBackScreen);
  platform::Surface* back = GetBackSurface();
  DrawGraph(0, 0, graph, 0);
  // The first quad may still be waiting in the batch here. It has to be drawn before the texture
  // is filled, or it would show red instead of white.
  FillGraphSolid(graph, 255, 0, 0, 255);
  DrawGraph(10, 0, graph, 0);
  // The same holds for the key: the red quad at x 10 must be drawn before red turns transparent.
  // The three quads start 10 apart and are 8 wide, so they never overlap.
  G_D3D_SetTransparentColor(GetGraphRecord(graph), 255, 0, 0);
  DrawGraph(20, 0, graph, 1);
  EndD3DScene();
  EXPECT_EQ(Pixel(back, 1, 1), 0xFFFFu);   // white, drawn before the fill
  EXPECT_EQ(Pixel(back, 11, 1), 0xF800u);  // red
  EXPECT_EQ(Pixel(back, 21, 1), 0u);       // red is now the key
}

TEST_F(TargetsTest, AGraphTargetIsSetAgainAfterADisplayLoss) {
  Start(320, 240, 16);
  const int canvas = DrawableGraph(32, 32);
  ASSERT_EQ(SetDrawTarget(canvas), 0);
  const int tile = GetGraphRecord(canvas)->subHandles[0];
  ChangeDesktopMode();
  // Coming back from the loss must not have asked the program to close, which would make the
  // checks below pointless.
  ASSERT_EQ(MainWindow().closePosted, 0);
  ASSERT_NE(GetCurrentD3DDevice(), nullptr);
  EXPECT_EQ(GetGraphRecord(canvas)->subHandles[0], tile);
  platform::Surface* texture = TileSurface(canvas, 0)->surface;
  ASSERT_NE(texture, nullptr);
  // The device must point at the texture the graph holds now, and the engine must still name the
  // same graph as its target, with no new call to SetDrawTarget.
  EXPECT_EQ(Device().renderTarget(), texture);
  EXPECT_EQ(GetDrawTarget(), canvas);
}

}  // namespace
