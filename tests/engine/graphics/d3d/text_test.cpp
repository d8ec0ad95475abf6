// Text through the Direct3D string slot: fonts with a DIB cache handed to the
// DirectDraw drawer, the refusals, and strings from a texture glyph cache
// showing exactly the pixels the DIB cache shows for the same font.
#include <string>
#include <vector>

#include "d3d_fixture.h"
#include "engine/font/font.h"
#include "engine/font/font_record.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/screen_color.h"

namespace {

class TextTest : public Direct3DTest {
 protected:
  // A font of the face with a DIB cache or a texture cache.
  static int Font(const char* face, int fontType, int charsetIndex, bool texture) {
    GraphicsManager().noTextureFontCache = texture ? 0 : 1;
    const int font = CreateFontToHandle(face, 16, 4, fontType, charsetIndex, -1, -1);
    GraphicsManager().noTextureFontCache = 0;
    EXPECT_NE(font, -1);
    EXPECT_EQ(GetFontRecord(font)->textureCache, texture ? 1 : 0);
    return font;
  }
  // The back screen's colours after the scene ends.
  static std::vector<uint32_t> Shown(int bits) {
    EndD3DScene();
    platform::Surface* back = GetBackSurface();
    const uint32_t colours = bits == 32 ? 0xFFFFFFu : 0xFFFFu;
    std::vector<uint32_t> out;
    for (int y = 0; y < back->height(); ++y)
      for (int x = 0; x < back->width(); ++x) out.push_back(Pixel(back, x, y) & colours);
    return out;
  }

