// The surface table: placement of new surfaces with the fall-back from video
// to system memory, alpha and depth buffers, colour keys, nested locks,
// reference counts, loss and restore, fills and the full table.
#include <gtest/gtest.h>

#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/surface_table.h"
#include "platform/display.h"
#include "platform/testing/fault_testing.h"
#include "recording_back_end.h"

namespace {

using platform::fault::Mode;
namespace caps = platform::surfacecaps;

// Exercises the surface handle functions through the records they keep. Settings built by Plain,
// by Texture or in place go to AddSurfaceData, and the handle it returns leads through
// GetSurfaceRecord to the SurfaceRecord whose fields and surface are checked. Failures come from
// faults injected by name: Mode::Always lasts until clearAll, while Mode::Once spoils a single
// call. The table and the video memory already hold entries when a test begins, so counts and
// usage are compared with values read at its start.
class SurfaceTableTest : public GraphicsTest {
 protected:
  // The initialisers here and in Texture are positional: texture flag, alpha channel, draw-valid,
  // system memory, alpha test, colour depth. Reordering the struct's byte-sized fields would still
  // compile and quietly change what is asked for.
  static GraphCreateSettings Plain(int alpha = 0, int systemMemory = 0) {
    return GraphCreateSettings{0, static_cast<uint8_t>(alpha), 0, static_cast<uint8_t>(systemMemory), 0, 16};
  }
  static GraphCreateSettings Texture(int alpha, int drawValid, int alphaTest) {
    return GraphCreateSettings{1, static_cast<uint8_t>(alpha),     static_cast<uint8_t>(drawValid),
                               0, static_cast<uint8_t>(alphaTest), 32};
  }
  bool HasLogLine(const std::string& text) { return LogText().find(text) != std::string::npos; }
};

TEST_F(SurfaceTableTest, PlainSurfacesGoToVideoMemoryUnlessTheyCannot) {
  size_t screenUse = GetDirectDrawObject()->videoMemory().used();  // the primary and back buffer
  struct Case {
    const char* what;
    int width;
    int systemSetting;
    const char* fault;
    bool video;
  } cases[] = {
      {"fits in video memory", 64, 0, nullptr, true},
      {"system memory asked", 64, 1, nullptr, false},
      {"wider than the screen", 641, 0, nullptr, false},
      {"video memory used up", 64, 0, "surface.create.video", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fault != nullptr) platform::fault::inject(c.fault, Mode::Always);
    GraphCreateSettings s = Plain(0, c.systemSetting);
    int h = AddSurfaceData(1, c.width, 8, 0, &s);
    // The fault is meant for this one creation; under Mode::Always it would also hit later ones.
    platform::fault::clearAll();
    SurfaceRecord* r = GetSurfaceRecord(h);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->surface->inVideoMemory(), c.video);
    // The record tells where the surface ended up, not what was asked: the 641-wide row and the
    // faulted row pass 0 and read back 1.
    EXPECT_EQ(r->settings.systemMemory, c.video ? 0 : 1);
    // Plain passes 0, so the table sets this flag itself, for system memory surfaces too.
    EXPECT_EQ(r->settings.drawValid, 1);
    // AddSurfaceData's first argument is the starting reference count.
    EXPECT_EQ(r->refCount, 1);
    EXPECT_EQ(DeleteSurfaceHandle(h), 0);
  }
  EXPECT_EQ(GetDirectDrawObject()->videoMemory().used(), screenUse);
}

