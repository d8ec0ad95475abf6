// Line edits fed by the whole input path of a started engine: typed and
// composed text and editing keys from the host, raw bytes in the ring, and
// the calls that set, move, switch and delete edits.  After every step each
// edit keeps 0 <= cursor <= length <= maximum, its cursor on a character
// boundary, its terminator, and the characters its kind allows.
#include <SDL2/SDL_scancode.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/shift_jis.h"
#include "engine/input/line_edit.h"
#include "engine/input/text_input.h"
#include "engine/system/message_pump.h"
#include "platform/testing/headless_host.h"
#include "platform/input.h"
#include "support/fuzz_support.h"

namespace {

constexpr int kMaxSteps = 48;
constexpr int kEditKeys[] = {SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_DELETE, SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT,
                             SDL_SCANCODE_UP,        SDL_SCANCODE_DOWN,   SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE,
                             SDL_SCANCODE_TAB,       SDL_SCANCODE_HOME,   SDL_SCANCODE_END,    SDL_SCANCODE_A};

// Set at the start of each input, before any event is delivered; Deliver relies on it.
platform::HeadlessHost* g_host = nullptr;

// Pumping right after queueing carries the event through the engine before CheckEdits looks, so a
// failure belongs to the step that caused it.
void Deliver(const platform::HostEvent& e) {
  g_host->queueEvent(e);
  PumpWindowMessages();
}

// Edits whose text was given by a call (any text is taken that way).
std::vector<int> g_textGiven;

// Walks the slots directly, not the handles, so an edit is checked even when the step did not name
// it. The range check comes first because the later reads of the text index by length and cursor.
void CheckEdits() {
  const TextInputState& s = TextInput();
  for (int slot = 0; slot < kLineEditMax; ++slot) {
    const LineEditRecord& r = s.lineEdits[slot];
    if (!r.inUse) continue;
    FUZZ_CHECK(0 <= r.cursor && r.cursor <= r.length && r.length <= r.maximum);
    FUZZ_CHECK(r.text[r.length] == '\0');
    // A Shift-JIS trail byte can have the value of a lead byte, so boundaries are found only by
    // walking from the start. With bytes 82 A0 41 and length 3 the walk stops at 0, 2 or 3; a
    // cursor of 1 leaves it at 2 and fails. A lead byte in the last place counts as one character.
    int at = 0;
    while (at < r.cursor) at += IsShiftJisLeadByte(r.text[at]) && at + 1 < r.length ? 2 : 1;
    FUZZ_CHECK(at == r.cursor);
    if (!r.digitsOnly || std::find(g_textGiven.begin(), g_textGiven.end(), slot) != g_textGiven.end()) continue;
    for (int i = 0; i < r.length; ++i) {
      const auto b = static_cast<unsigned char>(r.text[i]);
      FUZZ_CHECK((b >= '0' && b <= '9') || (b == '-' && i == 0));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_host = &fuzz::StartEngineWithWindow(600, 450, 16, 1);
  FuzzedDataProvider in(data, size);
  std::vector<int> handles;
  for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
    // Deleted handles stay in the list, so later steps also call with stale ones; -1 stands in
    // until an edit has been made.
    const int pick = handles.empty() ? -1 : handles[in.ConsumeIntegralInRange<size_t>(0, handles.size() - 1)];
    switch (in.ConsumeIntegralInRange(0, 9)) {
      case 0: {
        const int maximum =
            in.ConsumeBool() ? in.ConsumeIntegralInRange(1, 12) : in.ConsumeIntegralInRange(-2, kLineEditTextMax + 2);
        const bool cancel = in.ConsumeBool();
        const bool singleByte = in.ConsumeBool();
        const bool digits = in.ConsumeBool();
        const int handle = MakeLineEdit(maximum, cancel, singleByte, digits);
        if (handle != -1) {
          handles.push_back(handle);
          SetActiveLineEdit(handle);
        }
        break;
      }
      case 1: {
        platform::HostEvent e;
        e.type = platform::HostEvent::Type::TextInput;
        e.text = in.ConsumeRandomLengthString(24);
        Deliver(e);
        break;
      }
      case 2: {
        platform::HostEvent e;
        e.type = platform::HostEvent::Type::TextEditing;
        e.text = in.ConsumeRandomLengthString(24);
        // Cursor and length are drawn apart from the text, so they can be negative or lie beyond
        // its end.
        e.cursor = in.ConsumeIntegralInRange(-2, 30);
        e.length = in.ConsumeIntegralInRange(-2, 30);
        Deliver(e);
        break;
      }
      case 3: {
        platform::HostEvent e;
        e.scancode = in.PickValueInArray(kEditKeys);
        e.type = platform::HostEvent::Type::KeyDown;
        Deliver(e);
        e.type = platform::HostEvent::Type::KeyUp;
        Deliver(e);
        break;
      }
      case 4:
        // This byte bypasses the host and no pump follows, so the ring is processed by hand.
        PushInputChar(in.ConsumeIntegral<uint8_t>());
        ProcessLineEditInput();
        break;
      case 5:
        // The low 16 bits of a handle are its slot, the index CheckEdits compares with. A refused
        // call changes no exemption.
        if (SetLineEditText(pick, in.ConsumeRandomLengthString(40).c_str()) == 0) g_textGiven.push_back(pick & 0xFFFF);
        break;
      case 6:
        SetLineEditCursor(pick, in.ConsumeIntegralInRange(-3, 70000));
        break;
      case 7:
        SetActiveLineEdit(in.ConsumeBool() ? -1 : pick);
        break;
      case 8:
        DeleteLineEdit(pick);
        break;
      default: {
        char text[16];
        int cursor = -1;
        const int room = in.ConsumeIntegralInRange(0, 16);
        // With a room of 0 the buffer may stay unwritten, so it is read only when room is
        // positive.
        if (GetLineEditText(pick, text, room, &cursor) == 0 && room > 0) {
          FUZZ_CHECK(std::char_traits<char>::length(text) < static_cast<size_t>(room));
        }
        break;
      }
    }
    CheckEdits();
  }
  // The next input starts from nothing.
  g_textGiven.clear();
  // Engine state outlives the call, so edits, composition and pending results are all emptied, or
  // one input's outcome would depend on the one before.
  DeleteAllLineEdits();
  platform::input::cancelComposition();
  while (platform::input::takeImeResult().size() > 0) {
  }
  ResetTextInput();
  return 0;
}