  // The DirectDraw slot's stand-in: keeps its arguments, answers 77.
  static std::vector<int> g_args;
  static std::string g_text;
  static int KeepCall(int x, int y, const char* text, int color, int font, int edgeColor, int vertical) {
    g_args = {x, y, color, font, edgeColor, vertical};
    g_text = text;
    return 77;
  }
};
std::vector<int> TextTest::g_args;
std::string TextTest::g_text;

TEST_F(TextTest, DibFontsGoToTheDirectDrawDrawerWhoseResultIsReturned) {
  Start(320, 240, 16);
  const int dib = Font("IPAGothic", 0, 1, false);
  const DrawOpTable saved = DrawOps(kDrawOpHalfDirectDraw);
  DrawOpTable dd = saved;
  dd.DrawFontString = &KeepCall;
  InstallDrawOpTable(kDrawOpHalfDirectDraw, dd);
  EXPECT_EQ(G_D3D_DrawFontString(1, 2, "A", 3, dib, 5, 6), 77);
  EXPECT_EQ(g_args, (std::vector<int>{1, 2, 3, dib, 5, 6}));
  EXPECT_EQ(g_text, "A");
  InstallDrawOpTable(kDrawOpHalfDirectDraw, saved);
}

TEST_F(TextTest, BadHandlesAndSystemMemoryTargetsDrawNothing) {
  Start(320, 240, 16);
  const int texture = Font("IPAGothic", 0, 1, true);
  EXPECT_EQ(G_D3D_DrawFontString(0, 0, "A", 0xFFFF, texture + 1, 0, 0), -1);
  EXPECT_EQ(G_D3D_DrawFontString(0, 0, "A", 0xFFFF, -1, 0, 0), -1);
  // A texture font while a system-memory graph is the target: nothing queued.
  EndD3DScene();
  Direct3D().softwareTarget = 1;
  const int queued = Current().batch.count;
  EXPECT_EQ(G_D3D_DrawFontString(0, 0, "ABC", 0xFFFF, texture, 0, 0), -1);
  EXPECT_EQ(Current().batch.count, queued);
  Direct3D().softwareTarget = 0;
  // A null or empty string draws nothing and is no error.
  EXPECT_EQ(G_D3D_DrawFontString(0, 0, nullptr, 0xFFFF, texture, 0, 0), 0);
  EXPECT_EQ(G_D3D_DrawFontString(0, 0, "", 0xFFFF, texture, 0, 0), 0);
  EXPECT_EQ(Current().batch.count, queued);
}

// The same string in the same face drawn from each kind of cache, at the
// same place, shows the same pixels: plain and edged, across and down,
// UTF-16, modulated, and cut by the draw area.
TEST_F(TextTest, TextureCacheStringsShowTheDibCacheStringsPixels) {
  const std::u16string wide = u"Wg\u6f22\u3042!";
  struct Case {
    const char* what;
    int bits;
    int fontType;
    bool down;
    bool utf16;
    uint32_t modulate;
    Rect area;
  } cases[] = {
      {"plain", 16, 0, false, false, kModulateNone, {0, 0, 320, 240}},
      {"plain", 32, 0, false, false, kModulateNone, {0, 0, 320, 240}},
      {"edged", 16, kFontTypeEdge, false, false, kModulateNone, {0, 0, 320, 240}},
      {"edged", 32, kFontTypeEdge, false, false, kModulateNone, {0, 0, 320, 240}},
      {"down", 32, 0, true, false, kModulateNone, {0, 0, 320, 240}},
      {"edged down", 16, kFontTypeEdge, true, false, kModulateNone, {0, 0, 320, 240}},
      {"UTF-16", 32, 0, false, true, kModulateNone, {0, 0, 320, 240}},
      {"modulated", 16, kFontTypeEdge, false, false, 0xFF80C040, {0, 0, 320, 240}},
      {"cut", 16, kFontTypeEdge, false, false, kModulateNone, {27, 14, 61, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.what << " at " << c.bits << " bits");
    Start(320, 240, c.bits);
    const char* face = c.down ? "@IPAGothic" : "IPAGothic";
    const int charset = c.utf16 ? kUtf16CharsetIndex : 1;
    const char* text = c.utf16 ? reinterpret_cast<const char*>(wide.c_str()) : "Wg\x8a\xbf\x82\xa0!";
    const int fonts[2] = {Font(face, c.fontType, charset, false), Font(face, c.fontType, charset, true)};
    const int body = MakeScreenColor(255, 200, 40);
    const int edge = MakeScreenColor(30, 60, 250);
    std::vector<uint32_t> shown[2];
    for (int pass = 0; pass < 2; ++pass) {
      GetBackSurface()->fill(nullptr, static_cast<uint32_t>(MakeScreenColor(90, 90, 90)));
      SetDrawClipRect(c.area.left, c.area.top, c.area.right, c.area.bottom);
      GetDrawScreenState()->modulateColor = c.modulate;
      EXPECT_EQ(DrawStringWithFont(20, 10, text, body, fonts[pass], edge, c.down ? 1 : 0), 0);
      GetDrawScreenState()->modulateColor = kModulateNone;
      shown[pass] = Shown(c.bits);
    }
    int differ = 0;
    int lit = 0;
    const uint32_t ground = static_cast<uint32_t>(MakeScreenColor(90, 90, 90));
    for (size_t i = 0; i < shown[0].size(); ++i) {
      differ += shown[0][i] != shown[1][i];
      lit += shown[0][i] != ground;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(lit, c.area.right == 320 ? 100 : 20);
    EngineShutdown();
  }
}

// Glyphs and graphs with an alpha channel blend by their alpha in
// BlendNone; the string leaves blending off behind it, the graph leaves it
// on, and an opaque graph drawn next reaches the device with blending off,
// its pixels as they are, the draw state's parameter untouched.
TEST_F(TextTest, AnOpaqueDrawAfterTextOrAnAlphaGraphDrawsWithBlendingOff) {
  Start(320, 240, 32);
  const int font = Font("IPAGothic", kFontTypeAntialias, 1, true);
  GraphImage translucent = Picture(
      8, 8, [](int, int) { return 0x80FFFFFFu; }, true);
  const int alphaGraph = GraphOf(translucent, true);
  FreeGraphImagePixels(&translucent);
  auto colour = [](int x, int y) { return static_cast<uint32_t>(x * 20 << 16 | y * 20 << 8 | 0x40); };
  GraphImage picture = Picture(12, 12, colour);
  const int opaque = GraphOf(picture);
  FreeGraphImagePixels(&picture);
  struct Case {
    const char* what;
    std::function<int()> draw;
    uint32_t blendingAfter;
  } cases[] = {
      {"text", [&] { return DrawStringWithFont(0, 0, "Wg", MakeScreenColor(255, 255, 255), font, 0, 0); }, 0},
      {"alpha graph", [&] { return DrawGraph(0, 0, alphaGraph, 0); }, 1},
  };
  const auto blending = [] { return Device().renderState(platform::RenderState3D::BlendEnable); };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetBlendMode(BlendNone, 0);
    ASSERT_EQ(k.draw(), 0);
    EXPECT_EQ(blending(), k.blendingAfter);
    ASSERT_EQ(DrawGraph(100, 100, opaque, 0), 0);
    EndD3DScene();
    EXPECT_EQ(blending(), 0u);
    EXPECT_EQ(Current().blendMode, BlendNone);
    EXPECT_EQ(GetDrawScreenState()->blendParam, 0);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) ASSERT_EQ(Pixel(GetBackSurface(), 100 + x, 100 + y) & 0xFFFFFF, colour(x, y));
  }
  // Each glyph keeps the blending the first switched on: the string's glyphs
  // (cached by now) reach the device in one draw, and so do repeated alpha
  // graphs.
  Follow();
  ASSERT_EQ(cases[0].draw(), 0);
  EXPECT_EQ(Draws(), 1);
  Follow();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(cases[1].draw(), 0);
  EXPECT_EQ(Draws(), 0);
  EndD3DScene();
}

// After the display is lost and comes back, the fonts' caches are made
// again and fill anew: the string still shows the DIB cache's pixels.
TEST_F(TextTest, TextureCachesFillAgainAfterTheDisplayIsLost) {
  Start(320, 240, 16);
  const int fonts[2] = {Font("IPAGothic", kFontTypeEdge, 1, false), Font("IPAGothic", kFontTypeEdge, 1, true)};
  const char* text = "Wg\x8a\xbf\x82\xa0!";
  const int body = MakeScreenColor(255, 200, 40);
  const int edge = MakeScreenColor(30, 60, 250);
  EXPECT_EQ(DrawStringWithFont(20, 10, text, body, fonts[1], edge, 0), 0);
  ChangeDesktopMode();
  SetDrawTarget(kBackScreen);
  ASSERT_EQ(GetFontRecord(fonts[1])->textureCache, 1);
  std::vector<uint32_t> shown[2];
  for (int pass = 0; pass < 2; ++pass) {
    GetBackSurface()->fill(nullptr, 0);
    EXPECT_EQ(DrawStringWithFont(20, 10, text, body, fonts[pass], edge, 0), 0);
    shown[pass] = Shown(16);
  }
  int differ = 0;
  int lit = 0;
  for (size_t i = 0; i < shown[0].size(); ++i) {
    differ += shown[0][i] != shown[1][i];
    lit += shown[0][i] != 0;
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(lit, 100);
}

// An anti-aliased texture font: its glyphs are blended by their coverage,
// so white text shows white and partly white pixels (grey over black, pale
// blue over the blue edge), and the edge shows blue.
TEST_F(TextTest, AntialiasedTextureTextIsBlendedByItsCoverage) {
  Start(320, 240, 32);
  for (int fontType : {kFontTypeAntialias, kFontTypeAntialias | kFontTypeEdge}) {
    SCOPED_TRACE(fontType);
    const int font = Font("IPAGothic", fontType, 1, true);
    GetBackSurface()->fill(nullptr, 0);
    EXPECT_EQ(
        DrawStringWithFont(20, 10, "Wg\x8a\xbf!", MakeScreenColor(255, 255, 255), font, MakeScreenColor(0, 0, 255), 0),
        0);
    int white = 0, partly = 0, blue = 0;
    for (uint32_t p : Shown(32)) {
      const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      white += p == 0xFFFFFF;
      partly += r == g && r > 0 && r < 255 && b >= r;
      blue += r == 0 && g == 0 && b > 0;
    }
    EXPECT_GT(white, 50);
    EXPECT_GT(partly, 20);
    if ((fontType & kFontTypeEdge) != 0) {
      EXPECT_GT(blue, 20);
    }
  }
}

}  // namespace