TEST_F(SurfaceTableTest, FailedCreationIsLoggedAndLeavesNoRecord) {
  EnableLog();
  const SurfaceHandleTable& t = GraphicsManager().surfaces;
  const int before = t.count;  // the default font's work screen
  GraphCreateSettings plain = Plain(1);
  int kept = AddSurfaceData(1, 4, 4, 0, &plain);
  platform::fault::inject("surface.create", Mode::Always);
  EXPECT_EQ(AddSurfaceData(1, 4, 4, 0, &plain), -1);
  EXPECT_TRUE(HasLogLine("標準サーフェスの作成に失敗しました"));
  GraphCreateSettings texture = Texture(1, 0, 1);
  EXPECT_EQ(AddSurfaceData(1, 4, 4, 0, &texture), -1);
  EXPECT_TRUE(HasLogLine("テクスチャサーフェスの作成に失敗しました"));
  // Texture(1, 0, 1) asked for the alpha test, yet the line logs 0: the flags are tidied before
  // creation is tried. The text is matched character for character, spacing included.
  EXPECT_TRUE(HasLogLine("DrawValid:0  AlphaChFlag1  AlphaTestFlag:0  ColorBitDepth:32"));
  platform::fault::clearAll();
  // Only the surface made before the fault is counted. With before at 1, it takes slot 1, count
  // and highWater become 2, and slot 2 stays null after both failures.
  EXPECT_EQ(t.count, before + 1);
  EXPECT_EQ(t.highWater, before + 1);
  EXPECT_EQ(t.slots[before + 1], nullptr);
  DeleteSurfaceHandle(kept);
}

TEST_F(SurfaceTableTest, AlphaBuffersOnlyForPlainSurfacesAndTextureFlagsAreTidied) {
  GraphCreateSettings plain = Plain(1);
  SurfaceRecord* p = GetSurfaceRecord(AddSurfaceData(1, 5, 3, 0, &plain));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->alphaBuffer, nullptr);
  // One byte a pixel with no row padding, so 5 x 3 takes 15 bytes, all zero at the start.
  EXPECT_EQ(p->alphaPitch, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p->alphaBuffer), 15), std::string(15, '\0'));

  GraphCreateSettings tex = Texture(1, 0, 1);
  SurfaceRecord* t = GetSurfaceRecord(AddSurfaceData(1, 8, 8, 0, &tex));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->alphaBuffer, nullptr);
  // Having an alpha channel switches the alpha test off; a draw target, below, loses both flags.
  EXPECT_EQ(t->settings.alphaTestFlag, 0);
  EXPECT_TRUE(t->surface->caps() & caps::Texture);

  GraphCreateSettings target = Texture(1, 1, 1);
  SurfaceRecord* rt = GetSurfaceRecord(AddSurfaceData(1, 8, 8, 0, &target));
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->settings.alphaChFlag, 0);
  EXPECT_EQ(rt->settings.alphaTestFlag, 0);
  EXPECT_TRUE(rt->surface->caps() & caps::RenderTarget);
}

TEST_F(SurfaceTableTest, DepthBufferOnlyOnVideoMemoryDrawTargets) {
  size_t screenUse = GetDirectDrawObject()->videoMemory().used();  // the primary and back buffer
  GraphCreateSettings system = Plain(0, 1);
  int s = AddSurfaceData(1, 8, 8, 0, &system);
  EXPECT_EQ(SetSurfaceZBuffer(s, 1), -1);
  EXPECT_EQ(SetSurfaceZBuffer(s, 0), 0);  // already so

  GraphCreateSettings video = Plain();
  int v = AddSurfaceData(1, 8, 8, 0, &video);
  ASSERT_EQ(SetSurfaceZBuffer(v, 1), 0);
  SurfaceRecord* r = GetSurfaceRecord(v);
  ASSERT_NE(r->zSurface, nullptr);
  EXPECT_EQ(r->surface->depth(), r->zSurface);
  platform::Surface* z = r->zSurface;
  // Asking again succeeds and keeps the buffer already attached rather than making a second one.
  EXPECT_EQ(SetSurfaceZBuffer(v, 1), 0);
  EXPECT_EQ(r->zSurface, z);
  EXPECT_EQ(SetSurfaceZBuffer(v, 0), 0);
  EXPECT_EQ(r->zSurface, nullptr);
  EXPECT_EQ(r->surface->depth(), nullptr);
  // Attached once more so that the delete has to free the depth buffer along with the surface. The
  // surface behind s is still alive at the final check, but lies in system memory and does not
  // count.
  SetSurfaceZBuffer(v, 1);
  EXPECT_EQ(DeleteSurfaceHandle(v), 0);
  EXPECT_EQ(GetDirectDrawObject()->videoMemory().used(), screenUse);
}

