/*
 * Drives the line edits with typed bytes and checks text, cursor, state and handles. Bytes go
 * through PushInputChar into one shared ring, and ProcessLineEditInput applies them to the edit
 * that SetActiveLineEdit chose. An edit must therefore be active before the ring is processed.
 */
#include <string>
#include <vector>

#include "input_fixture.h"
#include "platform/window.h"

namespace {

using LineEditTest = InputTest;

constexpr int kBack = 8;
constexpr int kDel = kEditCodeDelete;
constexpr int kLeft = kEditCodeLeft;
constexpr int kRight = kEditCodeRight;

// The maximum counts bytes, not characters: あ takes two. With digitsOnly a minus is taken only at
// the very front and only once, so typing -5 at the start of -12 changes nothing.
struct Mode {
  int maximum = 16;
  int singleByteOnly = 0;
  int digitsOnly = 0;
};

// Both cursors are byte offsets: moving right over あ in aあb goes from 1 to 3.
struct Case {
  const char* text;
  int cursor;
  std::vector<int> typed;  // bytes pushed into the ring
  const char* expectedText;
  int expectedCursor;
  Mode mode;
};

// Plain char may be signed; without the cast a lead byte such as 0x88 could enter the ring as a
// negative number.
std::vector<int> Bytes(const char* s) {
  std::vector<int> out;
  for (; *s != '\0'; ++s) out.push_back(static_cast<unsigned char>(*s));
  return out;
}

// 亜 is 0x88 0x9F: its trail byte lies in the lead-byte range.
const Case kCases[] = {
    {"abc", 3, {kBack}, "ab", 2, {}},
    {"aあ", 3, {kBack}, "a", 1, {}},
    {"あ", 0, {kBack}, "あ", 0, {}},
    {"亜a", 3, {kBack}, "亜", 2, {}},
    {"亜a", 3, {kLeft}, "亜a", 2, {}},
    {"a亜", 3, {kLeft}, "a亜", 1, {}},
    {"aあb", 1, {kDel}, "ab", 1, {}},
    {"ab", 2, {kDel}, "ab", 2, {}},
    {"aあb", 1, {kRight}, "aあb", 3, {}},
    {"ab", 2, {kRight}, "ab", 2, {}},
    {"ab", 0, {kLeft}, "ab", 0, {}},
    {"ab", 1, {9, kEditCodeUp, kEditCodeDown}, "ab", 1, {}},
    {"ac", 1, Bytes("b"), "abc", 2, {}},
    {"ab", 1, Bytes("あ"), "aあb", 3, {}},
    {"", 0, Bytes("亜a"), "亜a", 3, {}},
    // A full edit makes room by removing characters before the cursor.
    {"abc", 3, Bytes("d"), "abd", 3, {3}},
    {"abc", 1, Bytes("x"), "xbc", 1, {3}},
    {"abcd", 4, Bytes("あ"), "abあ", 4, {4}},
    {"aあ", 3, Bytes("b"), "ab", 2, {3}},
    // ... and refuses a character that cannot fit even so.
    {"abc", 0, Bytes("x"), "abc", 0, {3}},
    {"abc", 1, Bytes("あ"), "abc", 1, {3}},
    {"", 0, Bytes("あ"), "", 0, {1}},
    {"a", 1, Bytes("あb"), "ab", 2, {.singleByteOnly = 1}},
    {"", 0, Bytes("-12"), "-12", 3, {.digitsOnly = 1}},
    {"-1", 2, Bytes("-a3"), "-13", 3, {.digitsOnly = 1}},
    {"12", 0, Bytes("-"), "-12", 1, {.digitsOnly = 1}},
    {"-12", 0, Bytes("-5"), "-12", 0, {.digitsOnly = 1}},
    {"12", 0, Bytes("aあ"), "12", 0, {.digitsOnly = 1}},
    // The end digits, and the characters just beside them.
    {"", 0, Bytes("/0:9"), "09", 2, {.digitsOnly = 1}},
};

// When an edit is full, whole characters before the cursor give way: aあ with maximum 3 loses both
// bytes of あ for one b and ends as ab, cursor 2. For あ at cursor 1 of abc only one byte could be
// freed, so nothing changes.
TEST_F(LineEditTest, EditsFollowTheTypedCharacters) {
  Start();
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.cursor) + " -> " + c.expectedText);
    int h = MakeLineEdit(c.mode.maximum, 0, c.mode.singleByteOnly, c.mode.digitsOnly);
    ASSERT_NE(h, -1);
    ASSERT_EQ(SetLineEditText(h, c.text), 0);
    ASSERT_EQ(SetLineEditCursor(h, c.cursor), 0);
    ASSERT_EQ(SetActiveLineEdit(h), 0);
    for (int b : c.typed) PushInputChar(b);
    EXPECT_EQ(ProcessLineEditInput(), 0);
    char text[64];
    int cursor = -1;
    ASSERT_EQ(GetLineEditText(h, text, sizeof text, &cursor), 0);
    EXPECT_STREQ(text, c.expectedText);
    EXPECT_EQ(cursor, c.expectedCursor);
    EXPECT_EQ(GetLineEditState(h), 0);
    ASSERT_EQ(DeleteLineEdit(h), 0);
  }
}

