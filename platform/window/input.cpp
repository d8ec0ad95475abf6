// Input device state: the key table fed by host key events through the
// table of scan codes (sdl/sdl_scan_codes.cpp), keyboard and joypad devices
// with acquisition, change signals and ranged axes, the mouse cursor and
// buttons, and the composition state of the input method.  Joypads and the input method's
// candidates come from the host.
#include "platform/input.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/fault.h"
#include "platform/host.h"
#include "platform/window/input_state.h"
#include "platform/text.h"
#include "platform/window.h"

namespace platform::input {

// Keeps one shared record of devices, keys, mouse and input-method text, which the feeding calls
// at the end write and the device and query calls read. Devices need createSystem, then
// initializeSystem, then their own create call and acquire; reading one not acquired gives Lost.
// Key events change a table that all keyboards share and raise the signal of those that asked for
// it, while a joypad's values are fetched from the host at each read. Composition text arrives as
// UTF-8 and is held as Shift-JIS with byte offsets; finished texts wait in a queue until
// takeImeResult.
InputState& inputState() {
  static InputState s;
  return s;
}

namespace {

DeviceData* find(Device device) {
  auto it = inputState().devices.find(device);
  return it == inputState().devices.end() ? nullptr : &it->second;
}

void signalKeyboards() {
  for (auto& [h, d] : inputState().devices) {
    if (d.kind == DeviceKind::Keyboard && d.notify) d.signalled = true;
  }
}

// A raw axis value (-32768 to 32767) in the axis's range after its dead zone.
int32_t ScaleAxis(int raw, const AxisSetting& a) {
  // Each side has its own divisor, so both -32768 and 32767 reach exactly a full deflection of 1.
  double f = raw >= 0 ? raw / 32767.0 : raw / 32768.0;
  f = std::clamp(f, -1.0, 1.0);
  double dead = std::clamp(a.deadZone, 0, kDeadZoneFull) / static_cast<double>(kDeadZoneFull);
  double magnitude = std::fabs(f);
  // What lies outside the dead zone is stretched back to 0 to 1, so the value leaves rest without
  // a jump. With a dead zone of a quarter and half deflection, g is (0.5 - 0.25) / 0.75, about
  // 0.333; in a range of -1000 to 1000 that gives 333. A full dead zone is caught first, as it
  // would divide by zero.
  double g = magnitude <= dead || dead >= 1.0 ? 0.0 : (magnitude - dead) / (1.0 - dead);
  if (f < 0) g = -g;
  double lo = a.minimum;
  double hi = a.maximum;
  double v = (lo + hi) / 2.0 + g * (hi - lo) / 2.0;
  return static_cast<int32_t>(std::lround(std::clamp(v, lo, hi)));
}

// Byte length of the first `chars` characters of a UTF-8 text.
size_t Utf8PrefixBytes(const std::string& utf8, int chars) {
  // Each round steps over one lead byte and the continuation bytes (10xxxxxx) after it: a
  // three-byte kana followed by "a" gives 3 for one character and 4 for two. Counts past the end
  // stop at the text's size.
  size_t i = 0;
  for (int n = 0; n < chars && i < utf8.size(); ++n) {
    ++i;
    while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

// Shift-JIS byte offset of the first `chars` characters of a UTF-8 text.
uint32_t SjisOffset(const std::string& utf8, int chars) {
  // The prefix is converted and measured because a Shift-JIS character takes one or two bytes: "a"
  // and one full-width kana are 4 bytes in UTF-8 but 3 here.
  return static_cast<uint32_t>(text::utf8ToSjis(std::string_view(utf8).substr(0, Utf8PrefixBytes(utf8, chars))).size());
}

void clearComposition() {
  InputState& s = inputState();
  s.composing = false;
  s.composition.clear();
  s.cursorByte = 0;
  s.clauses.clear();
}

}  // namespace

// --- devices ------------------------------------------------------------------

bool createSystem() {
  if (fault::fails("dinput.create")) return false;
  inputState().created = true;
  return true;
}

bool initializeSystem() {
  if (!inputState().created || fault::fails("dinput.initialize")) return false;
  inputState().initialized = true;
  return true;
}

// release erases the entry it is given, so the loop takes the first one until the map is empty.
// Handle numbers go on counting, so an old handle does not name a new device.
void releaseSystem() {
  InputState& s = inputState();
  while (!s.devices.empty()) release(s.devices.begin()->first);
  s.created = false;
  s.initialized = false;
}

bool systemReady() { return inputState().created && inputState().initialized; }

std::vector<JoypadInstance> attachedJoypads() {
  if (!systemReady() || !hasHost()) return {};
  return host().joypads();
}

Device createKeyboard() {
  if (!systemReady() || fault::fails("dinput.keyboard")) return kNoDevice;
  Device h = inputState().nextDevice++;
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
  if (d.joypad < 0) return kNoDevice;
  Device h = inputState().nextDevice++;
  inputState().devices[h] = d;
  return h;
}

bool setDataFormat(Device device, DeviceKind kind) {
  DeviceData* d = find(device);
  return d != nullptr && d->kind == kind && !fault::fails("dinput.format");
}

bool setCooperation(Device device, WindowHandle window) {
  return find(device) != nullptr && window != kNoWindow && !fault::fails("dinput.cooperation");
}

bool setAxisRange(Device device, int axis, int minimum, int maximum) {
  DeviceData* d = find(device);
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
  d->axes[axis].deadZone = deadZone;
  return true;
}

// Switching either way clears a pending signal. For a keyboard already acquired the next key
// change raises it; acquire raises it only when notification was switched on before.
bool setChangeNotification(Device device, bool on) {
  DeviceData* d = find(device);
  if (d == nullptr || (on && fault::fails("dinput.event"))) return false;
  d->notify = on;
  d->signalled = false;
  return true;
}

bool changeSignalled(Device device) {
  DeviceData* d = find(device);
  return d != nullptr && d->signalled;
}

void resetChange(Device device) {
  if (DeviceData* d = find(device)) d->signalled = false;
}

bool acquire(Device device) {
  DeviceData* d = find(device);
  if (d == nullptr || fault::fails("dinput.acquire")) return false;
  // What the device shows changes from nothing to the current state.
  if (!d->acquired && d->notify) d->signalled = true;
  d->acquired = true;
  return true;
}

void unacquire(Device device) {
  if (DeviceData* d = find(device)) d->acquired = false;
}

// Lost tells the caller that acquire is needed, Failed that the handle or the read itself did not
// work. The keys are a copy of the shared table, 0x80 for down and 0 for up.
ReadResult readKeys(Device keyboard, uint8_t keys[kKeyCount]) {
  DeviceData* d = find(keyboard);
  if (d == nullptr || d->kind != DeviceKind::Keyboard) return ReadResult::Failed;
  if (!d->acquired) return ReadResult::Lost;
  if (fault::fails("dinput.read")) return ReadResult::Failed;
  std::copy(std::begin(inputState().keys), std::end(inputState().keys), keys);
  return ReadResult::Ok;
}

ReadResult readJoypad(Device joypad, JoypadState& out) {
  DeviceData* d = find(joypad);
  if (d == nullptr || d->kind != DeviceKind::Joypad) return ReadResult::Failed;
  if (!d->acquired) return ReadResult::Lost;
  if (fault::fails("dinput.read")) return ReadResult::Failed;
  RawJoypadState raw;
  if (!hasHost() || !host().readJoypad(d->joypad, raw)) return ReadResult::Failed;
  // Cleared only after the host's read succeeds, so on any other result the caller's old state
  // stands.
  out = JoypadState{};
  for (int i = 0; i < kJoypadAxes; ++i) out.axes[i] = ScaleAxis(raw.axes[i], d->axes[i]);
  for (int i = 0; i < kJoypadButtons; ++i) out.buttons[i] = raw.buttons[i] ? 0x80 : 0;
  std::copy(std::begin(raw.hats), std::end(raw.hats), out.hats);
  return ReadResult::Ok;
}

// A keyboard's joypad field is -1, so only joypads are closed on the host. An unknown handle is
// ignored.
void release(Device device) {
  auto it = inputState().devices.find(device);
  if (it == inputState().devices.end()) return;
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
  if (code == 0 || repeat) return;
  uint8_t value = down ? 0x80 : 0;
  // A state that does not change raises no signal, such as a release of a key already up.
  if (inputState().keys[code] == value) return;
  inputState().keys[code] = value;
  signalKeyboards();
}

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
    if (!s.composing) return CompositionChange::None;
    clearComposition();
    return CompositionChange::Ended;
  }
  bool started = !s.composing;
  s.composing = true;
  s.composition = text::utf8ToSjis(utf8);
  int cursor = std::max(cursorChars, 0);
  uint32_t total = static_cast<uint32_t>(s.composition.size());
  s.cursorByte = static_cast<int>(SjisOffset(utf8, cursor));
  // The selection is the clause being converted: it splits the text into up
  // to three clauses.
  s.clauses.assign(1, 0);
  if (selectionChars > 0) {
    uint32_t from = static_cast<uint32_t>(s.cursorByte);
    uint32_t to = SjisOffset(utf8, cursor + selectionChars);
    // Offsets at the ends and equal ones are left out, so no clause is empty. Four two-byte
    // characters with the cursor at 1 and 2 selected give from 2, to 6 and total 8, so the list is
    // 0, 2, 6, 8; with the cursor at 0 and all four selected it is 0, 8.
    if (from > 0 && from < total) s.clauses.push_back(from);
    if (to > from && to < total) s.clauses.push_back(to);
  }
  s.clauses.push_back(total);
  return started ? CompositionChange::Started : CompositionChange::Changed;
}

// Clearing the composition here means that an empty editing event after the result yields None and
// not a second end.
void noteResult(const std::string& utf8) {
  inputState().results.push_back(text::utf8ToSjis(utf8));
  clearComposition();
}

void cancelComposition() { clearComposition(); }

}  // namespace platform::input
