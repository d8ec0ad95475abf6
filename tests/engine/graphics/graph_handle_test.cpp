// The handle scheme and the graph table: validation order, slot choice,
// check values, settings of new graphs, deletion and the full-table exit.
#include <gtest/gtest.h>

#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "recording_back_end.h"

namespace {

using GraphHandleTest = GraphicsTest;

int Slot(int handle) { return EngineHandleSlot(handle); }

TEST_F(GraphHandleTest, FirstGraphsTakeSlotsInOrderWithRisingCheckValues) {
  int a = CreateGraphHandle(32, 16, 1, 0);
  int b = CreateGraphHandle(8, 8, 1, 0);
  EXPECT_EQ(a, 0x08000000);
  // The graph kind is 0x08000000, the slot counts from bit 16 and the check value sits in the low
  // bits. Slot 1 with check value 1 therefore gives 0x08010001.
  EXPECT_EQ(b, 0x08010001);
  int w = 0;
  int h = 0;
  EXPECT_EQ(QueryGraphSize(a, &w, &h), 0);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 16);
  EXPECT_EQ(GraphHandleFromRecord(GetGraphRecord(b)), b);
}

TEST_F(GraphHandleTest, ValidationRefusesEveryMalformedHandle) {
  int g = CreateGraphHandle(4, 4, 0, 0);
  int other = CreateGraphHandle(4, 4, 0, 0);
  ASSERT_EQ(DeleteGraphHandle(other, 0), 0);
  int reused = CreateGraphHandle(4, 4, 0, 0);  // same slot as `other`, later check value
  ASSERT_EQ(Slot(reused), Slot(other));
  // Each row fails for a different reason. The first two differ from the valid handle g, which is
  // 0x08000000, only in bit 31 or in the kind, and slot 7 is free because only slots 0 and 1 have
  // been used.
  struct Case {
    const char* what;
    int handle;
  } cases[] = {
      {"bit 31 set", static_cast<int>(0x88000000u)},
      {"a sound handle", MakeEngineHandle(kHandleSound, 0, 0)},
      {"slot past the table", MakeEngineHandle(kHandleGraph, 0, kGraphMax)},
      {"a free slot", MakeEngineHandle(kHandleGraph, 0, 7)},
      {"an old handle of a reused slot", other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GetGraphRecord(c.handle), nullptr);
    EXPECT_EQ(DeleteGraphHandle(c.handle, 0), -1);
    EXPECT_EQ(QueryGraphSize(c.handle, nullptr, nullptr), -1);
    EXPECT_EQ(SetGraphDeleteNotify(c.handle, nullptr), -1);
  }
  // The refused deletions must not have touched live graphs, above all not the one that now sits
  // in the old handle's slot.
  EXPECT_NE(GetGraphRecord(g), nullptr);
  EXPECT_NE(GetGraphRecord(reused), nullptr);
}

TEST_F(GraphHandleTest, SlotChoiceFollowsTheHighWaterIndex) {
  int g0 = CreateGraphHandle(1, 1, 0, 0);
  CreateGraphHandle(1, 1, 0, 0);
  int g2 = CreateGraphHandle(1, 1, 0, 0);
  DeleteGraphHandle(g2, 0);
  // The mark is one past the highest slot in use. Deleting slot 2 lowers it from 3 to 2, and the
  // next graph takes slot 2 again.
  EXPECT_EQ(GraphicsManager().graphs.highWater, 2);
  EXPECT_EQ(Slot(CreateGraphHandle(1, 1, 0, 0)), 2);
  DeleteGraphHandle(g0, 0);
  EXPECT_EQ(GraphicsManager().graphs.highWater, 3);
  // Slot 0 is free, but the mark did not move when it was deleted. New graphs are put at the mark
  // while there is room above it.
  EXPECT_EQ(Slot(CreateGraphHandle(1, 1, 0, 0)), 3);
}

