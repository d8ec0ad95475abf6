// The drawing front end: which slots of which half each call reaches, with
// the mask steps, the three-pass subtraction, mirrored and partial drawing,
// and the labelled number text.
#include <gtest/gtest.h>

#include <string>

#include "engine/font/font.h"
#include "engine/graphics/ddraw/mask_testing.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graphics_manager.h"
#include "recording_back_end.h"

namespace {

using Trace = std::vector<std::string>;
using Args = std::vector<int64_t>;

// Gives each test one 32 by 16 graph in either half, dd in DirectDraw and d3 in Direct3D. The
// Clear after their creation lets a test's trace begin with its own calls.
class GraphDrawingTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    dd = CreateGraphHandle(32, 16, 0, 0);
    d3 = CreateGraphHandle(32, 16, 1, 0);
    backEnd.Clear();
  }
  int dd = -1;
  int d3 = -1;
};

// The text a DrawFontString call received is not recorded; this slot keeps it.
std::string g_lastText;
// The signature has to match the DrawFontString slot it replaces. Calls that land here do not
// enter the back end's trace.
int KeepText(int, int, const char* text, int, int, int, int) {
  g_lastText = text;
  return 0;
}

TEST_F(GraphDrawingTest, ImagesReachTheirGraphsHalfBetweenTheMaskSteps) {
  // The mask steps need both a mask surface and maskValid. The manager's start sets the flag, so
  // only the surface is missing.
  ASSERT_EQ(CreateMaskForTest(0, 0), 0);
  EXPECT_EQ(DrawGraph(3, 4, dd, 1), 0);
  EXPECT_EQ(DrawExtendGraph(1, 2, 30, 40, d3, 0), 0);
  // Slots 45 and 46 enclose each drawing call and belong to the DirectDraw half even when the
  // graph itself is drawn by Direct3D.
  EXPECT_EQ(backEnd.Trace(), (Trace{"dd45", "dd14", "dd46", "dd45", "d3d15", "dd46"}));
  // The mask rectangle is the area the graph covers: 3 + 32 = 35 and 4 + 16 = 20.
  EXPECT_EQ(backEnd.calls[0].args, (Args{3, 4, 35, 20}));
  EXPECT_EQ(backEnd.calls[1].args, (Args{3, 4, 1}));
  EXPECT_EQ(backEnd.calls[4].args, (Args{1, 2, 30, 40, 0}));
  backEnd.Clear();
  GetDrawScreenState()->maskValid = 0;
  // Index 1 is the Direct3D half. Its refusal must come back as DrawGraph's own result.
  backEnd.results[1][14] = -1;
  EXPECT_EQ(DrawGraph(0, 0, d3, 0), -1);  // the slot's result
  EXPECT_EQ(FillGraphSolid(dd, 1, 2, 3, 4), 0);
  EXPECT_EQ(backEnd.Trace(), (Trace{"d3d14", "dd25"}));
  EXPECT_EQ(backEnd.calls[1].args, (Args{1, 2, 3, 4}));
}

TEST_F(GraphDrawingTest, WithoutAMaskSurfaceTheMaskStepsAreLeftOut) {
  // The flag is on, yet no step 45 or 46 follows, because the flag alone does not make a surface.
  ASSERT_EQ(GetDrawScreenState()->maskValid, 1);
  EXPECT_EQ(DrawGraph(3, 4, dd, 1), 0);
  EXPECT_EQ(DrawExtendGraph(1, 2, 30, 40, d3, 0), 0);
  EXPECT_EQ(DrawGraphPart(0, 0, 1, 1, 8, 8, dd, 0, 1), 0);
  EXPECT_EQ(DrawStringWithFont(5, 6, "abc", 7, 3, 8, 1), 0);
  EXPECT_EQ(backEnd.Trace(), (Trace{"dd14", "d3d15", "dd15", "d3d43"}));
}

