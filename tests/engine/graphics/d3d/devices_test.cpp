// Device records and cached states: the blend modes mapped to device calls
// (and whether the pending batch was drawn first) from every cached mode
// that matters, the other cached setters, the states re-applied in order by
// the first scene after a display loss, and the forwarding slots.
#include "d3d_fixture.h"
#include "engine/system/message_pump.h"
#include "platform/testing/headless_host.h"

namespace {

// Checks which device calls the renderer's cached setters make, by comparing the device's call log
// with exact lists. A test opens a scene, usually queues a quad so that a batch is pending,
// empties the log with Follow, calls the setters and then reads the log, the batch count and the
// cached fields of the device record. Follow has to come after the set-up, or the set-up's own
// calls would appear in the expected lists. Draw entries and state calls share one log, and
// StateCalls and Draws separate them where a test judges them apart.
class DevicesTest : public Direct3DTest {
 protected:
  // Queues one untextured quad on the current device.
  static void QueueQuad() {
    // The four corners come out as (0,0), (4,0), (0,4) and (4,4). Once committed they count as six
    // vertices in the batch, two triangles, which is why the tests compare batch.count with 6 and
    // not 4. A failed assertion here leaves only this helper, and the calling test goes on.
    const int device = Direct3D().currentDevice;
    TexVertex* v = ReserveD3DQuad(device);
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 4; ++i) v[i] = TexVertex{float(i % 2) * 4, float(i / 2) * 4, 0, 1, 0xFFFFFFFF, 0, 0};
    CommitD3DQuad(device);
  }
  static std::vector<std::string> StateCalls() {
    std::vector<std::string> out;
    for (const std::string& c : Calls()) {
      // The state calls keep their order among themselves, but where the draw stood between them
      // is lost; Draws only tells that it happened.
      if (c.rfind("draw ", 0) != 0) out.push_back(c);
    }
    return out;
  }
};

