// Turns the host's input events into window messages and keeps the input
// devices' state (key table, mouse, composition) up to date with them.
#include "platform/window/input_events.h"

#include "platform/input.h"
#include "platform/text.h"
#include "platform/window.h"

namespace platform {

namespace {

// USB usage numbers of the keys below (the numbering of SDL's scancodes).
constexpr int kUsageA = 4;
constexpr int kUsageZ = 29;
constexpr int kUsage1 = 30;
// 0 comes after 9 in this numbering, so the digits 1 to 9 are 30 to 38.
constexpr int kUsage0 = 39;
constexpr int kUsageReturn = 40;
constexpr int kUsageEscape = 41;
constexpr int kUsageBackspace = 42;
constexpr int kUsageTab = 43;
constexpr int kUsageSpace = 44;
constexpr int kUsageDelete = 76;
constexpr int kUsageRight = 79;
constexpr int kUsageLeft = 80;
constexpr int kUsageDown = 81;
constexpr int kUsageUp = 82;
constexpr int kUsageKeypadEnter = 88;
constexpr int kUsageLeftCtrl = 224;
constexpr int kUsageLeftShift = 225;
constexpr int kUsageLeftAlt = 226;
constexpr int kUsageRightCtrl = 228;
constexpr int kUsageRightShift = 229;
constexpr int kUsageRightAlt = 230;

// The control character a key types, or 0.
int controlCharOf(int scancode) {
  // ASCII codes. Keys not listed, such as Space, post no character from their key event.
  switch (scancode) {
    case kUsageBackspace:
      return 8;
    case kUsageTab:
      return 9;
    case kUsageReturn:
    case kUsageKeypadEnter:
      return 13;
    case kUsageEscape:
      return 27;
    default:
      return 0;
  }
}

}  // namespace

uint32_t virtualKeyFromScancode(int scancode) {
  if (scancode >= kUsageA && scancode <= kUsageZ) return 'A' + static_cast<uint32_t>(scancode - kUsageA);
  // The upper bound is left out: 39 would give '1' + 9, which is ':', so 0 has its own case below.
  // For example, 32 gives '3'.
  if (scancode >= kUsage1 && scancode < kUsage0) return '1' + static_cast<uint32_t>(scancode - kUsage1);
  switch (scancode) {
    case kUsage0:
      return '0';
    case kUsageReturn:
    case kUsageKeypadEnter:
      return vk::Return;
    case kUsageEscape:
      return vk::Escape;
    case kUsageBackspace:
      return vk::Back;
    case kUsageTab:
      return vk::Tab;
    case kUsageSpace:
      return vk::Space;
    case kUsageDelete:
      return vk::Delete;
    case kUsageRight:
      return vk::Right;
    case kUsageLeft:
      return vk::Left;
    case kUsageDown:
      return vk::Down;
    case kUsageUp:
      return vk::Up;
    // Left and right keys share one code, so the messages do not tell them apart.
    case kUsageLeftCtrl:
    case kUsageRightCtrl:
      return vk::Control;
    case kUsageLeftShift:
    case kUsageRightShift:
      return vk::Shift;
    case kUsageLeftAlt:
    case kUsageRightAlt:
      return vk::Menu;
    default:
      return 0;
  }
}

// Notes the state first and posts afterwards, so the state already holds the event when its
// messages are read. The mouse position is kept in desktop coordinates but posted in client ones.
void postInputEventMessages(WindowHandle window, const HostEvent& e) {
  using T = HostEvent::Type;
  switch (e.type) {
    case T::KeyDown:
    case T::KeyUp: {
      bool down = e.type == T::KeyDown;
      // Called for every key, so one without a virtual-key code can still reach the key table.
      // Repeats leave the table alone but do post their messages again.
      input::noteKey(e.scancode, down, e.repeat);
      bool alt = (e.modifiers & keymod::Alt) != 0;
      uint32_t key = virtualKeyFromScancode(e.scancode);
      uint32_t id = alt ? (down ? msg::SysKeyDown : msg::SysKeyUp) : (down ? msg::KeyDown : msg::KeyUp);
      if (key != 0) postMessage(window, id, key, 0);
      // Only a press types a character, and none with Ctrl held. Return posts KeyDown and then
      // Char 13; with Alt both become their Sys forms.
      int ch = down ? controlCharOf(e.scancode) : 0;
      if (ch != 0 && (e.modifiers & keymod::Ctrl) == 0) {
        postMessage(window, alt ? msg::SysChar : msg::Char, static_cast<MessageParam>(ch), 0);
      }
      break;
    }
    case T::TextInput: {
      if (imeEnabled(window) && input::imeComposing()) {
        // The end of a composition: the window takes the result through the
        // input method, not as typed characters.
        input::noteResult(e.text);
        // noteResult has queued the text, so the window can fetch it with takeImeResult when it
        // reads this message; the end follows it.
        postMessage(window, msg::ImeComposition, 0, input::imepart::Result);
        postMessage(window, msg::ImeEndComposition, 0, 0);
        break;
      }
      if (input::imeComposing()) input::cancelComposition();
      // The unsigned char keeps bytes from 0x80 up positive: a kana stored as 0x82 0xA0 posts Char
      // 0x82 and then Char 0xA0.
      for (unsigned char c : text::utf8ToSjis(e.text)) postMessage(window, msg::Char, c, 0);
      break;
    }
    case T::TextEditing: {
      // A window that bars the input method gets no messages for the text, and any composition
      // left over is dropped.
      if (!imeEnabled(window)) {
        input::cancelComposition();
        break;
      }
      constexpr MessageLong kParts = input::imepart::CompositionText | input::imepart::Cursor | input::imepart::Clauses;
      // The first text posts a start before its parts, later ones only the parts, and an empty
      // text the end if a composition was open.
      switch (input::noteComposition(e.text, e.cursor, e.length)) {
        case input::CompositionChange::Started:
          postMessage(window, msg::ImeStartComposition, 0, 0);
          postMessage(window, msg::ImeComposition, 0, kParts);
          break;
        case input::CompositionChange::Changed:
          postMessage(window, msg::ImeComposition, 0, kParts);
          break;
        case input::CompositionChange::Ended:
          postMessage(window, msg::ImeEndComposition, 0, 0);
          break;
        case input::CompositionChange::None:
          break;
      }
      break;
    }
    case T::MouseMove:
    case T::MouseButtonDown:
    case T::MouseButtonUp: {
      Point desktop{e.x, e.y};
      clientToScreen(window, desktop);
      if (e.type == T::MouseMove) {
        input::noteMouse(desktop, 0, false);
        postMessage(window, msg::MouseMove, 0, packPoint(e.x, e.y));
        break;
      }
      // Other buttons are dropped, which also keeps the index within the three tables, all ordered
      // left, right, middle.
      if (e.button < 0 || e.button > 2) break;
      bool down = e.type == T::MouseButtonDown;
      static constexpr int kBits[3] = {input::button::Left, input::button::Right, input::button::Middle};
      static constexpr uint32_t kDown[3] = {msg::LButtonDown, msg::RButtonDown, msg::MButtonDown};
      static constexpr uint32_t kUp[3] = {msg::LButtonUp, msg::RButtonUp, msg::MButtonUp};
      input::noteMouse(desktop, kBits[e.button], down);
      postMessage(window, down ? kDown[e.button] : kUp[e.button], 0, packPoint(e.x, e.y));
      break;
    }
    case T::MouseWheel: {
      // A forward turn of any size counts as one step of 120, passed as the second coordinate of
      // the packed point.
      int delta = e.wheel > 0 ? 120 : -120;
      postMessage(window, msg::MouseWheel, static_cast<MessageParam>(packPoint(0, delta)), 0);
      break;
    }
    default:
      break;
  }
}

}  // namespace platform