TEST_F(LineEditTest, EnterEndsAndEscapeCancelsWhenAllowed) {
  Start();
  int plain = MakeLineEdit(8, 0, 0, 0);
  int cancellable = MakeLineEdit(8, 1, 0, 0);
  SetActiveLineEdit(plain);
  // The literal is split because \x1bb would be read as one hex escape. This edit does not allow
  // cancelling, so the Escape is dropped and b still arrives.
  for (int b : Bytes("a\x1b"
                     "b\rc"))
    PushInputChar(b);
  ProcessLineEditInput();
  char text[16];
  GetLineEditText(plain, text, sizeof text, nullptr);
  EXPECT_STREQ(text, "ab");
  EXPECT_EQ(GetLineEditState(plain), 1);
  // What follows Enter stays in the ring for the next edit.
  SetActiveLineEdit(cancellable);
  // The ring now holds c, then Escape, so c is inserted before the cancel and stays in the text.
  // Here the pump does the processing.
  PushInputChar(27);
  PumpWindowMessages();
  GetLineEditText(cancellable, text, sizeof text, nullptr);
  EXPECT_STREQ(text, "c");
  EXPECT_EQ(GetLineEditState(cancellable), 2);
}

TEST_F(LineEditTest, HandlesAreValidatedAndTheLastDeletionTurnsTheImeOff) {
  Start();
  int a = MakeLineEdit(8, 0, 0, 0);
  int b = MakeLineEdit(8, 0, 0, 0);
  ASSERT_NE(a, -1);
  EXPECT_EQ((a >> 27) & 0xF, 10);
  EXPECT_EQ(SetActiveLineEdit(a), 0);
  EXPECT_TRUE(platform::imeEnabled(QueryMainWindowHandle()));

  // After -1 these spoil the type, the slot, the slot again and the check value: the slot is in
  // the low 16 bits, the check value starts at bit 16 and the type at bit 27.
  const int invalid[] = {-1, a ^ (1 << 27), (a & ~0xFFFF) | 20, b + 1, a ^ (1 << 16)};
  for (int h : invalid) EXPECT_EQ(DeleteLineEdit(h), -1) << std::hex << h;

  EXPECT_EQ(DeleteLineEdit(a), 0);
  EXPECT_EQ(TextInput().activeLineEdit, -1);
  EXPECT_EQ(DeleteLineEdit(a), -1);
  int again = MakeLineEdit(8, 0, 0, 0);  // the same slot with a new check value
  EXPECT_NE(again, a);
  EXPECT_EQ(DeleteLineEdit(a), -1);

  TextInput().activeLineEdit = a;
  EXPECT_EQ(ProcessLineEditInput(), -1);
  TextInput().activeLineEdit = -1;

  EXPECT_EQ(MakeLineEdit(0, 0, 0, 0), -1);
  // Starts at 2 because b and again already hold two slots.
  for (int i = 2; i < kLineEditMax; ++i) ASSERT_NE(MakeLineEdit(8, 0, 0, 0), -1);
  EXPECT_EQ(MakeLineEdit(8, 0, 0, 0), -1);

  EXPECT_EQ(DeleteAllLineEdits(), 0);
  EXPECT_FALSE(platform::imeEnabled(QueryMainWindowHandle()));
  EXPECT_EQ(DeleteLineEdit(b), -1);
}

}  // namespace
