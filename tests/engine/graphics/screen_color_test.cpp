// Screen colour values on 16-, 32- and 8-bit screens, formats built from
// masks, and the 8-bit screen's palette with its nearest-colour search.
#include "engine/graphics/screen.h"
#include "engine/graphics/screen_color.h"

#include <gtest/gtest.h>

#include "engine/graphics/ddraw/screen_palette.h"
#include "engine/system/engine_startup.h"
#include "engine/system/window_mode.h"
#include "platform/palette.h"
#include "support/engine_fixture.h"

#include <vector>

namespace {

// Colours are converted both ways and compared with values worked out by hand, on a real engine
// started at the depth under test. Each test calls Start itself, because the depth differs between
// tests and must be set before EngineStartup. The packed depths go through channel masks, while
// the 8-bit screen answers palette indices and needs CreateScreenPalette first. The last test
// needs no engine, as it only builds and compares formats.
class ScreenColorTest : public testsupport::EngineTest {
 protected:
  void Start(int bits) {
    // A window takes the desktop's depth.
    host().setDesktop(platform::DesktopInfo{1024, 768, bits, 60});
    SetScreenMode(640, 480, bits, -1);
    ChangeWindowMode(1);
    ASSERT_EQ(EngineStartup(), 0);
    // Reached only when startup succeeded, since a failed ASSERT returns from Start; TearDown then
    // skips the shutdown.
    started_ = true;
  }
  void TearDown() override {
    // Runs after every test, including those that made no palette and the one that has already
    // released it.
    ReleaseScreenPalette();
    if (started_) EngineShutdown();
    EngineTest::TearDown();
  }

 private:
  bool started_ = false;
};

TEST_F(ScreenColorTest, SixteenBitScreenPacksAndSplitsChannels) {
  Start(16);
  EXPECT_EQ(MakeScreenColor(255, 255, 255), 0xFFFF);
  EXPECT_EQ(MakeScreenColor(255, 0, 0), 0xF800);
  int r = -1, g = -1, b = -1;
  EXPECT_EQ(SplitScreenColor(0xF800, &r, &g, &b), 0);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 0, 0}));
  // Green's six bits hold 32 of 63, and 32 x 255 / 63 = 129.5 is cut to 129. Repeating the high
  // bits would give 130 instead.
  SplitScreenColor(0x0400, &r, &g, &b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 129, 0}));

  PixelFormat f555;
  BuildPixelFormatFromMasks(&f555, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
  EXPECT_EQ(MakeFormatColor(&f555, 255, 0, 0, 0), 0x7C00u);
  // The result follows the format passed in, not the 5:6:5 screen: full blue gives 0x001F and full
  // alpha sets 0x8000.
  EXPECT_EQ(MakeFormatColor(&f555, 0, 0, 255, 255), 0x801Fu);
}

TEST_F(ScreenColorTest, ThirtyTwoBitScreenKeepsEachByteInItsPlace) {
  Start(32);
  EXPECT_EQ(MakeScreenColor(1, 2, 3), 0x010203);
  int r = 0, g = 0, b = 0;
  SplitScreenColor(0x00FF8001, &r, &g, &b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 128, 1}));
}

// Where the screen says a colour round-trips, taking it as it stands equals
// splitting it and making it again, for any value of the int.
void ExpectRoundTripMask(uint32_t expectedMask) {
  uint32_t mask = 0;
  ASSERT_TRUE(ScreenColorRoundTrips(&mask));
  EXPECT_EQ(mask, expectedMask);
  uint32_t x = 0x9E3779B9u;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1664525u + 1013904223u;
    // The first three rounds try zero, all bits set and the mask itself; the rest use a fixed
    // pseudo-random sequence, the same on each run. All bits set on a 16-bit screen must come back
    // as 0xFFFF.
    const uint32_t color = i == 0 ? 0u : i == 1 ? 0xFFFFFFFFu : i == 2 ? mask : x;
    int r = 0, g = 0, b = 0;
    SplitScreenColor(static_cast<int>(color), &r, &g, &b);
    ASSERT_EQ(static_cast<uint32_t>(MakeScreenColor(r, g, b)), color & mask) << "colour " << std::hex << color;
  }
}

TEST_F(ScreenColorTest, SixteenBitColourRoundTripsThroughItsChannelMask) {
  Start(16);
  ExpectRoundTripMask(0xFFFF);
}

