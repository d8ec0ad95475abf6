// Fonts in the started engine with the IPAGothic face: the handle table and
// its limits, re-creation after a loss, the default font, measuring Japanese
// text and digits, text drawn on the back screen plainly, blended and
// anti-aliased, and the screen log console.
#include <gtest/gtest.h>

#include <string>

#include "engine/font/font.h"
#include "engine/font/font_record.h"
#include "engine/graphics/ddraw/ddraw_fixture.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen_color.h"
#include "engine/system/main_window_state.h"
#include "engine/system/screen_log_console.h"

namespace {

// Adds pixel counting and text measuring to the DirectDraw fixture. CountLit reads the engine's
// back buffer, so a test must call Start before it.
class FontEngineTest : public DirectDrawTest {
 protected:
  // Pixels of the back buffer that are not 0 inside and outside a rectangle.
  void CountLit(const Rect& r, int* inside, int* outside) {
    platform::Surface* back = DirectDraw().backBuffer;
    *inside = *outside = 0;
    // The whole surface is scanned, not just the rectangle, so a stray pixel anywhere shows up in
    // `outside`. The target must have been cleared to 0 first, since any other background would
    // count as lit.
    for (int y = 0; y < back->height(); ++y) {
      for (int x = 0; x < back->width(); ++x) {
        if (Pixel(back, x, y) == 0) continue;
        // Right and bottom are exclusive: Rect{60, 100, 100, 116} covers columns 60 to 99 and rows
        // 100 to 115.
        const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        ++*(in ? inside : outside);
      }
    }
  }
  // Returns the width of the run in pixels and draws nothing, as no destination is passed. `size`,
  // when given, needs room for two ints; the second receives the height.
  int Measure(const char* text, int font, int* size = nullptr) {
    return FontCacheStringDraw(0, 0, 0, text, 0, nullptr, nullptr, 0, nullptr, 0, 0, font, 0, -1, 0, size);
  }
};

TEST_F(FontEngineTest, TheDefaultFontMeasuresJapaneseTextAndDigits) {
  Start(320, 240, 16, 1);
  const int font = GetStandardFontHandle();
  ASSERT_EQ(IsValidFontHandle(font), 1);
  EXPECT_EQ(QueryDefaultFontSize(), 16);
  char face[kFontFaceSize] = "x";
  int size = 0, thickness = 0;
  ASSERT_EQ(QueryFontSettings(face, &size, &thickness, font), 0);
  EXPECT_STREQ(face, "");
  EXPECT_EQ(size, 16);
  EXPECT_EQ(thickness, 6);

  // Weight 600 on the regular face: full-width 16, digits 9.
  int box[2] = {0, 0};
  // The string has 15 full-width characters, so the width is 15 * 16 = 240.
  EXPECT_EQ(Measure("左クリックでメニューに戻ります", font, box), 15 * 16);
  EXPECT_EQ(box[1], 16);
  EXPECT_EQ(Measure("0123456789", font), 10 * 9);
  const FontRecord* f = GetFontRecord(font);
  EXPECT_EQ(f->cell, 16);
  EXPECT_EQ(f->textureCache, 0);
  // A plain font keeps one bit a pixel in a single column of cells, and the height limit of 16384
  // leaves 16384 / 16 = 1024 slots for a cell of 16.
  EXPECT_EQ(f->slotCount, 1024);
}

TEST_F(FontEngineTest, TheTableHoldsFortyFontsAndKeepsHandlesAcrossRecreation) {
  Start(320, 240, 16, 1);
  EnableLog();
  FontHandleTable& table = GraphicsManager().fonts;
  std::vector<int> handles;
  // The table limit ends this loop: creation returns -1 once no slot is free.
  while (true) {
    int h = CreateFontToHandle("IPAGothic", 8, 4, 0, 1, -1, -1);
    if (h == -1) break;
    handles.push_back(h);
  }
  EXPECT_EQ(handles.size(), 40u - 2u);  // the default font and the console's font hold two slots
  // Taken after the loop's own failed creation, so the comparison below shows that a refused
  // creation does not advance the counter.
  const int counter = table.checkCounter;
  EXPECT_EQ(CreateFontToHandle("IPAGothic", 8, 4, 0, 1, -1, -1), -1);
  EXPECT_TRUE(LogHas("作成できるフォントハンドル数 40 の限界を超えました"));
  EXPECT_EQ(table.checkCounter, counter);

  // A slot given must lie in the table and be free.
  DeleteFontHandle(handles.back());
  handles.pop_back();
  // One slot has just been freed, so these failures come from the slot argument and not from a
  // full table. -2 and 40 lie just outside the accepted values, where -1 asks for a free slot and
  // 39 is the last one; slot 0 is in use.
  for (int slot : {-2, 40, 1000, 0}) EXPECT_EQ(CreateFontToHandle(nullptr, 8, 4, 0, 1, slot, -1), -1) << slot;

  // Deleting writes 1 into the notify int; re-creation keeps every handle.
  int notify = 7;
  // Registering sets the int to 0; the starting 7 differs from both values the engine writes. The
  // int has to outlive the font, which is deleted further down in this test.
  ASSERT_EQ(SetFontDeleteNotify(handles[3], &notify), 0);
  EXPECT_EQ(notify, 0);
  const int gone = handles[5];
  // Deleted before the re-creation to show that a dead handle is not brought back. It stays in the
  // vector, hence the skipped index 5 below.
  DeleteFontHandle(gone);
  RecreateAllFontHandles();
  EXPECT_EQ(notify, 1);
  EXPECT_EQ(IsValidFontHandle(gone), 0);
  for (size_t i = 0; i < handles.size(); ++i) {
    if (i != 5) {
      EXPECT_EQ(IsValidFontHandle(handles[i]), 1) << i;
    }
  }
  EXPECT_EQ(IsValidFontHandle(GetStandardFontHandle()), 1);
  // Makes room for the four fonts created below; the earlier deletions freed just two of the
  // slots.
  for (int h : handles) DeleteFontHandle(h);

  // The check counter wraps after 2047.
  table.checkCounter = 2047;
  int a = CreateFontToHandle(nullptr, 8, 4, 0, 1, -1, -1);
  int b = CreateFontToHandle(nullptr, 8, 4, 0, 1, -1, -1);
  // Bits 16 to 26 of a handle hold the check counter, and 2047 is the largest value those 11 bits
  // can carry.
  EXPECT_EQ((a >> 16) & 0x7FF, 2047);
  EXPECT_EQ((b >> 16) & 0x7FF, 0);

  // "@" makes a vertical font; an overlong face is cut, not overrun.
  int vertical = CreateFontToHandle("@IPAGothic", 12, 4, 0, 1, -1, -1);
  ASSERT_NE(vertical, -1);
  EXPECT_EQ(GetFontRecord(vertical)->vertical, 1);
  EXPECT_EQ(GetFontRecord(a)->vertical, 0);
  std::string longFace(600, 'F');
  int cut = CreateFontToHandle(longFace.c_str(), 8, 4, 0, 1, -1, -1);
  ASSERT_NE(cut, -1);
  // kFontFaceSize includes the terminator, so one character fewer is kept.
  EXPECT_EQ(std::string(GetFontRecord(cut)->face), longFace.substr(0, kFontFaceSize - 1));
  EXPECT_EQ(CreateFontToHandle(nullptr, 8, 4, 0, 3, -1, -1), -1);  // no such charset index
}

TEST_F(FontEngineTest, FailedCreationsAreLoggedAndLeaveTheSlotFree) {
  Start(320, 240, 16, 1);
  EnableLog();
  // One failure injected into a platform call, with the log message it must produce. The font
  // creation fault appears twice because the message differs between a null face and a named one.
  struct Case {
    const char* fault;
    platform::fault::Mode mode;
    const char* face;
    const char* message;
  } cases[] = {
      {"gdi.createFont", platform::fault::Mode::Always, nullptr, "フォントの作成に失敗しました"},
      {"gdi.createFont", platform::fault::Mode::Always, "IPAGothic", "指定のフォントの作成に失敗しました"},
      {"gdi.createDIBSection", platform::fault::Mode::Once, nullptr, "テキストキャッシュ用ＤＩＢの作成に失敗しました"},
      {"palette.create", platform::fault::Mode::Once, nullptr,
       "テキストキャッシュＤＩＢ用パレットの作成に失敗しました"},
      {"surface.create", platform::fault::Mode::Always, nullptr, "フォント用描画スクリーンの作成に失敗しました"},
  };
  const FontHandleTable& table = GraphicsManager().fonts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    int used = 0;
    for (const FontRecord* f : table.slots) used += f != nullptr;
    platform::fault::inject(c.fault, c.mode);
    EXPECT_EQ(CreateFontToHandle(c.face, 12, 4, 0, 1, -1, -1), -1);
    // Cleared before the next case, where a fault in Always mode would still strike and fail the
    // creation for the wrong reason.
    platform::fault::clearAll();
    EXPECT_TRUE(LogHas(c.message));
    int after = 0;
    for (const FontRecord* f : table.slots) after += f != nullptr;
    EXPECT_EQ(after, used);
  }
}

