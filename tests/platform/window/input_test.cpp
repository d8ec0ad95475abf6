/*
 * Exercises the input layer without real devices: the mapping from SDL usages to scan codes,
 * keyboard and joypad reads, and the text state of the input method. For the device and text tests
 * the fixture resets the layer, installs a headless host and then brings up the input system; the
 * table tests call the mapping alone. Input goes in through the note functions or the host's
 * joypad setters and comes back out through the read and query calls. A device must be acquired
 * before a read succeeds, and again after it is lost.
 */
#include "platform/input.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/fault_testing.h"
#include "platform/testing/input_testing.h"
#include "platform/testing/headless_host.h"

namespace {

namespace in = platform::input;

// Host text is UTF-8; plain literals here are Shift-JIS.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class InputLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in::resetForTests();
    platform::fault::clearAll();
    auto h = std::make_unique<platform::HeadlessHost>();
    // Taken before the move below, which leaves the unique_ptr empty.
    host_ = h.get();
    platform::setHost(std::move(h));
    ASSERT_TRUE(in::createSystem());
    ASSERT_TRUE(in::initializeSystem());
  }
  void TearDown() override {
    in::resetForTests();
    platform::fault::clearAll();
    platform::setHost(nullptr);
  }

  // Not owned: ownership passed to setHost in SetUp, and TearDown replaces the host.
  platform::HeadlessHost* host_ = nullptr;
};

TEST(ScanCodeTable, KeysTheGameAndLineEditsUse) {
  struct Case {
    int usage;
    int scanCode;
  };
  // Several keys differ from a twin only by 0x80: Return is 0x1C and keypad Enter 0x9C, left
  // Control 0x1D and right Control 0x9D. The last three rows hold the bounds: an unknown, a
  // negative and a one-past-the-end usage must all give 0 rather than index outside the table.
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02},
      {SDL_SCANCODE_0, 0x0B},      {SDL_SCANCODE_BACKSPACE, 0x0E},
      {SDL_SCANCODE_TAB, 0x0F},    {SDL_SCANCODE_Q, 0x10},
      {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
      {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_LSHIFT, 0x2A},
      {SDL_SCANCODE_Z, 0x2C},      {SDL_SCANCODE_M, 0x32},
      {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_LALT, 0x38},
      {SDL_SCANCODE_SPACE, 0x39},  {SDL_SCANCODE_F1, 0x3B},
      {SDL_SCANCODE_F12, 0x58},    {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_RCTRL, 0x9D},  {SDL_SCANCODE_RALT, 0xB8},
      {SDL_SCANCODE_HOME, 0xC7},   {SDL_SCANCODE_UP, 0xC8},
      {SDL_SCANCODE_LEFT, 0xCB},   {SDL_SCANCODE_RIGHT, 0xCD},
      {SDL_SCANCODE_DOWN, 0xD0},   {SDL_SCANCODE_DELETE, 0xD3},
      {SDL_SCANCODE_UNKNOWN, 0},   {-1, 0},
      {SDL_NUM_SCANCODES, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(in::scanCodeOfUsage(c.usage), c.scanCode) << c.usage;
}

// Two keys never share a scan code, except the two names of the key beside
// Enter on different keyboard layouts.
TEST(ScanCodeTable, NoTwoKeysShareACode) {
  // Scan code to the usage that first claimed it; emplace reports false when a second usage
  // arrives at the same code.
  std::map<int, int> users;
  for (int usage = 0; usage < SDL_NUM_SCANCODES; ++usage) {
    int code = in::scanCodeOfUsage(usage);
    // 0 means the usage has no scan code, and many usages may share that.
    if (code == 0) continue;
    EXPECT_LT(code, in::kKeyCount);
    // The one code allowed twice. It is skipped only after the range check, so it must still fit a
    // key array.
    if (code == 0x2B) continue;
    EXPECT_TRUE(users.emplace(code, usage).second) << "code " << code << " usage " << usage;
  }
}

TEST_F(InputLayerTest, KeyboardSignalsChangesAndIsReacquiredAfterLoss) {
  in::Device kb = in::createKeyboard();
  ASSERT_NE(kb, in::kNoDevice);
  uint8_t keys[in::kKeyCount];
  EXPECT_EQ(in::readKeys(kb, keys), in::ReadResult::Lost);  // never acquired
  ASSERT_TRUE(in::setChangeNotification(kb, true));
  ASSERT_TRUE(in::acquire(kb));
  EXPECT_TRUE(in::changeSignalled(kb));  // acquiring shows the current state
  in::resetChange(kb);

  in::noteKey(SDL_SCANCODE_ESCAPE, true, false);
  EXPECT_TRUE(in::changeSignalled(kb));
  in::resetChange(kb);
  in::noteKey(SDL_SCANCODE_ESCAPE, true, true);  // a repeat changes nothing
  EXPECT_FALSE(in::changeSignalled(kb));
  ASSERT_EQ(in::readKeys(kb, keys), in::ReadResult::Ok);
  // The array is indexed by scan code, not by usage: 0x01 is Escape, 0x1E the untouched A. A held
  // key reads 0x80, a free one 0.
  EXPECT_EQ(keys[0x01], 0x80);
  EXPECT_EQ(keys[0x1E], 0);

  in::loseDevices();
  EXPECT_EQ(in::readKeys(kb, keys), in::ReadResult::Lost);
  ASSERT_TRUE(in::acquire(kb));
  in::noteKey(SDL_SCANCODE_ESCAPE, false, false);
  ASSERT_EQ(in::readKeys(kb, keys), in::ReadResult::Ok);
  EXPECT_EQ(keys[0x01], 0);

  // Failed is kept apart from Lost: after Lost the test acquires again and reads on. The fault is
  // armed for one read, so the second Failed below has to come from releasing the system.
  platform::fault::inject("dinput.read", platform::fault::Mode::Once);
  EXPECT_EQ(in::readKeys(kb, keys), in::ReadResult::Failed);
  in::releaseSystem();
  EXPECT_EQ(in::readKeys(kb, keys), in::ReadResult::Failed);  // released with the system
}

TEST_F(InputLayerTest, JoypadAxesAreScaledToTheirRangeAfterTheDeadZone) {
  int id = host_->addJoypad("pad", "Pad Product");
  std::vector<in::JoypadInstance> attached = in::attachedJoypads();
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0].productName, "Pad Product");
  in::Device pad = in::createJoypad(id);
  ASSERT_NE(pad, in::kNoDevice);
  EXPECT_FALSE(in::setDataFormat(pad, in::DeviceKind::Keyboard));
  ASSERT_TRUE(in::setAxisRange(pad, in::AxisX, -1000, 1000));
  // The dead zone is in ten-thousandths of the travel, so 2500 is a quarter and 10001 is refused.
  ASSERT_TRUE(in::setAxisDeadZone(pad, in::AxisX, 2500));
  EXPECT_FALSE(in::setAxisDeadZone(pad, in::AxisX, 10001));
  ASSERT_TRUE(in::acquire(pad));

  struct Case {
    int raw;
    int expected;
  };
  // A quarter of 32767 is about 8192, so 8000 reads 0. Beyond it the remaining travel is stretched
  // over the whole range: (16384 - 8192) / (32767 - 8192) * 1000 is 333.
  const Case cases[] = {
      {0, 0}, {32767, 1000}, {-32768, -1000}, {8000, 0}, {-8000, 0}, {16384, 333}, {-16384, -333},
  };
  in::JoypadState st;
  for (const Case& c : cases) {
    host_->setJoypadAxis(id, in::AxisX, c.raw);
    ASSERT_EQ(in::readJoypad(pad, st), in::ReadResult::Ok);
    EXPECT_EQ(st.axes[in::AxisX], c.expected) << c.raw;
  }
  // An axis left at its own range reads the raw value.
  host_->setJoypadAxis(id, in::AxisY, -1234);
  host_->setJoypadButton(id, 3, true);
  host_->setJoypadHat(id, 0, 9000);
  ASSERT_EQ(in::readJoypad(pad, st), in::ReadResult::Ok);
  EXPECT_EQ(st.axes[in::AxisY], -1234);
  EXPECT_EQ(st.buttons[3], 0x80);
  EXPECT_EQ(st.buttons[2], 0);
  EXPECT_EQ(st.hats[0], 9000u);
  EXPECT_EQ(st.hats[1], in::kHatCentred);
}