TEST_F(ScreenColorTest, ThirtyTwoBitColourRoundTripsThroughItsChannelMask) {
  Start(32);
  // Three channels of 8 bits; the top byte is dropped on the way through.
  ExpectRoundTripMask(0xFFFFFF);
}

TEST_F(ScreenColorTest, EightBitScreenHasNoRoundTrip) {
  Start(8);
  uint32_t mask = 0;
  EXPECT_FALSE(ScreenColorRoundTrips(&mask));
}

TEST_F(ScreenColorTest, EightBitScreenSearchesTheNearestPaletteEntry) {
  Start(8);
  ASSERT_EQ(CreateScreenPalette(), 0);
  ASSERT_NE(GetScreenPaletteObject(), nullptr);
  EXPECT_EQ(MakeScreenColor(0, 0, 0), 0);
  EXPECT_EQ(MakeScreenColor(255, 255, 255), 255);
  EXPECT_EQ(MakeScreenColor(0, 0, 140), 16);
  PixelFormat any;
  SetPixelFormat24(&any);
  // The answer is a palette index even though a 24-bit format is passed.
  EXPECT_EQ(MakeFormatColor(&any, 250, 1, 0, 0), 82u);  // the format is not used
  int r = 0, g = 0, b = 0;
  EXPECT_EQ(SplitScreenColor(188, &r, &g, &b), 0);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{64, 182, 255}));
  // Indices run from 0 to 255, so the values just outside either end are refused.
  EXPECT_EQ(SplitScreenColor(256, &r, &g, &b), -1);
  EXPECT_EQ(SplitScreenColor(-1, &r, &g, &b), -1);

  // The lowest index wins a tie.
  platform::PaletteEntry* entries = GetScreenPaletteEntries();
  // Written straight into the engine's entries; the search below already sees them, before
  // ApplyScreenPalette is called.
  entries[200] = entries[201] = platform::PaletteEntry{1, 2, 250, 0};
  EXPECT_EQ(MakeScreenColor(1, 2, 250), 200);

  // Applying hands the entries to the palette object and reads them back.
  ApplyScreenPalette();
  platform::PaletteEntry kept{};
  // Reads entry 201, the one the search passed over, from the palette object itself.
  GetScreenPaletteObject()->getEntries(201, 1, &kept);
  EXPECT_EQ(kept, (platform::PaletteEntry{1, 2, 250, 0}));
  ReleaseScreenPalette();
  EXPECT_EQ(GetScreenPaletteObject(), nullptr);
}

TEST(PixelFormat, MasksGiveWidthsAndShiftsAndFormatsCompareByMasks) {
  PixelFormat f;
  BuildPixelFormatFromMasks(&f, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  EXPECT_EQ((std::vector<int>{f.redWidth, f.greenWidth, f.blueWidth, f.alphaWidth}), (std::vector<int>{8, 8, 8, 8}));
  // A shift is the position of the mask's lowest set bit: 0xFF0000 starts at bit 16.
  EXPECT_EQ((std::vector<int>{f.redShift, f.greenShift, f.blueShift, f.alphaShift}), (std::vector<int>{16, 8, 0, 24}));
  EXPECT_EQ(f.bytesPerPixel, 4);
  PixelFormat g;
  BuildPixelFormatFromMasks(&g, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  EXPECT_EQ(g.alphaWidth, 0);
  EXPECT_EQ(IsSamePixelFormat(&f, &g), 0);
  // Only the mask changes here and alphaWidth is still 0, so the match that follows shows that
  // widths and shifts take no part in the comparison.
  g.alphaMask = 0xFF000000;
  EXPECT_EQ(IsSamePixelFormat(&f, &g), 1);
  PixelFormat grey;
  SetPixelFormat8(&grey);
  // Red and alpha share the same eight bits in this format.
  EXPECT_EQ((std::vector<uint32_t>{grey.redMask, grey.alphaMask}), (std::vector<uint32_t>{0xFF, 0xFF}));
  EXPECT_EQ(DefaultPaletteTable[0][0] + DefaultPaletteTable[0][1] + DefaultPaletteTable[0][2], 0);
  EXPECT_EQ(DefaultPaletteTable[160][1], 128);
}

}  // namespace
