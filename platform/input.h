// Input devices: the keyboard as a 256-entry table of scan codes, joypads with
// ranged axes, buttons and hats, the mouse cursor on the virtual desktop and
// its buttons, and the input method's composition state.  Host events feed
// the state (through input_events); devices read it.  Every call that can
// fail checks its fault name first.
//
// Scan codes are the PC keyboard's set-1 codes (Escape is 1, A is 0x1E); keys
// that the keyboard sends with the extended prefix have bit 7 set (the right
// arrow is 0xCD, Delete 0xD3).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/messages.h"

namespace platform::input {

constexpr int kKeyCount = 256;

// The scan code of a key given by its USB usage number (SDL's scancode
// numbering), or 0 when the key has none.
int scanCodeOfUsage(int usage);

// --- devices ------------------------------------------------------------------

using Device = int;
constexpr Device kNoDevice = 0;

enum class DeviceKind { Keyboard, Joypad };

enum class ReadResult {
  Ok,
  Lost,    // the device is not acquired (lost or never acquired)
  Failed,  // the read itself failed
};

constexpr int kJoypadAxes = 8;  // x, y, z, rotation x, y, z, two sliders
constexpr int kJoypadHats = 4;
constexpr int kJoypadButtons = 32;
constexpr uint32_t kHatCentred = 0xFFFFFFFFu;
constexpr int kDeadZoneFull = 10000;  // dead zones are in 1/10000 of the half range

enum Axis {
  AxisX = 0,
  AxisY = 1,
  AxisZ = 2,
  AxisRotX = 3,
  AxisRotY = 4,
  AxisRotZ = 5,
  AxisSlider0 = 6,
  AxisSlider1 = 7
};

// What a joypad shows as the host reads it: axes from -32768 to 32767,
// buttons, and hats as in `JoypadState`.
struct RawJoypadState {
  int axes[kJoypadAxes] = {};
  bool buttons[kJoypadButtons] = {};
  uint32_t hats[kJoypadHats] = {kHatCentred, kHatCentred, kHatCentred, kHatCentred};
};

// One reading of a joypad.  Axes lie in the range set for them; a hat is the
// direction in hundredths of a degree clockwise from up, or kHatCentred;
// buttons have bit 7 set while down.
struct JoypadState {
  int32_t axes[kJoypadAxes];
  uint32_t hats[kJoypadHats];
  uint8_t buttons[kJoypadButtons];
};

// A joypad attached to the machine.
struct JoypadInstance {
  int id = 0;
  std::string instanceName;  // UTF-8
  std::string productName;   // UTF-8
};

// The input system every device is made from ("dinput.create",
// "dinput.initialize").  Releasing it releases every device.
bool createSystem();
bool initializeSystem();
void releaseSystem();
bool systemReady();

// Joypads attached now (the host's; none without a host).
std::vector<JoypadInstance> attachedJoypads();

Device createKeyboard();              // "dinput.keyboard"
Device createJoypad(int instanceId);  // "dinput.joypad"
// A device takes only the format of its own kind ("dinput.format").
bool setDataFormat(Device device, DeviceKind kind);
// Ties the device to a window ("dinput.cooperation").
bool setCooperation(Device device, WindowHandle window);
// Joypad axes: the range readings are scaled to, and the dead zone around
// the centre that reads as the centre ("dinput.range", "dinput.deadzone").
bool setAxisRange(Device device, int axis, int minimum, int maximum);
bool setAxisDeadZone(Device device, int axis, int deadZone);
// The change signal: raised by every change of the device's state after it
// was set up and when the device is acquired, lowered by `resetChange`
// ("dinput.event").
bool setChangeNotification(Device device, bool on);
bool changeSignalled(Device device);
void resetChange(Device device);
bool acquire(Device device);  // "dinput.acquire"
void unacquire(Device device);
// Copies the key table ("dinput.read").
ReadResult readKeys(Device keyboard, uint8_t keys[kKeyCount]);
ReadResult readJoypad(Device joypad, JoypadState& out);
void release(Device device);

// --- mouse --------------------------------------------------------------------

namespace button {
constexpr int Left = 1;
constexpr int Right = 2;
constexpr int Middle = 4;
}  // namespace button

// The cursor on the virtual desktop, as of the last mouse event.
Point cursorPosition();
// The buttons held down (button::Left | Right | Middle).
int mouseButtons();

// --- input method ---------------------------------------------------------------

// Parts of a composition message (the lparam of msg::ImeComposition).
namespace imepart {
constexpr MessageLong CompositionText = 0x1;
constexpr MessageLong Cursor = 0x2;
constexpr MessageLong Clauses = 0x4;
constexpr MessageLong Result = 0x8;
}  // namespace imepart

// Notices of msg::ImeNotify (its wparam).
namespace imenotice {
constexpr MessageParam OpenCandidates = 1;
constexpr MessageParam ChangeCandidates = 2;
constexpr MessageParam CloseCandidates = 3;
constexpr MessageParam MoveCandidates = 4;
constexpr MessageParam OpenStatusChanged = 5;
}  // namespace imenotice

// The composition in progress, in Shift-JIS: its text, the cursor as a byte
// offset, and the clause boundaries as byte offsets (0 first, the text's
// length last; empty without a composition).
bool imeComposing();
std::string imeCompositionText();
int imeCursorByte();
std::vector<uint32_t> imeClauseOffsets();
// The oldest committed text (Shift-JIS) not yet taken; empty when none.
std::string takeImeResult();
// Whether the input method is switched on for the window (it is whenever
// the window lets it work).
bool imeOpen(WindowHandle window);

struct ImeCandidates {
  std::vector<std::string> items;  // Shift-JIS
  int selection = 0;
  int pageStart = 0;
  int pageSize = 0;
};
// The candidate list the input method offers; false when it offers none.
bool imeCandidates(ImeCandidates& out);

// --- feeding the state (input_events) --------------------------------------------

// A key given by its USB usage number went down or up.
void noteKey(int usage, bool down, bool repeat);
// The mouse is at `desktop`; `buttonBit` (0 for none) went down or up.
void noteMouse(Point desktop, int buttonBit, bool down);
// What a host editing event says of the composition (UTF-8, cursor and
// selection in characters); an empty text ends the composition.
enum class CompositionChange { None, Started, Changed, Ended };
CompositionChange noteComposition(const std::string& utf8, int cursorChars, int selectionChars);
// Commits `utf8` as the result of the composition and ends it.
void noteResult(const std::string& utf8);
// Drops a composition without a result.
void cancelComposition();

}  // namespace platform::input
