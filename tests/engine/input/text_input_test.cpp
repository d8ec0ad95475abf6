/*
 * Checks the path of typed text from key, text and IME events into a byte ring, and the state kept
 * beside it for an unfinished composition. The ring stores Shift-JIS, so a character takes one or
 * two bytes and comes out whole. Tests either push bytes directly after ResetTextInput or start
 * the engine and deliver events, then empty the ring with Drain. Composition and candidate data
 * are read through TextInput instead.
 */
#include <SDL2/SDL_scancode.h>

#include <cstring>
#include <string>

#include "input_fixture.h"
#include "platform/window.h"

namespace {

using TextInputTest = InputTest;

// Every whole character waiting in the ring, taken out.
std::string Drain() {
  // PopInputChar returns the number of bytes it wrote, and 0 ends the loop. A lead byte without
  // its trail also gives 0 and stays in the ring.
  std::string out;
  char ch[2];
  while (int n = PopInputChar(ch, 1)) out.append(ch, static_cast<size_t>(n));
  return out;
}

MessageResult Send(uint32_t id, MessageParam wparam, MessageLong lparam) {
  return platform::sendMessage(QueryMainWindowHandle(), id, wparam, lparam);
}

TEST_F(TextInputTest, TheRingHoldsAtMost1024BytesAndWraps) {
  ResetTextInput();
  for (int round = 0; round < 2; ++round) {  // the second round wraps around the end
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(PushInputChar('a' + i % 26), 0) << i;
    EXPECT_EQ(IsInputCharRingFull(), 1);
    EXPECT_EQ(PushInputChar('z'), -1);
    std::string all = Drain();
    ASSERT_EQ(all.size(), 1024u);
    // 1023 % 26 is 9, so the last byte must be 'j'; a lost or shifted byte would show here.
    EXPECT_EQ(all[1023], 'a' + 1023 % 26);
    EXPECT_EQ(IsInputCharRingFull(), 0);
    PushInputChar('q');  // moves the indices off step
    EXPECT_EQ(Drain(), "q");
  }
}

TEST_F(TextInputTest, ALeadByteWaitsForItsTrailAndPeekingKeepsTheCharacter) {
  ResetTextInput();
  char ch[2] = {'x', 'x'};
  EXPECT_EQ(PopInputChar(ch, 1), 0);
  // 0x82 0xA0 is "あ" in Shift-JIS. After the first byte alone the ring is not empty, yet nothing
  // can be read.
  PushInputChar(0x82);
  EXPECT_EQ(PopInputChar(ch, 1), 0);
  PushInputChar(0xA0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(PopInputChar(ch, 0), 2);
    EXPECT_EQ(std::string(ch, 2), "あ");
  }
  EXPECT_EQ(PopInputChar(ch, 1), 2);
  PushInputChar(kEditCodeLeft);
  EXPECT_EQ(PopInputChar(ch, 1), 1);
  EXPECT_EQ(ch[0], kEditCodeLeft);
  // ch[1] still held the trail byte of "あ", so this 0 was written by the one-byte read.
  EXPECT_EQ(ch[1], 0);
  EXPECT_EQ(PopInputChar(ch, 1), 0);
}

TEST_F(TextInputTest, KeysAndTypedTextReachTheRing) {
  Start();
  const int keys[] = {SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB,  SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE,
                      SDL_SCANCODE_DELETE,    SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,  SDL_SCANCODE_UP,
                      SDL_SCANCODE_DOWN,      SDL_SCANCODE_A};
  for (int k : keys) {
    Key(k, true);
    Key(k, false);
  }
  Text(U8(u8"aあ"));
  // The codes follow the order of keys. The A key adds none, since letters come from the text
  // event. The string is split because a hex escape takes every hex digit after it, so "\x1Fa"
  // would swallow the 'a'.
  EXPECT_EQ(Drain(), std::string("\x08\x09\x0D\x1B\x10\x1D\x1C\x1E\x1F") + "aあ");
}

TEST_F(TextInputTest, AnArrowKeyIntoAFullRingPushesNothing) {
  Start();
  for (int i = 0; i < 1023; ++i) PushInputChar('x');
  Send(platform::msg::KeyDown, 0x25, 0);  // left: the last byte that fits
  Send(platform::msg::KeyDown, 0x27, 0);  // right: nothing
  std::string all = Drain();
  ASSERT_EQ(all.size(), 1024u);
  EXPECT_EQ(all.back(), kEditCodeLeft);
}

TEST_F(TextInputTest, CountCharsToByteCountsWholeCharacters) {
  const char* text = "aあb";  // bytes: a, 2 bytes, b
  // Offset 2 falls inside "あ", which is not counted until offset 3. Offsets past the end stop at
  // the total of 3.
  const int expected[] = {0, 1, 1, 2, 3, 3};
  for (int offset = 0; offset <= 5; ++offset) EXPECT_EQ(CountCharsToByte(text, offset), expected[offset]) << offset;
  EXPECT_EQ(CountCharsToByte(text, 100), 3);
}

TEST_F(TextInputTest, CompositionIsFollowedOnlyWhileTheImeIsEnabled) {
  Start();
  platform::HostEvent edit;
  edit.type = platform::HostEvent::Type::TextEditing;
  edit.text = U8(u8"かな");
  edit.cursor = 1;
  edit.length = 1;
  Deliver(edit);
  EXPECT_EQ(TextInput().composing, 0);
  EXPECT_EQ(TextInput().inputActivity, 0);
  Send(platform::msg::ImeStartComposition, 0, 0);  // not passed on, changes nothing
  EXPECT_EQ(TextInput().composing, 0);

  SetImeEnabled(1);
  EXPECT_TRUE(platform::imeEnabled(QueryMainWindowHandle()));
  Deliver(edit);
  // A reference to the live state, so the checks below see later events without fetching it again.
  const TextInputState& s = TextInput();
  EXPECT_EQ(s.composing, 1);
  EXPECT_STREQ(s.composition, "かな");
  EXPECT_EQ(s.compositionCursor, 1);
  ASSERT_EQ(s.clauseCount, 3);
  // Clause bounds are byte offsets, while the cursor counts characters: the second kana starts at
  // byte 2 and the text ends at byte 4.
  EXPECT_EQ(s.clauses[1], 2u);
  EXPECT_EQ(s.clauses[2], 4u);

  Text(U8(u8"仮名"));
  EXPECT_EQ(s.composing, 0);
  EXPECT_STREQ(s.composition, "");
  Text("x");  // plain typing while nothing is composed
  EXPECT_EQ(Drain(), "仮名x");

  // A composition longer than the buffer is cut at a character and ended.
  edit.text.clear();
  for (int i = 0; i < 600; ++i) edit.text += U8(u8"あ");
  edit.cursor = 600;
  edit.length = 0;
  Deliver(edit);
  // 600 characters would take 1200 bytes; 511 of them fit in 1022, and the cursor is pulled back
  // from 600 to 511.
  EXPECT_EQ(std::strlen(s.composition), 1022u);
  EXPECT_EQ(s.compositionCursor, 511);

  SetImeEnabled(0);
  EXPECT_EQ(s.composing, 0);
  EXPECT_STREQ(s.composition, "");
}

TEST_F(TextInputTest, CandidateListsAreCopiedAndFreed) {
  Start();
  SetImeEnabled(1);
  platform::input::ImeCandidates offered;
  offered.items = {"仮名", "かな", "カナ"};
  offered.selection = 1;
  host().setImeCandidates(&offered);
  // The notice itself carries no list, so the host must be offering one before it is sent.
  Send(platform::msg::ImeNotify, platform::input::imenotice::OpenCandidates, 0);
  const ImeCandidateList* list = TextInput().candidates;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(list->selection, 1);
  EXPECT_STREQ(list->items[2], "カナ");
  Send(platform::msg::ImeNotify, platform::input::imenotice::ChangeCandidates, 0);
  ASSERT_NE(TextInput().candidates, nullptr);
  Send(platform::msg::ImeNotify, platform::input::imenotice::CloseCandidates, 0);
  EXPECT_EQ(TextInput().candidates, nullptr);

  Send(platform::msg::ImeNotify, platform::input::imenotice::OpenStatusChanged, 0);
  EXPECT_EQ(TextInput().imeOpenStatus, 1);
}

}  // namespace