TEST_F(DevicesTest, BlendModesBecomeDeviceCallsFromEachCachedMode) {
  const std::string on = "renderState blendEnable 1", off = "renderState blendEnable 0";
  auto dest = [](const char* f) { return std::string("renderState destBlend ") + f; };
  auto source = [](const char* f) { return std::string("renderState sourceBlend ") + f; };
  // Each row gives the cached state, the request, the calls expected and the cache afterwards.
  // Drawing the batch and calling the device are separate outcomes: mode 0 with parameter 5 over a
  // cached 0 and -1 draws the batch yet makes no state call. The parameter is not always taken
  // over either: mode 5 with 99 over a cached 2 and 10 leaves 10. Mode 7 is never cached as a
  // mode; it changes textureAlpha, and from mode 0 it leaves mode 1 with 256.
  struct Case {
    int cachedMode, cachedParam, cachedTextureAlpha;
    int mode, param;
    std::vector<std::string> calls;
    bool batchDrawn;
    int mode2, param2, textureAlpha2;  // the cache afterwards
  } cases[] = {
      {0, -1, 0, 0, -1, {}, false, 0, -1, 0},
      {0, -1, 0, 0, 5, {}, true, 0, -1, 0},
      {0, -1, 0, 1, 128, {on, dest("invSourceAlpha"), source("sourceAlpha")}, true, 1, 128, 0},
      {2, 255, 0, 1, 128, {dest("invSourceAlpha"), source("sourceAlpha")}, true, 1, 128, 0},
      {1, 128, 1, 1, 200, {}, false, 1, 200, 1},
      {1, 128, 1, 0, 0, {off, "stageState alphaOp selectArg1", "stageState alphaArg1 diffuse"}, true, 0, -1, 0},
      {0, -1, 0, 2, 128, {on, dest("one"), source("sourceAlpha")}, true, 2, 128, 0},
      {0, -1, 0, 3, 255, {on, dest("zero"), source("invDestColor")}, true, 3, 255, 0},
      {3, 255, 0, 3, 100, {}, true, 3, 255, 0},
      {0, -1, 0, 4, 0, {on, dest("sourceColor"), source("zero")}, true, 4, 0, 0},
      {2, 10, 0, 5, 99, {on, dest("one"), source("sourceAlpha")}, true, 5, 10, 0},
      {5, 10, 0, 5, 99, {}, false, 5, 10, 0},
      {1, 128, 0, -11, 3, {dest("one"), source("sourceAlpha")}, true, -11, 3, 0},
      {8, -1, 0, 1, 128, {on, dest("invSourceAlpha"), source("sourceAlpha")}, true, 1, 128, 0},
      // BlendTextureAlpha
      {0,
       -1,
       0,
       7,
       1,
       {source("sourceAlpha"), on, dest("invSourceAlpha"), "stageState alphaArg1 texture",
        "stageState alphaArg2 diffuse", "stageState alphaOp modulate"},
       true,
       1,
       256,
       1},
      {4,
       0,
       0,
       7,
       1,
       {source("zero"), "stageState alphaArg1 texture", "stageState alphaArg2 diffuse", "stageState alphaOp modulate"},
       true,
       4,
       0,
       1},
      {1, 128, 1, 7, 1, {}, false, 1, 128, 1},
      {0, -1, 0, 7, 0, {source("sourceAlpha")}, true, 0, -1, 0},
      // Modes that do nothing at all.
      {0, -1, 0, 6, 9, {}, false, 0, -1, 0},
      {0, -1, 0, 9, 9, {}, false, 0, -1, 0},
  };
  Start(320, 240, 16);
  const int device = Direct3D().currentDevice;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cachedMode << " -> " << c.mode << "," << c.param);
    ASSERT_EQ(BeginD3DDeviceScene(device), 0);
    D3DDeviceRecord& r = Current();
    // Only the cache is written here, with no device call, so a row can start from any mode
    // without passing through the setter under test.
    r.blendMode = c.cachedMode;
    r.blendParam = c.cachedParam;
    r.textureAlpha = c.cachedTextureAlpha;
    GetDrawScreenState()->blendParam = 0;
    QueueQuad();
    Follow();
    EXPECT_EQ(SetD3DDeviceBlendMode(c.mode, c.param, device), 0);
    EXPECT_EQ(StateCalls(), c.calls);
    EXPECT_EQ(Draws(), c.batchDrawn ? 1 : 0);
    // An undrawn batch still holds its six vertices. The last two rows both leave one behind, so
    // the count of 6 also needs the batch to be empty again when the next row queues its quad; a
    // leftover would make it 12.
    EXPECT_EQ(r.batch.count, c.batchDrawn ? 0 : 6);
    EXPECT_EQ(r.blendMode, c.mode2);
    EXPECT_EQ(r.blendParam, c.param2);
    EXPECT_EQ(r.textureAlpha, c.textureAlpha2);
    EXPECT_EQ(GetDrawScreenState()->blendParam, 0);  // the draw state keeps its own
    // The scene is closed in each round because the next row begins its own.
    EndD3DDeviceScene(device);
  }
}