TEST_F(GraphDrawingTest, BadHandlesAndEmptyAreas) {
  int stale = CreateGraphHandle(4, 4, 0, 0);
  DeleteGraphHandle(stale, 0);
  backEnd.Clear();
  EXPECT_EQ(DrawGraph(0, 0, stale, 0), -1);
  EXPECT_EQ(DrawExtendGraph(0, 0, 1, 1, stale, 0), -1);
  EXPECT_EQ(DrawMirroredGraph(0, 0, stale, 0), -1);
  EXPECT_EQ(FillGraphSolid(stale, 0, 0, 0, 0), -1);
  // From here the draw area is empty. Even the stale handle now gives 0, so the area is looked at
  // before the handle.
  SetDrawClipRect(5, 5, 5, 50);
  EXPECT_EQ(DrawGraph(0, 0, stale, 0), 0);
  EXPECT_EQ(DrawGraph(0, 0, dd, 0), 0);
  EXPECT_EQ(DrawStringWithFont(0, 0, "x", 0, 0, 0, 0), 0);
  // This is the one area change that reaches the halves. The empty area before it was not passed
  // on, which is why the trace holds a single pair.
  SetDrawClipRect(0, 0, 640, 480);
  SetGraphicsStopped(1);
  EXPECT_EQ(DrawGraph(0, 0, dd, 0), 0);
  SetGraphicsStopped(0);
  EXPECT_EQ(DrawStringWithFont(0, 0, "", 0, 0, 0, 0), 0);
  EXPECT_EQ(DrawStringWithFont(0, 0, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(backEnd.Trace(), (Trace{"d3d13", "dd13"}));  // only the area changes
}

TEST_F(GraphDrawingTest, SubtractionOnADirect3DGraphTakesThreePasses) {
  GetDrawScreenState()->maskValid = 0;
  SetBlendMode(BlendSub, 128);
  backEnd.Clear();
  // The corners are given in reverse, 40 to 10 and 30 to 5, which mirrors the picture. The box
  // passes need ordered edges and get 10, 5, 40, 30.
  EXPECT_EQ(DrawExtendGraph(40, 30, 10, 5, d3, 1), 0);  // mirrored both ways
  // Slot 34 covers the box before and after the picture. In between, the blend mode is switched
  // for the drawing and then put back, and each switch reaches both halves, hence the d3d11 and
  // dd11 pairs.
  EXPECT_EQ(backEnd.Trace(), (Trace{"d3d34", "d3d11", "dd11", "d3d15", "d3d11", "dd11", "d3d34"}));
  const Args box{10, 5, 40, 30, 0xFFFF};
  EXPECT_EQ(backEnd.calls[0].args, box);
  EXPECT_EQ(backEnd.calls[1].args, (Args{BlendAddPass, 128}));
  EXPECT_EQ(backEnd.calls[6].args, box);
  // The mode used for the middle pass must not stay behind, or the next drawing would add where
  // the caller asked for subtraction.
  EXPECT_EQ(GetDrawScreenState()->blendMode, BlendSub);
  EXPECT_EQ(GetDrawScreenState()->modulateColor, kModulateNone);
  backEnd.Clear();
  DrawGraph(0, 0, dd, 0);  // a DirectDraw graph subtracts in one call
  EXPECT_EQ(backEnd.Trace(), (Trace{"dd14"}));
}

TEST_F(GraphDrawingTest, MirroredAndPartialDrawing) {
  GetDrawScreenState()->maskValid = 0;
  EXPECT_EQ(DrawMirroredGraph(10, 20, dd, 1), 0);
  ASSERT_EQ(backEnd.Trace(), (Trace{"dd15"}));
  // Mirroring is stretched drawing with left and right exchanged: from 10 + 32 = 42 back to 10,
  // with the bottom at 20 + 16 = 36.
  EXPECT_EQ(backEnd.calls[0].args, (Args{42, 20, 10, 36, 1}));

  SetDrawClipRect(0, 0, 100, 100);
  backEnd.Clear();
  // The whole graph is placed so that the wanted part falls on 90, 10, which puts its corner at 90
  // - 4 = 86 and 10 - 2 = 8. The part would end at 110 but is cut to the draw area's 100.
  EXPECT_EQ(DrawGraphPart(90, 10, 4, 2, 20, 8, dd, 0, 0), 0);
  ASSERT_EQ(backEnd.Trace(), (Trace{"dd14"}));
  // The part, cut to the draw area, is the slot's clip; the draw area stays.
  EXPECT_EQ(backEnd.calls[0].args, (Args{86, 8, 0, 90, 10, 100, 18}));
  EXPECT_EQ(backEnd.calls[0].drawArea, (Rect{0, 0, 100, 100}));
  backEnd.Clear();
  EXPECT_EQ(DrawGraphPart(50, 10, 4, 2, 20, 8, dd, 0, 1), 0);
  ASSERT_EQ(backEnd.Trace(), (Trace{"dd15"}));
  // The graph's left edge is 42 and its right edge 42 + 32 = 74, passed in exchanged order to
  // mirror it. The clip keeps the 20 columns from 50 to 70.
  EXPECT_EQ(backEnd.calls[0].args, (Args{74, 8, 42, 24, 0, 50, 10, 70, 18}));  // x + srcX + w - width = 42
  // The mask steps cover the part alone.
  ASSERT_EQ(CreateMaskForTest(0, 0), 0);
  GetDrawScreenState()->maskValid = 1;
  backEnd.Clear();
  EXPECT_EQ(DrawGraphPart(90, 10, 4, 2, 20, 8, dd, 0, 0), 0);
  ASSERT_EQ(backEnd.Trace(), (Trace{"dd45", "dd14", "dd46"}));
  EXPECT_EQ(backEnd.calls[0].args, (Args{90, 10, 100, 18}));
  EXPECT_EQ(backEnd.calls[2].args, (Args{90, 10, 100, 18}));
  GetDrawScreenState()->maskValid = 0;
  EXPECT_EQ(GetDrawScreenState()->drawArea, (Rect{0, 0, 100, 100}));

  backEnd.Clear();
  // A part with no width or a negative height is nothing to draw and gives 0. The handle dd + 1
  // names the same slot with another check value, so it is refused with -1.
  EXPECT_EQ(DrawGraphPart(0, 0, 0, 0, 0, 8, dd, 0, 0), 0);
  EXPECT_EQ(DrawGraphPart(0, 0, 0, 0, 8, -1, dd, 0, 1), 0);
  EXPECT_EQ(DrawGraphPart(0, 0, 0, 0, 8, 8, dd + 1, 0, 1), -1);
  EXPECT_TRUE(backEnd.calls.empty());
  EXPECT_EQ(GetDrawScreenState()->drawArea, (Rect{0, 0, 100, 100}));
}

TEST_F(GraphDrawingTest, StringsChooseTheirHalfAndTheMaskRectangle) {
  ASSERT_EQ(CreateMaskForTest(0, 0), 0);
  DrawStringWithFont(5, 6, "abc", 7, 3, 8, 1);
  ASSERT_EQ(backEnd.Trace(), (Trace{"dd45", "d3d43", "dd46"}));
  // The rectangle runs to 640 and not to the end of the text.
  EXPECT_EQ(backEnd.calls[0].args, (Args{5, 6, 640, 6 + 16 + 3}));  // the default size without a font
  EXPECT_EQ(backEnd.calls[1].args, (Args{5, 6, 7, 3, 8, 1}));
  backEnd.Clear();
  GetDrawScreenState()->use3D = 0;
  DrawStringDefault(1, 2, "abc", 3, 4);
  EXPECT_EQ(backEnd.Trace(), (Trace{"dd45", "dd43", "dd46"}));
  // Without a font argument the standard font's handle is filled in, and the last argument becomes
  // 0.
  EXPECT_EQ(backEnd.calls[1].args, (Args{1, 2, 3, GetStandardFontHandle(), 4, 0}));
}

TEST_F(GraphDrawingTest, LabelledNumbersAreFormattedWithinBounds) {
  // The table is copied and installed again with one slot exchanged, so the other slots keep
  // recording.
  DrawOpTable t = DrawOps(kDrawOpHalfDirect3D);
  t.DrawFontString = &KeepText;
  InstallDrawOpTable(kDrawOpHalfDirect3D, t);
  // Only radix 10 shows a sign here. In radix 16 the value -1 is written as its unsigned 32-bit
  // pattern.
  struct Case {
    int value;
    int radix;
    const char* text;
  } cases[] = {
      {255, 16, "score=ff"},      {-5, 10, "score=-5"}, {5, 2, "score=101"},
      {-1, 16, "score=ffffffff"}, {35, 36, "score=z"},  {0, 8, "score=0"},
  };
  for (const Case& c : cases) {
    g_lastText.clear();
    EXPECT_EQ(DrawLabeledNumber(0, 0, "score", c.value, c.radix, 0, 0), 0);
    EXPECT_EQ(g_lastText, c.text);
  }
  g_lastText.clear();
  // Radixes outside 2 to 36 are refused before any text is drawn, so the kept text stays empty.
  EXPECT_EQ(DrawLabeledNumber(0, 0, "score", 1, 1, 0, 0), -1);
  EXPECT_EQ(DrawLabeledNumber(0, 0, "score", 1, 37, 0, 0), -1);
  EXPECT_EQ(g_lastText, "");
  std::string label(300, 'L');
  DrawLabeledNumber(0, 0, label.c_str(), 12345, 10, 0, 0);
  // The label is cut, never the number: 249 characters and the 6 of "=12345" make 255, which with
  // the closing zero is 256 bytes.
  EXPECT_EQ(g_lastText, std::string(249, 'L') + "=12345");
  // A double-byte character that would be cut in two is left out whole.
  std::string wide(248, 'L');
  wide += "\x82\xa0";
  DrawLabeledNumber(0, 0, wide.c_str(), 12345, 10, 0, 0);
  // The two-byte character would occupy positions 249 and 250, one past the label's limit, so the
  // label ends at 248.
  EXPECT_EQ(g_lastText, std::string(248, 'L') + "=12345");
}

}  // namespace