TEST_F(SurfaceTableTest, NestedLocksAnswerApartAndUnlockOnlyAtTheEnd) {
  GraphCreateSettings s = Plain();
  int h = AddSurfaceData(1, 8, 8, 0, &s);
  int pitch1 = 0;
  int pitch2 = 0;
  void* bits1 = nullptr;
  void* bits2 = nullptr;
  EXPECT_EQ(LockSurface(h, &pitch1, &bits1), 0);
  // 1 means the surface was already locked, not an error; the same bits and pitch come back. Each
  // successful lock needs its own unlock: two here, so the third unlock gets -1.
  EXPECT_EQ(LockSurface(h, &pitch2, &bits2), 1);
  EXPECT_EQ(bits1, bits2);
  EXPECT_EQ(pitch1, pitch2);
  SurfaceRecord* r = GetSurfaceRecord(h);
  EXPECT_EQ(UnlockSurface(h), 0);
  EXPECT_TRUE(r->surface->locked());
  EXPECT_EQ(UnlockSurface(h), 0);
  EXPECT_FALSE(r->surface->locked());
  EXPECT_EQ(UnlockSurface(h), -1);
  EXPECT_EQ(LockSurface(h + 1, &pitch1, &bits1), -1);  // another check value
  ReleaseSurfaceObject(h);
  EXPECT_EQ(LockSurface(h, &pitch1, &bits1), -1);  // no surface behind the record
  EXPECT_EQ(FillSurface(h, 1, 2, 3, 4), -1);
}

TEST_F(SurfaceTableTest, ASurfaceThatCannotBeLockedEndsTheProgram) {
  GraphCreateSettings s = Plain();
  int h = AddSurfaceData(1, 8, 8, 0, &s);
  int pitch = 0;
  void* bits = nullptr;
  platform::fault::inject("surface.lock", Mode::Always);
  // The exit happens in a child process, so the test program itself carries on. Unlike a bad
  // handle, which gets -1, a surface that fails to lock never returns to the caller.
  EXPECT_EXIT(LockSurface(h, &pitch, &bits), testing::ExitedWithCode(255), "");
}

TEST_F(SurfaceTableTest, ReferenceCountsStopAtZero) {
  GraphCreateSettings s = Plain();
  int h = AddSurfaceData(0, 8, 8, 0, &s);
  // The count starts at 0 here. Releasing leaves it at 0 rather than -1, which is why the next add
  // answers 1.
  EXPECT_EQ(ReleaseSurfaceRef(h), 0);
  EXPECT_EQ(AddSurfaceRef(h), 1);
  EXPECT_EQ(AddSurfaceRef(h), 2);
  EXPECT_EQ(ReleaseSurfaceRef(h), 1);
  EXPECT_EQ(AddSurfaceRef(-1), -1);
  EXPECT_EQ(ReleaseSurfaceRef(MakeEngineHandle(kHandleGraph, 0, 0)), -1);
}

TEST_F(SurfaceTableTest, ALostSurfaceIsRestoredEmptyAndReportedOnce) {
  GraphCreateSettings s = Plain();
  int h = AddSurfaceData(1, 8, 8, 0, &s);
  ASSERT_EQ(FillSurface(h, 255, 255, 255, 255), 0);
  EXPECT_EQ(RestoreSurfaceObject(h), 0);
  GetDirectDrawObject()->videoMemory().loseAll();
  // The -1 reports that the contents are gone, although the surface has been restored by then; the
  // second call finds nothing lost and answers 0.
  EXPECT_EQ(RestoreSurfaceObject(h), -1);
  EXPECT_EQ(RestoreSurfaceObject(h), 0);
  EXPECT_EQ(*GetSurfaceRecord(h)->surface->rowPointer(0), 0);
  platform::fault::inject("surface.lost", Mode::Once);
  EXPECT_EQ(RestoreSurfaceObject(h), -1);
}