TEST_F(DevicesTest, CachedSettersCallOnlyForChangesAndDrawTheBatchFirst) {
  Start(320, 240, 16);
  const int device = Direct3D().currentDevice;
  D3DDeviceRecord& r = Current();
  platform::Surface* back = GetBackSurface();
  BeginD3DDeviceScene(device);
  Follow();

  SetD3DDeviceTexture(back, device);
  // The same surface again must add nothing to the log.
  SetD3DDeviceTexture(back, device);
  EXPECT_EQ(Calls(), std::vector<std::string>{"texture 320x240"});

  Follow();
  QueueQuad();
  // The filter value is refused and the cached filter stays 0, but the pending batch has been
  // drawn by then.
  EXPECT_EQ(SetD3DDeviceFilter(2, device), -1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"draw triangleList 0x144 6"});
  EXPECT_EQ(r.filter, 0);

  Follow();
  SetD3DDeviceRenderTarget(back, device);  // already the target
  // A null target selects the default one. Both null calls reach the device, even the second, when
  // the default is already current; only the repeated back surface is skipped, so two entries
  // remain from three calls.
  SetD3DDeviceRenderTarget(nullptr, device);
  EXPECT_EQ(r.currentTarget, r.defaultTarget);
  SetD3DDeviceRenderTarget(nullptr, device);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"renderTarget 1024x768", "renderTarget 1024x768"}));

  Follow();
  const platform::Viewport3D viewport{1, 2, 30, 40, 0.0f, 1.0f};
  SetD3DDeviceViewport(&viewport, device);
  platform::Viewport3D depthOnly = viewport;
  // A viewport that differs only in maxZ does not count as a change, so the log keeps the single
  // entry of the first call.
  depthOnly.maxZ = 0.5f;
  SetD3DDeviceViewport(&depthOnly, device);
  EXPECT_EQ(Calls(), std::vector<std::string>{"viewport 1 2 30 40"});
  EndD3DDeviceScene(device);
}

TEST_F(DevicesTest, TheFirstSceneAfterADisplayLossReappliesEveryStateInOrder) {
  Start(320, 240, 16);
  ChangeDesktopMode();
  ASSERT_NE(GetCurrentD3DDevice(), nullptr);
  Follow();
  BeginD3DDeviceScene(Direct3D().currentDevice);
  // The whole list is compared, so order and repeats matter. alphaOp is set to selectArg2 first
  // and ends as selectArg1 after blending is switched off, and the clamp address is sent twice.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "beginScene",
                         "viewport 0 0 320 240",
                         "renderState colorKeyEnable 0",
                         "stageState colorOp modulate",
                         "stageState colorArg1 texture",
                         "stageState colorArg2 diffuse",
                         "stageState alphaOp selectArg2",
                         "stageState alphaArg2 diffuse",
                         "stageState address clamp",
                         "renderState texturePerspective 0",
                         "renderState shadeMode 1",
                         "renderState lighting 0",
                         "stageState magFilter point",
                         "stageState minFilter point",
                         "renderState blendEnable 0",
                         "stageState alphaOp selectArg1",
                         "stageState alphaArg1 diffuse",
                         "renderState depthEnable 0",
                         "stageState address clamp",
                     }));
  EndD3DScene();
}

TEST_F(DevicesTest, ForwardingSlotsReachTheDeviceWithoutDrawingTheBatch) {
  Start(320, 240, 16);
  BeginD3DDeviceScene(Direct3D().currentDevice);
  QueueQuad();
  Follow();
  SceneMatrix m{};
  SceneLight light{};
  light.type = platform::LightType3D::Spot;
  SceneMaterial material{};
  EXPECT_EQ(G_D3D_SetTransformWorld(&m), 0);
  EXPECT_EQ(G_D3D_SetTransformProjection(&m), 0);
  EXPECT_EQ(G_D3D_SetLight(3, &light), 0);
  // The negative index and the null material below return -1 and leave no entry, so the log holds
  // one light and one material.
  EXPECT_EQ(G_D3D_SetLight(-1, &light), -1);
  EXPECT_EQ(G_D3D_EnableLight(3, 1), 0);
  EXPECT_EQ(G_D3D_SetMaterial(&material), 0);
  EXPECT_EQ(G_D3D_SetMaterial(nullptr), -1);
  EXPECT_EQ(G_D3D_SetAmbientColor(0x10203040), 0);
  SetBackfaceCulling(1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"transform world", "transform projection", "light 3", "lightEnable 3 1",
                                               "material", "renderState ambient 10203040",
                                               "renderState cullMode counterClockwise"}));
  // The quad was queued before the log was emptied; the count of 6 and the absence of a draw entry
  // show that these calls leave the batch waiting.
  EXPECT_EQ(Current().batch.count, 6);
  EndD3DScene();
}

}  // namespace