TEST_F(FontEngineTest, AGlyphThatCannotBeRenderedEndsTheProgram) {
  // The fast style forks without running the test again from the start, so the child inherits the
  // started engine, the font and the injected fault.
  GTEST_FLAG_SET(death_test_style, "fast");
  Start(320, 240, 16, 1);
  SetDrawTarget(kBackScreen);
  int font = CreateFontToHandle(nullptr, 12, 4, 2, 1, -1, -1);
  ASSERT_NE(font, -1);
  // Injected after the creation, which has to succeed; the new font has not cached this character,
  // so drawing must render it.
  platform::fault::inject("gdi.glyphOutline", platform::fault::Mode::Always);
  EXPECT_EXIT(DrawStringWithFont(0, 0, "左", 0xFFFF, font, 0, 0), ::testing::ExitedWithCode(255), "");
  // The exit happens in the child process, so the fault is still set in this one.
  platform::fault::clearAll();
}

TEST_F(FontEngineTest, AntialiasingIsDroppedOnAnEightBitScreen) {
  Start(320, 240, 8, 1, 320, 240, 8);
  int font = CreateFontToHandle(nullptr, 12, 4, 3, 1, -1, -1);
  ASSERT_NE(font, -1);
  // Type 3 is anti-aliased and edged; losing the anti-aliasing leaves 1, edged. The glyph writer
  // draws nothing from coverage cells at 8 bits, so the text would otherwise not appear.
  EXPECT_EQ(GetFontRecord(font)->fontType, 1);
}