TEST_F(GraphHandleTest, DeletingTheHighestLowersTheHighWaterPastFreeSlots) {
  int g[4];
  for (int& h : g) h = CreateGraphHandle(1, 1, 0, 0);
  DeleteGraphHandle(g[1], 0);
  DeleteGraphHandle(g[2], 0);
  DeleteGraphHandle(g[3], 0);
  // The first two deletions leave the mark at 4, since slot 3 is still in use. Deleting slot 3
  // takes it down past the free slots 2 and 1 to just above slot 0.
  EXPECT_EQ(GraphicsManager().graphs.highWater, 1);
  DeleteGraphHandle(g[0], 0);
  EXPECT_EQ(GraphicsManager().graphs.highWater, 0);
  EXPECT_EQ(GraphicsManager().graphs.count, 0);
}

TEST_F(GraphHandleTest, AFullHighWaterTakesTheLowestFreeSlot) {
  GraphHandleTable& t = GraphicsManager().graphs;
  // Fills every slot, so the mark stands at the end of the table and there is no room above it.
  for (int i = 0; i < kGraphMax; ++i) ASSERT_GE(AddGraphData(1, 1, 0, nullptr, 0), 0);
  EXPECT_EQ(t.highWater, kGraphMax);
  DeleteGraphHandle(t.HandleAt(17), 0);
  DeleteGraphHandle(t.HandleAt(5), 0);
  // With the mark at the end the table is searched from the bottom. Slot 5 comes first although 17
  // was freed earlier.
  EXPECT_EQ(Slot(AddGraphData(1, 1, 0, nullptr, 0)), 5);
  EXPECT_EQ(Slot(AddGraphData(1, 1, 0, nullptr, 0)), 17);
}

TEST_F(GraphHandleTest, CheckCounterWrapsAfter2047) {
  for (int i = 0; i < kHandleCheckLimit; ++i) {
    int h = AddGraphData(1, 1, 0, nullptr, 0);
    // Each new graph takes the next check value even though the same slot is used every time. That
    // is what tells an old handle from a new one in a reused slot.
    ASSERT_EQ(EngineHandleCheck(h), i);
    DeleteGraphHandle(h, 0);
  }
  EXPECT_EQ(GraphicsManager().graphs.checkCounter, 0);
  // After a full round the counter starts again at 0, so this handle equals the first one ever
  // given out.
  EXPECT_EQ(AddGraphData(1, 1, 0, nullptr, 0), 0x08000000);
}

TEST_F(GraphHandleTest, AFullTableEndsTheProgram) {
  // The block runs in a child process, so the exit ends that process and not the test program. The
  // graph after the last free slot ends it instead of returning an error.
  EXPECT_EXIT(
      {
        for (int i = 0; i < kGraphMax; ++i) AddGraphData(1, 1, 0, nullptr, 0);
        AddGraphData(1, 1, 0, nullptr, 0);
      },
      testing::ExitedWithCode(255), "");
}

TEST_F(GraphHandleTest, StorageThatCannotBeMadeEndsTheProgram) {
  // Slot 1 makes a graph's storage. The graph below does not ask for 3D, so it is the DirectDraw
  // half that has to refuse.
  backEnd.results[kDrawOpHalfDirectDraw][1] = -1;
  EXPECT_EXIT(CreateGraphHandle(4, 4, 0, 0), testing::ExitedWithCode(255), "");
}

