// The ring of typed bytes, the input method's composition, clauses and
// candidates as the input-method messages report them, and the caret blink.
#include "engine/input/text_input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/shift_jis.h"
#include "engine/graphics/screen_color.h"
#include "engine/base/app_log.h"
#include "engine/base/clock.h"
#include "engine/system/fatal_error.h"
#include "engine/system/message_pump.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

// Holds the state that the window's messages fill and the line edits read. Typed bytes and
// finished input-method results enter one ring through PushInputChar, and PopInputChar takes them
// out as whole characters. OnImeMessage keeps the composition, clauses, candidates and open status
// current, but only while SetImeEnabled has the input method on. ResetTextInput puts everything
// back to its starting values, including the line edit records, whose text buffers it frees.
TextInputState g_text;

// 1 while the open-status step runs (it pumps messages).
int g_inOpenStatusStep = 0;

// How long the open-status step keeps pumping, in microseconds.
constexpr uint64_t kOpenStatusPumpUs = 2000;
// Most candidates kept from one list.
constexpr size_t kCandidateMax = 4096;

// The colours of input text, as red, green, blue; kept as screen values.
struct InputTextColor {
  int red, green, blue;
};
// The order matters: ResetTextInput converts entry i into colors[i].
constexpr InputTextColor kInputTextColors[kInputTextColorCount] = {
    {255, 255, 255}, {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {255, 255, 255}, {255, 50, 50}, {255, 255, 20},
};

// Wraps by comparison, so the last index, kInputRingSize - 1, is followed by 0.
int NextIndex(int index) { return index == kInputRingSize - 1 ? 0 : index + 1; }

// Copies a Shift-JIS text into `out` of `size` bytes, cut at a character
// boundary so that it and its terminator fit.
void CopyTerminated(const std::string& text, char* out, size_t size) {
  const size_t n = ShiftJisFitLength(text.data(), text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

void FreeCandidates() {
  std::free(g_text.candidates);
  g_text.candidates = nullptr;
}

// Copies the input method's candidate list into one heap block.
void ReadCandidates() {
  FreeCandidates();
  platform::input::ImeCandidates list;
  if (!platform::input::imeCandidates(list) || list.items.empty()) return;
  size_t count = std::min(list.items.size(), kCandidateMax);
  // The block holds the header, then count pointers, then the strings with their terminators. The
  // pointers lead into the same block, so the single free in FreeCandidates releases everything.
  size_t size = sizeof(ImeCandidateList) + count * sizeof(char*);
  for (size_t i = 0; i < count; ++i) size += list.items[i].size() + 1;
  auto* block = static_cast<ImeCandidateList*>(std::malloc(size));
  if (block == nullptr) FatalErrorExit("漢字変換候補を保存するメモリがありません");
  block->count = static_cast<int>(count);
  block->selection = list.selection;
  block->pageStart = list.pageStart;
  block->pageSize = list.pageSize;
  block->items = reinterpret_cast<char**>(block + 1);
  char* at = reinterpret_cast<char*>(block->items + count);
  for (size_t i = 0; i < count; ++i) {
    block->items[i] = at;
    std::memcpy(at, list.items[i].c_str(), list.items[i].size() + 1);
    at += list.items[i].size() + 1;
  }
  g_text.candidates = block;
}

void ReadCompositionString() {
  CopyTerminated(platform::input::imeCompositionText(), g_text.composition, sizeof g_text.composition);
}

void OnComposition(MessageLong parts) {
  namespace part = platform::input::imepart;
  TextInputState& s = g_text;
  // The text is read before the cursor part below, which counts characters in s.composition and
  // would otherwise measure the previous text.
  if (parts & part::CompositionText) ReadCompositionString();
  if (parts & part::Result) {
    char result[kImeStringSize];
    CopyTerminated(platform::input::takeImeResult(), result, sizeof result);
    // A finished result goes into the ring byte by byte, so line edits receive it just like typed
    // keys.
    for (const char* p = result; *p != '\0'; ++p) PushInputChar(static_cast<unsigned char>(*p));
    // Read again once the result has been taken, so the stored composition matches what the input
    // method still holds.
    ReadCompositionString();
  }
  if (parts & part::Cursor) {
    s.compositionCursor = CountCharsToByte(s.composition, platform::input::imeCursorByte());
  }
  if (parts & part::Clauses) {
    std::memset(s.clauses, 0, sizeof s.clauses);
    std::vector<uint32_t> offsets = platform::input::imeClauseOffsets();
    size_t n = std::min(offsets.size(), std::size(s.clauses));
    // Offsets beyond the array's size are dropped, and clauseCount counts only those copied.
    std::copy_n(offsets.begin(), n, s.clauses);
    s.clauseCount = static_cast<int>(n);
  }
}

void OnOpenStatusChanged(WindowHandle window, uint32_t message, MessageParam wparam, MessageLong lparam) {
  // The pumping below can deliver another open-status message and come back here through
  // OnImeMessage; the flag stops that from nesting.
  if (g_inOpenStatusStep) return;
  g_inOpenStatusStep = 1;
  platform::defaultWindowProc(window, message, wparam, lparam);
  uint64_t start = ReadMicrosecondClock(0);
  // Pumps for at most about 2 ms, or until PumpWindowMessages returns nonzero, and only then reads
  // the open status.
  while (PumpWindowMessages() == 0 && ReadMicrosecondClock(0) - start < kOpenStatusPumpUs) {
  }
  g_text.imeOpenStatus = platform::input::imeOpen(QueryMainWindowHandle()) ? 1 : 0;
  g_inOpenStatusStep = 0;
}

}  // namespace

TextInputState& TextInput() { return g_text; }

int ResetTextInput() {
  WriteAppLog("文字コードバッファの初期化を行います... ");
  FreeCandidates();
  // The buffers must be freed before the assignment below overwrites the only pointers to them.
  // Unused slots hold null, which free accepts.
  for (LineEditRecord& r : g_text.lineEdits) std::free(r.text);
  g_text = TextInputState{};
  for (int i = 0; i < kInputTextColorCount; ++i) {
    const InputTextColor& c = kInputTextColors[i];
    g_text.colors[i] = static_cast<uint32_t>(MakeScreenColor(c.red, c.green, c.blue));
  }
  g_text.activeLineEdit = -1;
  g_text.blinkRestartTime = 0;
  g_text.blinkPeriod = kCaretBlinkPeriodMs;
  g_text.caretVisible = 1;
  WriteAppLog("完了しました\n");
  return 0;
}

// One place always stays unused, because equal indices mean empty: the ring holds at most
// kInputRingSize - 1 bytes.
int IsInputCharRingFull() { return NextIndex(g_text.writeIndex) == g_text.readIndex ? 1 : 0; }

int PushInputChar(int byte) {
  TextInputState& s = g_text;
  if (IsInputCharRingFull()) return -1;
  s.ring[s.writeIndex] = static_cast<unsigned char>(byte & 0xFF);
  s.writeIndex = NextIndex(s.writeIndex);
  return 0;
}

int PopInputChar(char out[2], int remove) {
  TextInputState& s = g_text;
  if (s.readIndex == s.writeIndex) return 0;
  unsigned char first = s.ring[s.readIndex];
  int next = NextIndex(s.readIndex);
  int count = 1;
  out[0] = static_cast<char>(first);
  out[1] = 0;
  // Edit codes are tested first, so a byte that also passes as a lead byte is returned alone as a
  // control and does not swallow the byte after it.
  if (!IsEditControlCode(first) && IsShiftJisLeadByte(first)) {
    // Nothing is consumed here, so the first byte is still in place when its partner is pushed.
    if (next == s.writeIndex) return 0;  // the second byte has not arrived
    out[1] = static_cast<char>(s.ring[next]);
    next = NextIndex(next);
    count = 2;
  }
  if (remove) s.readIndex = next;
  return count;
}

int IsEditControlCode(int byte) {
  switch (byte & 0xFF) {
    case kEditCodeDelete:
    case kEditCodeLeft:
    case kEditCodeRight:
    case kEditCodeUp:
    case kEditCodeDown:
      return 1;
    default:
      return 0;
  }
}

// Counts only characters that end at or before byteOffset. For "A" followed by a two-byte
// character, offset 3 gives 2, while offset 2 falls inside the second character and gives 1.
int CountCharsToByte(const char* text, int byteOffset) {
  int count = 0;
  int i = 0;
  while (i < byteOffset && text[i] != '\0') {
    int step = IsShiftJisLeadByte(text[i]) && text[i + 1] != '\0' ? 2 : 1;
    if (i + step > byteOffset) break;
    i += step;
    ++count;
  }
  return count;
}

int SetImeEnabled(int flag) {
  TextInputState& s = g_text;
  flag = flag != 0 ? 1 : 0;
  if (s.imeEnabled == flag) return 0;
  platform::setImeEnabled(QueryMainWindowHandle(), flag != 0);
  s.imeEnabled = flag;
  // OnImeMessage ignores messages while the input method is off, so an end or close message could
  // no longer clear these; they are dropped here instead.
  if (!flag) {
    FreeCandidates();
    std::memset(s.composition, 0, sizeof s.composition);
    s.composing = 0;
  }
  return 0;
}

// Shows the caret at once and restarts its period, so it stays visible while keys or input-method
// messages arrive.
int RestartCaretBlink() {
  g_text.blinkRestartTime = ReadMillisecondClock(0);
  g_text.caretVisible = 1;
  return 0;
}

int OnImeMessage(WindowHandle window, uint32_t message, MessageParam wparam, MessageLong lparam) {
  namespace msg = platform::msg;
  namespace notice = platform::input::imenotice;
  TextInputState& s = g_text;
  if (!s.imeEnabled) return 0;
  s.inputActivity = 1;
  RestartCaretBlink();
  switch (message) {
    case msg::ImeStartComposition:
      s.compositionCursor = 0;
      s.composing = 1;
      break;
    case msg::ImeEndComposition:
      std::memset(s.composition, 0, sizeof s.composition);
      s.composing = 0;
      break;
    case msg::ImeComposition:
      OnComposition(lparam);
      break;
    case msg::ImeNotify:
      switch (wparam) {
        case notice::OpenCandidates:
        case notice::ChangeCandidates:
        case notice::MoveCandidates:
          ReadCandidates();
          break;
        case notice::CloseCandidates:
          FreeCandidates();
          break;
        case notice::OpenStatusChanged:
          OnOpenStatusChanged(window, message, wparam, lparam);
          break;
        default:
          break;
      }
      break;
    default:  // the context message needs nothing
      break;
  }
  return 0;
}