TEST_F(FontEngineTest, StringsAreDrawnOnTheBackScreen) {
  Start(320, 240, 16, 1);
  SetDrawTarget(kBackScreen);
  const int white = MakeScreenColor(255, 255, 255);
  struct Case {
    const char* what;
    int fontType;
    int blend;
  } cases[] = {{"plain", 0, BlendNone},
               {"edged", 1, BlendNone},
               {"blended", 0, BlendAlpha},
               {"anti-aliased", 2, BlendNone},
               {"anti-aliased and edged", 3, BlendAdd}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearDrawTarget();
    int font = CreateFontToHandle(nullptr, 16, 4, c.fontType, 1, -1, -1);
    ASSERT_NE(font, -1);
    SetBlendMode(c.blend, 128);
    EXPECT_EQ(DrawStringWithFont(40, 30, "左クリック", white, font, MakeScreenColor(0, 0, 255), 0), 0);
    // Restored so that the blend of this case does not carry over into later drawing.
    SetBlendMode(BlendNone, 0);
    int width = Measure("左クリック", font);
    int inside = 0, outside = 0;
    // The 18 rows are the size of 16 plus one edge row above and one below.
    CountLit(Rect{40, 30, 40 + width, 30 + 18}, &inside, &outside);
    EXPECT_GT(inside, 60);
    EXPECT_EQ(outside, 0);
    DeleteFontHandle(font);
  }

  // The draw area cuts text; the default font through the front end.
  ClearDrawTarget();
  // The text starts at 60 and would run 240 pixels to column 300, so the right limit of 100 leaves
  // 40 columns of it.
  SetDrawClipRect(0, 0, 100, 240);
  DrawStringDefault(60, 100, "左クリックでメニューに戻ります", white, 0);
  DrawLabeledNumber(10, 150, "点数", 1234, 10, white, 0);
  int inside = 0, outside = 0;
  CountLit(Rect{60, 100, 100, 116}, &inside, &outside);
  EXPECT_GT(inside, 100);
  EXPECT_GT(outside, 50);  // the labelled number
  // This rectangle takes in both the text and the number, whose rows end at 150 + 16 = 166, so
  // nothing may be lit outside it.
  CountLit(Rect{0, 100, 100, 166}, &inside, &outside);
  EXPECT_EQ(outside, 0);
}

TEST_F(FontEngineTest, TheScreenLogConsoleOpensDrawsAndCloses) {
  // Opened before the renderer it stays closed.
  EXPECT_EQ(OpenScreenLogConsole(), -1);
  EXPECT_EQ(MainWindow().screenLog.started, 0);

  Start(320, 240, 16, 1);
  ScreenLogConsole& c = MainWindow().screenLog;
  // Start opens the console itself; the test makes no second call to open it.
  ASSERT_EQ(c.started, 1);
  EXPECT_EQ(IsValidFontHandle(c.fontHandle), 1);
  EXPECT_EQ(GetFontRecord(c.fontHandle)->fontType, 1);
  EXPECT_EQ(c.counterC, 4);

  // Visible, it draws its lines over the frame at presentation.
  std::snprintf(c.lines[2], sizeof c.lines[2], "%s", "ログ");
  c.visible = 1;
  SetDrawTarget(kBackScreen);
  ClearDrawTarget();
  PresentScreen();
  int inside = 0, outside = 0;
  CountLit(Rect{0, 32, 40, 50}, &inside, &outside);
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);

  // A device loss re-creates the fonts: the next draw makes the console's font again.
  RecreateAllFontHandles();
  EXPECT_EQ(c.fontLost, 1);
  DrawScreenLogConsole();
  EXPECT_EQ(c.fontLost, 0);
  EXPECT_EQ(IsValidFontHandle(c.fontHandle), 1);

  // Kept because closing resets the field to -1, and the check below needs the old handle to show
  // that the font itself was deleted.
  const int font = c.fontHandle;
  EXPECT_EQ(CloseScreenLogConsole(), 0);
  EXPECT_EQ(c.started, 0);
  EXPECT_EQ(c.fontHandle, -1);
  EXPECT_EQ(IsValidFontHandle(font), 0);
}

}  // namespace