TEST_F(InputLayerTest, CompositionOffsetsAreShiftJisBytes) {
  // "かなa": the cursor after one character, the second character selected.
  EXPECT_EQ(in::noteComposition(U8(u8"かなa"), 1, 1), in::CompositionChange::Started);
  EXPECT_TRUE(in::imeComposing());
  EXPECT_EQ(in::imeCompositionText(), std::string("かなa"));
  // The cursor goes in as characters and comes out as bytes: one kana is two bytes in Shift-JIS.
  EXPECT_EQ(in::imeCursorByte(), 2);
  // The boundaries are the start, both ends of the selection and the end of the text: 2 + 2 + 1
  // bytes give 0, 2, 4, 5. With nothing selected, as in the next call, just the start and end
  // remain.
  EXPECT_EQ(in::imeClauseOffsets(), (std::vector<uint32_t>{0, 2, 4, 5}));
  EXPECT_EQ(in::noteComposition(U8(u8"かな"), 2, 0), in::CompositionChange::Changed);
  EXPECT_EQ(in::imeClauseOffsets(), (std::vector<uint32_t>{0, 4}));
  // A cursor past the end stops at the end.
  in::noteComposition(U8(u8"か"), 9, 3);
  EXPECT_EQ(in::imeCursorByte(), 2);
  EXPECT_EQ(in::imeClauseOffsets(), (std::vector<uint32_t>{0, 2}));

  // A result ends the composition. Results queue up and are taken one at a time, oldest first,
  // with an empty string once none are left.
  in::noteResult(U8(u8"仮名"));
  in::noteResult("x");
  EXPECT_FALSE(in::imeComposing());
  EXPECT_EQ(in::takeImeResult(), std::string("仮名"));
  EXPECT_EQ(in::takeImeResult(), "x");
  EXPECT_EQ(in::takeImeResult(), "");
  // Empty text with no composition running is not a change.
  EXPECT_EQ(in::noteComposition("", 0, 0), in::CompositionChange::None);
}

}  // namespace