TEST_F(GraphHandleTest, NewGraphsTakeTheSettingsAndChooseTheirHalf) {
  // A graph goes to half 1 only when 3D is both asked for and switched on. For the depth, a set
  // value such as 24 wins over the 32 that alpha gives, a setting of 0 means none is set, and the
  // rest get 16.
  struct Case {
    const char* what;
    int use3D;
    int use3DSetting;
    int alphaFlag;
    int depthSetting;
    int backEnd;
    int depth;
  } cases[] = {
      {"3D asked and allowed", 1, 1, 0, 0, 1, 16}, {"3D not asked", 0, 1, 0, 0, 0, 16},
      {"3D switched off", 1, 0, 0, 0, 0, 16},      {"alpha gives 32 bits", 0, 1, 1, 0, 0, 32},
      {"a set depth wins", 0, 1, 1, 24, 0, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GetDrawScreenState()->use3D = c.use3DSetting;
    SetCreateColorBitDepth(c.depthSetting);
    GraphRecord* r = nullptr;
    int h = AddGraphData(10, 20, c.use3D, &r, c.alphaFlag);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(GetGraphRecord(h), r);
    EXPECT_EQ(r->settings.backEnd, c.backEnd);
    EXPECT_EQ(r->settings.colorBitDepth, c.depth);
    EXPECT_EQ(r->settings.alphaChFlag, c.alphaFlag);
    EXPECT_EQ(r->movieHandle, -1);
  }
}

TEST_F(GraphHandleTest, CreationAndDeletionReachTheGraphsHalf) {
  int d3 = CreateGraphHandle(4, 4, 1, 0);
  int dd = CreateGraphHandle(4, 4, 0, 0);
  DeleteGraphHandle(d3, 1);
  DeleteGraphHandle(dd, 0);
  // Slot 1 makes and slot 4 deletes. Each call goes only to the half that was chosen when the
  // graph was created.
  EXPECT_EQ(backEnd.Trace(), (std::vector<std::string>{"d3d1", "dd1", "d3d4", "dd4"}));
}

TEST_F(GraphHandleTest, StoppedGraphicsRefuseCreationAndIgnoreDeletion) {
  int g = CreateGraphHandle(4, 4, 0, 0);
  SetGraphicsStopped(1);
  EXPECT_EQ(AddGraphData(4, 4, 0, nullptr, 0), -1);
  EXPECT_EQ(CreateGraphHandle(4, 4, 0, 0), -1);
  // Creation reports -1 while graphics are stopped, but deletion reports 0 and leaves the graph in
  // place. The handle stays valid and still has to be deleted later.
  EXPECT_EQ(DeleteGraphHandle(g, 0), 0);
  SetGraphicsStopped(0);
  EXPECT_NE(GetGraphRecord(g), nullptr);
  EXPECT_EQ(GraphicsManager().graphs.count, 1);
}

TEST_F(GraphHandleTest, DeleteNotifyIsClearedOnRegistrationAndSetOnDeletion) {
  int g = CreateGraphHandle(4, 4, 0, 0);
  // The graph keeps the address of this variable and writes to it on deletion, so the variable
  // must live at least as long as the graph. The 7 shows that registration itself sets it to 0.
  int notify = 7;
  EXPECT_EQ(SetGraphDeleteNotify(g, &notify), 0);
  EXPECT_EQ(notify, 0);
  DeleteAllGraphHandles(0);
  EXPECT_EQ(notify, 1);
  EXPECT_EQ(GraphicsManager().graphs.count, 0);
}

TEST_F(GraphHandleTest, DeletingTheDrawTargetFallsBackToTheBackScreen) {
  int g = CreateGraphHandle(64, 32, 0, 0);
  ASSERT_EQ(SetDrawTarget(g), 0);
  EXPECT_EQ(DeleteGraphHandle(g, 0), 0);
  // A deleted graph cannot stay the target, so the back screen takes over, and the area grows from
  // the graph's 64 by 32 to the whole screen.
  EXPECT_EQ(GetDrawTarget(), kBackScreen);
  EXPECT_EQ(GetDrawScreenState()->drawArea, (Rect{0, 0, 640, 480}));
}

TEST_F(GraphHandleTest, ScreenSizesSkipNullPointers) {
  int h = 0;
  // A screen constant is accepted in place of a graph handle, and a null pointer leaves out that
  // one result without failing the call.
  EXPECT_EQ(QueryGraphSize(kFrontScreen, nullptr, &h), 0);
  EXPECT_EQ(h, 480);
}

TEST_F(GraphHandleTest, SourcePathsAreKeptWholeOrRefused) {
  GraphRecord* r = nullptr;
  AddGraphData(1, 1, 0, &r, 0);
  std::string longName(200, 'n');
  std::string longDir(250, 'd');
  EXPECT_EQ(SetGraphSource(r, longName.c_str(), longDir.c_str(), 1, 3, 4), 0);
  EXPECT_EQ(std::string(r->fileName), longName);
  EXPECT_EQ(std::string(r->directory), longDir);
  // A name of kGraphPathMax characters leaves no room for the closing zero. It is refused and not
  // cut short.
  std::string tooLong(kGraphPathMax, 'x');
  EXPECT_EQ(SetGraphSource(r, tooLong.c_str(), "d", 0, 0, 0), -1);
  EXPECT_EQ(std::string(r->fileName), longName);
  // The refused call passed 0 for this field. The 1 from before is still there, so nothing is
  // written when a path does not fit.
  EXPECT_EQ(r->reverse, 1);
}

}  // namespace
