// The mask surface and mask handles: nothing exists after start-up, the
// buffer's pitch, handles checked by type, slot and check value, and the two
// steps around a masked draw.
#include "ddraw_fixture.h"
#include "engine/graphics/ddraw/mask_testing.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graphics_manager.h"

namespace {

using MaskTest = DirectDrawTest;

TEST_F(MaskTest, NothingExistsAfterStartUp) {
  Start(64, 48, 16, 1);
  EXPECT_EQ(GetMaskSurface(), nullptr);
  EXPECT_EQ(SetMaskValidFlag(1), -1);
  EXPECT_EQ(DeleteAllMaskHandles(), 0);
  EXPECT_EQ(MaskApplyDrawArea(0, 0, 10, 10, GetBackSurface()), 0);
}

TEST_F(MaskTest, HandlesAreCheckedByTypeSlotAndCheckValue) {
  Start(64, 48, 16, 1);
  int handle = PlaceMaskRecordForTest(7, 3);
  EXPECT_EQ(handle, (8 << 27) | (3 << 16) | 7);
  EXPECT_EQ(DeleteMaskHandle((8 << 27) | (4 << 16) | 7), -1);
  EXPECT_EQ(DeleteMaskHandle((1 << 27) | (3 << 16) | 7), -1);
  EXPECT_EQ(DeleteMaskHandle((8 << 27) | (3 << 16) | 512), -1);
  PlaceMaskRecordForTest(9, 0);
  EXPECT_EQ(DeleteAllMaskHandles(), 0);
  EXPECT_EQ(DeleteMaskHandle(handle), -1);  // already gone
}

TEST_F(MaskTest, TheMaskKeepsBlockedPixelsOfTheTarget) {
  Start(642, 40, 16, 1, 800, 600, 16);
  ASSERT_EQ(CreateMaskForTest(0, 0), 0);
  int pitch = 0;
  uint8_t* mask = GetMaskBuffer(&pitch);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(pitch, 644);
  SetDrawTarget(kBackScreen);
  platform::Surface* back = GetBackSurface();
  back->fill(nullptr, 0x1111);
  mask[2 * pitch + 3] = 1;  // (3, 2) is blocked
  MaskCopyDrawArea(0, 0, 8, 8, back);
  GetMaskSurface()->fill(nullptr, 0x2222);  // what a masked draw would paint
  MaskApplyDrawArea(0, 0, 8, 8, back);
  EXPECT_EQ(Pixel(back, 3, 2), 0x1111u);
  EXPECT_EQ(Pixel(back, 4, 2), 0x2222u);
  EXPECT_EQ(Pixel(back, 8, 2), 0x1111u);  // outside the rectangle
  // A rectangle outside the draw area does nothing.
  MaskApplyDrawArea(700, 0, 800, 10, back);
  EXPECT_EQ(Pixel(back, 9, 2), 0x1111u);
}

}  // namespace
