// The renderer's start: the texture formats filed by kind from what the
// device offers, the texture edge rules, each refusal with its message and
// the fall-back to the DirectDraw renderer, the format kind of a graph's
// settings, a second start, and the end while released.
#include "d3d_fixture.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/system/message_pump.h"
#include "platform/testing/device3d_testing.h"
#include "platform/testing/headless_host.h"
#include "support/picture_files.h"

namespace {

using platform::SurfaceFormat;

// The list is taken by value and moved in, and all else in the profile keeps its defaults, so a
// refusal or a filing seen with it comes from the texture formats alone.
platform::Device3DProfile ProfileWith(std::vector<SurfaceFormat> textures) {
  platform::Device3DProfile p = platform::defaultDevice3DProfile();
  p.textureFormats = std::move(textures);
  return p;
}

class StartTest : public Direct3DTest {};

TEST_F(StartTest, FilesTheTextureFormatsByKind) {
  const SurfaceFormat rgb565 = SurfaceFormat::rgb565(), rgb555 = SurfaceFormat::rgb555(),
                      xrgb = SurfaceFormat::xrgb8888(), argb = SurfaceFormat::argb8888(),
                      a1555 = platform::texformat::argb1555(), a4444 = platform::texformat::argb4444();
  struct Case {
    const char* name;
    std::vector<SurfaceFormat> offered;
    int bits;
    bool rgb555Desktop;
    // An expected entry of {} stands for a kind with no format. With only rgb565 and argb8888
    // offered, kinds 0 and 1 both fall to rgb565, kinds 3 and 5 take argb8888, and kinds 2 and 4
    // stay empty.
    SurfaceFormat kinds[6];  // kinds 0 to 5; bits 0 = empty
  } cases[] = {
      {"everything", {rgb565, rgb555, xrgb, a1555, a4444, argb}, 16, false, {rgb565, xrgb, a4444, argb, a1555, argb}},
      {"the screen's own layout replaces the first", {rgb565, rgb555, xrgb}, 16, true, {rgb555, xrgb, {}, {}, {}, {}}},
      {"no 1-bit alpha", {rgb565, a4444, argb}, 32, false, {rgb565, rgb565, a4444, argb, a4444, argb}},
      {"only 8-bit alpha", {rgb565, argb}, 16, false, {rgb565, rgb565, {}, argb, {}, argb}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The profile, the desktop and the screen mode must all be in place before EngineStartup,
    // which files the formats from them. Each pass therefore ends with a shutdown, so that the
    // next start files them afresh.
    platform::setDevice3DProfile(ProfileWith(c.offered));
    platform::DesktopInfo d{1024, 768, c.bits, 60};
    // Marks the desktop as 5-5-5. In the second case kind 0 is then rgb555, although rgb565 is
    // offered too and stands first in the list.
    d.rgb555 = c.rgb555Desktop;
    host().setDesktop(d);
    SetScreenMode(320, 240, c.bits, 0);
    ChangeWindowMode(1);
    ASSERT_EQ(EngineStartup(), 0);
    for (int kind = 0; kind < 6; ++kind) {
      EXPECT_EQ(GetTexSurfaceFormat(kind), c.kinds[kind]) << "kind " << kind;
      // The pixel format is dereferenced for empty kinds as well, so the lookup has to give a
      // valid pointer whose bit count is 0, not null.
      EXPECT_EQ(GetTexPixelFormat(kind)->bitsPerPixel, c.kinds[kind].bitsPerPixel) << "kind " << kind;
    }
    // Numbers past the six filed kinds: 6 and 7 answer as 0 and 1, and 8 gives an empty format.
    EXPECT_EQ(GetTexSurfaceFormat(6), GetTexSurfaceFormat(0));
    EXPECT_EQ(GetTexSurfaceFormat(7), GetTexSurfaceFormat(1));
    EXPECT_EQ(GetTexSurfaceFormat(8).bitsPerPixel, 0);
    EngineShutdown();
  }
}

TEST_F(StartTest, TextureEdgesFollowTheDeviceLimits) {
  struct Case {
    uint32_t minWidth, minHeight, maxWidth, maxHeight;
    // In each row the largest edge is the lesser of the two maxima, so 2048 by 1024 gives 1024.
    // Minima of 1 still give 32, and 64 by 128 gives 64. Limits of zero lead to 32 and 256.
    int smallest, largest;
  } cases[] = {
      {1, 1, 2048, 2048, 32, 2048}, {0, 0, 0, 0, 32, 256}, {1, 1, 2048, 1024, 32, 1024}, {64, 128, 512, 256, 64, 256}};
  for (const Case& c : cases) {
    platform::Device3DProfile p = platform::defaultDevice3DProfile();
    // Each device gets the same limits, so the result does not depend on which one the renderer
    // picks.
    for (platform::Device3DDescription& d : p.devices) {
      d.minTextureWidth = c.minWidth;
      d.minTextureHeight = c.minHeight;
      d.maxTextureWidth = c.maxWidth;
      d.maxTextureHeight = c.maxHeight;
    }
    platform::setDevice3DProfile(p);
    Start(320, 240, 16);
    EXPECT_EQ(Direct3D().smallestTextureEdge, c.smallest);
    EXPECT_EQ(Direct3D().largestTextureEdge, c.largest);
    EngineShutdown();
  }
}

TEST_F(StartTest, EachRefusalIsLoggedAndLeavesTheDirectDrawRenderer) {
  // Devices that render at 16 bits only, used below with a 32-bit desktop so that no device fits
  // the screen mode.
  platform::Device3DProfile onlySixteen = platform::defaultDevice3DProfile();
  for (platform::Device3DDescription& d : onlySixteen.devices) d.renderDepths = platform::kRenders16Bits;
  platform::Device3DProfile stencilOnly = platform::defaultDevice3DProfile();
  stencilOnly.depthFormats = {platform::DepthFormat3D{16, 8, SurfaceFormat::depth16()},
                              platform::DepthFormat3D{24, 0, SurfaceFormat::xrgb8888()}};
  // The message is both the trace label and the text looked for in the log. A null fault means
  // that the profile alone brings about the refusal.
  struct Case {
    const char* message;
    platform::Device3DProfile profile;
    const char* fault;
    int bits;
  } cases[] = {
      {"使用可能なテクスチャフォーマットが見つかりませんでした",
       ProfileWith({SurfaceFormat::xrgb8888(), SurfaceFormat::argb8888()}), nullptr, 32},
      {"現在の画面モードで使用できる描画デバイスが見つかりませんでした", onlySixteen, nullptr, 32},
      {"使用可能なＺバッファが見つかりませんでした", stencilOnly, nullptr, 16},
      {"３Ｄデバイスの作成に失敗しました", platform::defaultDevice3DProfile(), "device3d.create", 16},
      {"Direct3Dオブジェクトの作成に失敗しました", platform::defaultDevice3DProfile(), "device3d.open", 16},
  };
  EnableLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    platform::setDevice3DProfile(c.profile);
    // The fault stays on for the whole start, and is cleared at the end of the pass so that it
    // cannot reach the next case.
    if (c.fault != nullptr) platform::fault::inject(c.fault, platform::fault::Mode::Always);
    host().setDesktop(platform::DesktopInfo{1024, 768, c.bits, 60});
    SetScreenMode(320, 240, c.bits, 0);
    ChangeWindowMode(1);
    // A refused 3D renderer is no failure of the engine: the start still answers 0.
    ASSERT_EQ(EngineStartup(), 0);
    EXPECT_TRUE(LogHas(c.message));
    EXPECT_TRUE(LogHas("３Ｄグラフィック描画機能は使用しません"));
    EXPECT_EQ(GraphicsManager().direct3DUsable, 0);
    EXPECT_EQ(Direct3D().object, nullptr);
    // The graph is asked for as a texture, yet its settings must name back end 0, since no
    // Direct3D renderer is there to hold it.
    int graph = CreateGraphHandle(8, 8, 1, 0);
    EXPECT_EQ(GetGraphRecord(graph)->settings.backEnd, 0);
    EngineShutdown();
    platform::fault::clearAll();
  }
}

TEST_F(StartTest, ReportsTheStartAndRefusesASecond) {
  EnableLog();
  Start(320, 240, 16);
  EXPECT_TRUE(LogHas("３Ｄグラフィック描画機能を使用します"));
  EXPECT_TRUE(LogHas("テクスチャ最大幅:2048 最小幅:32 "));
  EXPECT_TRUE(LogHas("描画制限: D3DPTEXTURECAPS_POW2 = 1  D3DPTEXTURECAPS_SQUAREONLY = 0 "));
  EXPECT_TRUE(LogHas("\t\t BIT:16  ALPHA:4  RED:4  GREEN:4  BLUE:4 "));
  // Kept so that the refused second start can be shown to leave the chosen device and its object
  // alone.
  const int device = Direct3D().currentDevice;
  platform::Device3D* object = GetCurrentD3DDevice();
  EXPECT_EQ(InitDirect3D(), -1);
  EXPECT_EQ(ReacquireDirect3D(), 0);  // nothing was released
  EXPECT_TRUE(LogHas("Ｄｉｒｅｃｔ３Ｄオブジェクトは既に取得されていますn"));
  EXPECT_EQ(Direct3D().currentDevice, device);
  EXPECT_EQ(GetCurrentD3DDevice(), object);
}

TEST_F(StartTest, ADisplayLossKeepsTheHandlesAndTheGraphsComeBackFromTheirFiles) {
  testsupport::BmpLayout bmp;
  bmp.width = 2;
  bmp.height = 1;
  // Pixels are stored blue, green, red, and the six bytes are padded to a row of eight. The
  // explicit length is needed because the data begins with a zero byte, at which a plain string
  // constructor would stop.
  bmp.pixels = std::string("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8);  // red, blue
  testsupport::WriteFileBytes(dir().file("two.bmp"), testsupport::BmpFile(bmp));
  Start(320, 240, 16);
  const int graph = LoadGraphDefault("two.bmp");
  ASSERT_GT(graph, 0);
  const int tile = GetGraphRecord(graph)->subHandles[0];
  platform::Surface* before = TileSurface(graph, 0)->surface;
  ASSERT_EQ(Pixel(before, 0, 0), 0xF800u);

  ChangeDesktopMode();
  ASSERT_NE(Direct3D().object, nullptr);
  EXPECT_EQ(GetGraphRecord(graph)->subHandles[0], tile);
  // Fetched again through the graph: the tile handle lasts through the loss, but the surface
  // pointer read earlier must not be relied on.
  platform::Surface* after = TileSurface(graph, 0)->surface;
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(Pixel(after, 0, 0), 0xF800u);
  EXPECT_EQ(Pixel(after, 1, 0), 0x001Fu);
  DrawGraph(0, 0, graph, 0);
  // Ends the scene so that the queued quad is on the back screen before its pixel is read.
  EndD3DScene();
  EXPECT_EQ(Pixel(GetBackSurface(), 1, 0), 0x001Fu);
}

TEST_F(StartTest, FormatKindOfSettings) {
  struct Case {
    // The kind is 0 for opaque, 2 for an alpha channel or 4 for an alpha test, plus 1 at 32 bits.
    // The alpha channel wins over the test, so {1, 0, 1, 32} gives 2 + 1 = 3, and drawValid
    // overrides both, so {1, 1, 1, 16} gives 0.
    uint8_t alphaCh, drawValid, alphaTest, bits;
    int kind;
  } cases[] = {{0, 0, 0, 16, 0}, {0, 0, 0, 32, 1}, {1, 0, 0, 16, 2}, {1, 0, 1, 32, 3},
               {0, 0, 1, 16, 4}, {0, 0, 1, 32, 5}, {1, 1, 0, 32, 1}, {1, 1, 1, 16, 0}};
  for (const Case& c : cases) {
    GraphCreateSettings s{1, c.alphaCh, c.drawValid, 0, c.alphaTest, c.bits};
    EXPECT_EQ(GetTexFormatKind(&s), c.kind) << int{c.alphaCh} << int{c.drawValid} << int{c.alphaTest} << int{c.bits};
  }
}

TEST_F(StartTest, EndingWhileReleasedStillFreesTilesAndDevices) {
  Start(320, 240, 16);
  // Counted before the graph is made, so that the graph's own tiles can be told apart from these.
  const int fontTiles = Direct3D().texData.count;  // the fonts' glyph caches
  const int graph = CreateGraphHandle(300, 40, 1, 0);
  const int tiles = GetGraphRecord(graph)->subHandleCount;
  const int surfaces = GraphicsManager().surfaces.count;
  ASSERT_EQ(tiles, 6);
  ASSERT_EQ(Direct3D().texData.count, fontTiles + tiles);
  ASSERT_EQ(ReleaseDirect3D(), 0);
  EXPECT_EQ(Direct3D().object, nullptr);
  // The end answers -1 because the object is already gone, but it must still empty the tile table
  // and the device table.
  EXPECT_EQ(TermDirect3D(), -1);
  EXPECT_EQ(Direct3D().texData.count, 0);
  // The surface count falls by the graph's six tiles and the font tiles and by no more, so
  // surfaces that belong to no tile are kept.
  EXPECT_EQ(GraphicsManager().surfaces.count, surfaces - tiles - fontTiles);
  for (int i = 0; i < kD3DDeviceMax; ++i) EXPECT_EQ(D3DDeviceTable()[i].inUse, 0);
  // After the end there is nothing to take back: the call answers 0 and the object stays null.
  EXPECT_EQ(ReacquireDirect3D(), 0);
  EXPECT_EQ(Direct3D().object, nullptr);
}

}  // namespace

TEST_F(StartTest, AFatalErrorWhileShuttingDownEndsTheProgramInsteadOfShuttingDownAgain) {
  // Ending the font system re-creates the default font; when the texture of
  // its glyph cache cannot be made that is fatal, and the fatal exit's own
  // shutdown must not start the font system's end over again.
  Start(320, 240, 32);
  // The statement runs in a child process, so neither the exit nor the injected fault touches this
  // one. The fault is set only after the start, which has to create its own surfaces first.
  EXPECT_EXIT(
      {
        platform::fault::inject("surface.create", platform::fault::Mode::Always);
        EngineShutdown();
      },
      ::testing::ExitedWithCode(255), "");
}