TEST_F(SurfaceTableTest, ColourKeysFollowTheSurfaceKind) {
  struct Case {
    const char* what;
    GraphCreateSettings settings;
    uint32_t key;
  } cases[] = {
      {"plain on a 5:6:5 screen", Plain(), 0xF800},
      {"plain 8-bit graph", GraphCreateSettings{0, 0, 0, 0, 0, 8}, 0},
      {"texture", Texture(1, 0, 0), 0xFFFF0000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The key is given as 0xRRGGBB and converted to the surface's own format: full red is 31 << 11
    // = 0xF800 in 5:6:5, and 0xFFFF0000, with opaque alpha, in a 32-bit texture.
    int h = AddSurfaceData(1, 4, 4, 0xFF0000, &c.settings);
    SurfaceRecord* r = GetSurfaceRecord(h);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->surface->hasColorKey());
    EXPECT_EQ(r->surface->colorKey(), c.key);
  }
  GraphCreateSettings s = Plain();
  int h = AddSurfaceData(1, 4, 4, 0, &s);
  EnableLog();
  platform::fault::inject("surface.colorKey", Mode::Once);
  EXPECT_EQ(SetSurfaceColorKey(h), -1);
  EXPECT_TRUE(HasLogLine("標準サーフェスのカラーキーの設定に失敗しました"));
}

TEST_F(SurfaceTableTest, FillWritesTheColourAndTheAlphaBufferAndReportsFailure) {
  GraphCreateSettings s = Plain(1);
  int h = AddSurfaceData(1, 3, 2, 0, &s);
  ASSERT_EQ(FillSurface(h, 255, 0, 0, 77), 0);
  SurfaceRecord* r = GetSurfaceRecord(h);
  const uint8_t* row = r->surface->rowPointer(1);
  // Bytes 4 and 5 are pixel 2 of the row, low byte first. The same pixel (2, 1) in the alpha
  // buffer is 1 * 3 + 2 = 5.
  EXPECT_EQ(row[4] | (row[5] << 8), 0xF800);
  EXPECT_EQ(r->alphaBuffer[5], 77);
  platform::fault::inject("surface.fill", Mode::Once);
  EXPECT_EQ(FillSurface(h, 0, 0, 0, 0), -1);
  // A failed fill leaves the alpha buffer as it was: still 77, not the 0 just asked for.
  EXPECT_EQ(r->alphaBuffer[5], 77);
}

TEST_F(SurfaceTableTest, AFullTableRefusesWithALogLine) {
  EnableLog();
  // System memory, so that the table fills up before video memory can matter.
  GraphCreateSettings s = Plain(0, 1);
  SurfaceHandleTable& t = GraphicsManager().surfaces;
  for (int i = t.count; i < kSurfaceMax; ++i) ASSERT_GE(AddSurfaceData(1, 1, 1, 0, &s), 0);
  EXPECT_EQ(AddSurfaceData(1, 1, 1, 0, &s), -1);
  EXPECT_TRUE(HasLogLine("サーフェスのデータ数が許容量を越えました。"));
  DeleteSurfaceHandle(t.HandleAt(9));
  // With every other slot taken, the new surface must reuse the freed one.
  EXPECT_EQ(EngineHandleSlot(AddSurfaceData(1, 1, 1, 0, &s)), 9);
  DeleteAllSurfaceHandles();
  // Zero rather than the starting count: the surfaces that were there before the test are deleted
  // too.
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(t.highWater, 0);
}

}  // namespace
