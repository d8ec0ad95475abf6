// Input device state on SDL2: the key table fed by host key events through
// one table of scan codes, keyboard and joypad devices with acquisition,
// change signals and ranged axes, the mouse cursor and buttons, and the
// composition state of the input method.  Joypads and the input method's
// candidates come from the host.
#include "platform/input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <string_view>

#include "platform/fault.h"
#include "platform/host.h"
#include "platform/input_state.h"
#include "platform/text.h"
#include "platform/window.h"

namespace platform::input {

// The one state that all functions here read and write. It is built on the first call, so it does
// not depend on the start-up order of source files.
InputState& inputState() {
  static InputState s;
  return s;
}

namespace {

// One row of the key list. Two usages may share a code, as backslash and the non-US hash key share
// 0x2B, but a usage listed twice would keep only its last code.
struct UsageScanCode {
  SDL_Scancode usage;
  uint8_t scanCode;
};

// Set-1 scan codes of the keys by SDL scancode; 0x80 marks the extended keys.
constexpr UsageScanCode kScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_EQUALS, 0x59},
    {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},  // katakana / hiragana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},  // ro
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},  // conversion
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},  // no conversion
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},  // yen
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_MUTE, 0xA0}, {SDL_SCANCODE_VOLUMEDOWN, 0xAE}, {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
};

// Spreads the list into an array indexed by usage, so that a lookup is a single read. Usages that
// are not listed keep 0, the value for a key without a code.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> BuildScanCodeTable() {
  std::array<uint8_t, SDL_NUM_SCANCODES> table{};
  for (const UsageScanCode& k : kScanCodes) table[k.usage] = k.scanCode;
  return table;
}
// Being constexpr, the table is built at compile time, and a row whose usage lies beyond the array
// would stop the build.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> kScanCodeOfUsage = BuildScanCodeTable();

// Null for a handle that is unknown or already released, so callers test the result before use.
// The pointer must not be kept across a release of that device.
DeviceData* find(Device device) {
  auto it = inputState().devices.find(device);
  return it == inputState().devices.end() ? nullptr : &it->second;
}

// All keyboard devices share one key table, so a change concerns each of them that asked for
// notification, acquired or not.
void signalKeyboards() {
  for (auto& [h, d] : inputState().devices) {
    if (d.kind == DeviceKind::Keyboard && d.notify) d.signalled = true;
  }
}

// A raw axis value (-32768 to 32767) in the axis's range after its dead zone.
int32_t ScaleAxis(int raw, const AxisSetting& a) {
  // The negative side has one step more than the positive, so each side has its own divisor and
  // both ends reach exactly 1.0 or -1.0.
  double f = raw >= 0 ? raw / 32767.0 : raw / 32768.0;
  f = std::clamp(f, -1.0, 1.0);
  double dead = std::clamp(a.deadZone, 0, kDeadZoneFull) / static_cast<double>(kDeadZoneFull);
  double magnitude = std::fabs(f);
  // The travel left outside the dead zone is stretched to the full 0 to 1, so the reading leaves
  // the centre smoothly instead of jumping at the edge of the zone.
  double g = magnitude <= dead || dead >= 1.0 ? 0.0 : (magnitude - dead) / (1.0 - dead);
  if (f < 0) g = -g;
  double lo = a.minimum;
  double hi = a.maximum;
  // With a range of -1000 to 1000 and a dead zone of 2000, a raw 16384 gives f of about 0.5, g =
  // (0.5 - 0.2) / 0.8 = 0.375 and a result of 375. A range of 0 to 255 has its centre at 127.5,
  // which rounds to 128.
  double v = (lo + hi) / 2.0 + g * (hi - lo) / 2.0;
  return static_cast<int32_t>(std::lround(std::clamp(v, lo, hi)));
}

// Byte length of the first `chars` characters of a UTF-8 text.
size_t Utf8PrefixBytes(const std::string& utf8, int chars) {
  // Each round steps over one lead byte and then its continuation bytes (10xxxxxx), so the cut
  // never splits a well-formed character. A count past the end stops at the end, and zero or less
  // gives 0.
  size_t i = 0;
  for (int n = 0; n < chars && i < utf8.size(); ++n) {
    ++i;
    while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

// Shift-JIS byte offset of the first `chars` characters of a UTF-8 text.
uint32_t SjisOffset(const std::string& utf8, int chars) {
  // Characters differ in width between the encodings, so the prefix is converted and measured. A
  // Latin letter followed by one hiragana takes 4 bytes in UTF-8 but 3 in Shift-JIS.
  return static_cast<uint32_t>(text::utf8ToSjis(std::string_view(utf8).substr(0, Utf8PrefixBytes(utf8, chars))).size());
}

// Leaves the queue of results alone: text already committed can still be taken after the
// composition is gone.
void clearComposition() {
  InputState& s = inputState();
  s.composing = false;
  s.composition.clear();
  s.cursorByte = 0;
  s.clauses.clear();
}

}  // namespace

// The range check guards the table index, since usages arrive from host events. Callers cannot
// tell an out-of-range usage from an unlisted one; both give 0.
int scanCodeOfUsage(int usage) {
  if (usage < 0 || usage >= SDL_NUM_SCANCODES) return 0;
  return kScanCodeOfUsage[static_cast<size_t>(usage)];
}

// --- devices ------------------------------------------------------------------

bool createSystem() {
  if (fault::fails("dinput.create")) return false;
  inputState().created = true;
  return true;
}

// Works only after createSystem has succeeded. Devices can be created only once both steps are
// done, which systemReady tests.
bool initializeSystem() {
  if (!inputState().created || fault::fails("dinput.initialize")) return false;
  inputState().initialized = true;
  return true;
}

// Goes through release for each device so that open joypads are closed at the host too. The loop
// asks for the first entry anew each time because release erases it from the map.
void releaseSystem() {
  InputState& s = inputState();
  while (!s.devices.empty()) release(s.devices.begin()->first);
  s.created = false;
  s.initialized = false;
}

bool systemReady() { return inputState().created && inputState().initialized; }

std::vector<JoypadInstance> attachedJoypads() {
  // hasHost is asked first because host() would otherwise install the real host merely to list
  // joypads.
  if (!systemReady() || !hasHost()) return {};
  return host().joypads();
}

Device createKeyboard() {
  if (!systemReady() || fault::fails("dinput.keyboard")) return kNoDevice;
  Device h = inputState().nextDevice++;
  // No kind is set here, so readKeys and signalKeyboards rely on DeviceData starting out as a
  // keyboard.
  inputState().devices[h] = DeviceData{};
  return h;
}

Device createJoypad(int instanceId) {
  if (!systemReady() || fault::fails("dinput.joypad")) return kNoDevice;
  DeviceData d;
  d.kind = DeviceKind::Joypad;
  d.instanceId = instanceId;
  if (!hasHost()) return kNoDevice;
  d.joypad = host().openJoypad(instanceId);
  // The device is stored only after the host has opened the joypad, so a failure leaves no entry
  // behind and uses up no device number.
  if (d.joypad < 0) return kNoDevice;
  Device h = inputState().nextDevice++;
  inputState().devices[h] = d;
  return h;
}

// Stores nothing: the kind was fixed at creation, and this only checks that the caller expects the
// same one.
bool setDataFormat(Device device, DeviceKind kind) {
  DeviceData* d = find(device);
  return d != nullptr && d->kind == kind && !fault::fails("dinput.format");
}

bool setCooperation(Device device, WindowHandle window) {
  return find(device) != nullptr && window != kNoWindow && !fault::fails("dinput.cooperation");
}

bool setAxisRange(Device device, int axis, int minimum, int maximum) {
  DeviceData* d = find(device);
  // An empty or reversed range is refused, which keeps the bounds that ScaleAxis clamps to in
  // order. A refused call leaves the old range in place.
  if (d == nullptr || d->kind != DeviceKind::Joypad || axis < 0 || axis >= kJoypadAxes || minimum >= maximum ||
      fault::fails("dinput.range")) {
    return false;
  }
  d->axes[axis].minimum = minimum;
  d->axes[axis].maximum = maximum;
  return true;
}

bool setAxisDeadZone(Device device, int axis, int deadZone) {
  DeviceData* d = find(device);
  if (d == nullptr || d->kind != DeviceKind::Joypad || axis < 0 || axis >= kJoypadAxes || deadZone < 0 ||
      deadZone > kDeadZoneFull || fault::fails("dinput.deadzone")) {
    return false;
  }
  // Applies to both sides of the centre: 2000 makes the first fifth of the travel in either
  // direction read as the centre.
  d->axes[axis].deadZone = deadZone;
  return true;
}

// Switching on can fail by fault name, while switching off fails only for an unknown device.
// Either way a signal still pending is dropped.
bool setChangeNotification(Device device, bool on) {
  DeviceData* d = find(device);
  if (d == nullptr || (on && fault::fails("dinput.event"))) return false;
  d->notify = on;
  d->signalled = false;
  return true;
}

// Asking does not lower the signal; it stays up until resetChange or a new setChangeNotification.
bool changeSignalled(Device device) {
  DeviceData* d = find(device);
  return d != nullptr && d->signalled;
}

void resetChange(Device device) {
  if (DeviceData* d = find(device)) d->signalled = false;
}

// Acquiring a device that is already acquired succeeds without raising the signal again.
bool acquire(Device device) {
  DeviceData* d = find(device);
  if (d == nullptr || fault::fails("dinput.acquire")) return false;
  // What the device shows changes from nothing to the current state.
  if (!d->acquired && d->notify) d->signalled = true;
  d->acquired = true;
  return true;
}

// Ranges, dead zones and the notification setting survive, so a later acquire is enough to resume
// reading.
void unacquire(Device device) {
  if (DeviceData* d = find(device)) d->acquired = false;
}

ReadResult readKeys(Device keyboard, uint8_t keys[kKeyCount]) {
  DeviceData* d = find(keyboard);
  if (d == nullptr || d->kind != DeviceKind::Keyboard) return ReadResult::Failed;
  // Lost is kept apart from Failed so that the caller knows acquiring the device may help.
  if (!d->acquired) return ReadResult::Lost;
  if (fault::fails("dinput.read")) return ReadResult::Failed;
  std::copy(std::begin(inputState().keys), std::end(inputState().keys), keys);
  return ReadResult::Ok;
}

// `out` is written only once the host has delivered a reading; on Lost or Failed it keeps its
// former contents.
ReadResult readJoypad(Device joypad, JoypadState& out) {
  DeviceData* d = find(joypad);
  if (d == nullptr || d->kind != DeviceKind::Joypad) return ReadResult::Failed;
  if (!d->acquired) return ReadResult::Lost;
  if (fault::fails("dinput.read")) return ReadResult::Failed;
  RawJoypadState raw;
  if (!hasHost() || !host().readJoypad(d->joypad, raw)) return ReadResult::Failed;
  out = JoypadState{};
  for (int i = 0; i < kJoypadAxes; ++i) out.axes[i] = ScaleAxis(raw.axes[i], d->axes[i]);
  // A held button becomes 0x80, the same bit that marks a held key in the key table.
  for (int i = 0; i < kJoypadButtons; ++i) out.buttons[i] = raw.buttons[i] ? 0x80 : 0;
  std::copy(std::begin(raw.hats), std::end(raw.hats), out.hats);
  return ReadResult::Ok;
}

// An unknown handle is ignored, so releasing a device twice does no harm.
void release(Device device) {
  auto it = inputState().devices.find(device);
  if (it == inputState().devices.end()) return;
  // The host's handle lives in the entry, so it is closed before the entry is erased.
  if (it->second.joypad >= 0 && hasHost()) host().closeJoypad(it->second.joypad);
  inputState().devices.erase(it);
}

// --- mouse --------------------------------------------------------------------

Point cursorPosition() { return inputState().cursor; }

int mouseButtons() { return inputState().buttons; }

// --- input method ---------------------------------------------------------------

bool imeComposing() { return inputState().composing; }
std::string imeCompositionText() { return inputState().composition; }
int imeCursorByte() { return inputState().cursorByte; }
std::vector<uint32_t> imeClauseOffsets() { return inputState().clauses; }

// Each call removes one text, so two commits between calls need two calls to fetch.
std::string takeImeResult() {
  InputState& s = inputState();
  if (s.results.empty()) return std::string();
  std::string r = std::move(s.results.front());
  s.results.pop_front();
  return r;
}

bool imeOpen(WindowHandle window) { return imeEnabled(window); }

bool imeCandidates(ImeCandidates& out) { return hasHost() && host().imeCandidates(out); }

// --- feeding the state ------------------------------------------------------------

void noteKey(int usage, bool down, bool repeat) {
  int code = scanCodeOfUsage(usage);
  // Automatic repeats and keys without a scan code change nothing and raise no signal.
  if (code == 0 || repeat) return;
  uint8_t value = down ? 0x80 : 0;
  // The signal stands for a real change, so an event that repeats the known state ends here.
  if (inputState().keys[code] == value) return;
  inputState().keys[code] = value;
  signalKeyboards();
}

// The position is taken from button events as well as moves. With left (1) and right (2) held the
// mask is 3, and letting go of the left leaves 2.
void noteMouse(Point desktop, int buttonBit, bool down) {
  inputState().cursor = desktop;
  if (buttonBit == 0) return;
  if (down) {
    inputState().buttons |= buttonBit;
  } else {
    inputState().buttons &= ~buttonBit;
  }
}

CompositionChange noteComposition(const std::string& utf8, int cursorChars, int selectionChars) {
  InputState& s = inputState();
  if (utf8.empty()) {
    // An empty text with no composition running reports None, so Ended is answered only for a
    // composition that had begun.
    if (!s.composing) return CompositionChange::None;
    clearComposition();
    return CompositionChange::Ended;
  }
  // Must be read before composing is set, or every update would look like a mere change.
  bool started = !s.composing;
  s.composing = true;
  s.composition = text::utf8ToSjis(utf8);
  int cursor = std::max(cursorChars, 0);
  uint32_t total = static_cast<uint32_t>(s.composition.size());
  s.cursorByte = static_cast<int>(SjisOffset(utf8, cursor));
  // The selection is the clause being converted: it splits the text into up
  // to three clauses.
  s.clauses.assign(1, 0);
  // Boundaries at the start or end of the text are left out, so no clause is empty. For three
  // two-byte characters, cursor 1 and selection 1 give from 2 and to 4, hence 0, 2, 4, 6; cursor 0
  // and selection 3 give just 0, 6.
  if (selectionChars > 0) {
    uint32_t from = static_cast<uint32_t>(s.cursorByte);
    uint32_t to = SjisOffset(utf8, cursor + selectionChars);
    if (from > 0 && from < total) s.clauses.push_back(from);
    if (to > from && to < total) s.clauses.push_back(to);
  }
  s.clauses.push_back(total);
  return started ? CompositionChange::Started : CompositionChange::Changed;
}

// Also works when no composition is running; the text then simply joins the queue that
// takeImeResult empties.
void noteResult(const std::string& utf8) {
  inputState().results.push_back(text::utf8ToSjis(utf8));
  clearComposition();
}

void cancelComposition() { clearComposition(); }

}  // namespace platform::input
