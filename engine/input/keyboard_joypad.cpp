// The keyboard and the joypads on the layer's input devices.  Both loss
// chains of the window procedure end the devices; the next key check starts
// them again.  The key table is re-read at most once per millisecond unless
// the keyboard signalled a change.
#include "engine/input/keyboard_joypad.h"

#include "engine/base/app_log.h"
#include "engine/base/clock.h"
#include "engine/system/fatal_error.h"
#include "engine/system/message_pump.h"
#include "platform/text.h"
#include "platform/window.h"

namespace in = platform::input;

namespace {

DirectInputState g_input;

// Ends the program after giving up the input system.
[[noreturn]] void ReleaseAndFail(const char* message) {
  in::releaseSystem();
  g_input.object = 0;
  FatalErrorExit(message);
}

}  // namespace

DirectInputState& DirectInput() { return g_input; }

int EnumJoypadCallback(const in::JoypadInstance& instance) {
  DirectInputState& s = g_input;
  if (s.joypadCount >= kJoypadMax) return 0;
  WriteAppLog("入力装置を見つけました\n");
  in::Device device = in::createJoypad(instance.id);
  if (device == in::kNoDevice) {
    WriteAppLog("入力装置の取得に失敗しました\n");
    return 1;
  }
  AppLogIndentIn();
  WriteAppLogFormat("デバイスの登録名:%s", platform::text::utf8ToSjis(instance.instanceName).c_str());
  WriteAppLogFormat("デバイスの製品登録名:%s", platform::text::utf8ToSjis(instance.productName).c_str());
  AppLogIndentOut();

  const char* failure = nullptr;
  if (!in::setDataFormat(device, in::DeviceKind::Joypad)) {
    failure = "ジョイパッドデバイスではありませんでした、又は設定に失敗しました\n";
  } else if (!in::setCooperation(device, QueryMainWindowHandle())) {
    failure = "ジョイパッドデバイスの協調レベルの設定に失敗しました\n";
  }
  if (failure != nullptr) {
    WriteAppLog(failure);
    in::release(device);
    return 1;
  }
  // The ranges of X and Y first, then their dead zones.
  if (!in::setAxisRange(device, in::AxisX, kJoypadAxisMin, kJoypadAxisMax)) {
    failure = "ジョイパッドデバイスのＸ軸関係の設定に失敗しました\n";
  } else if (!in::setAxisRange(device, in::AxisY, kJoypadAxisMin, kJoypadAxisMax)) {
    failure = "ジョイパッドデバイスのＹ軸関係の設定に失敗しました\n";
  } else if (!in::setAxisDeadZone(device, in::AxisX, kJoypadDeadZone)) {
    failure = "ジョイパッドデバイスのＸ軸の無効ゾーンの設定に失敗しました\n";
  } else if (!in::setAxisDeadZone(device, in::AxisY, kJoypadDeadZone)) {
    failure = "ジョイパッドデバイスのＹ軸の無効ゾーンの設定に失敗しました\n";
  } else if (!in::setChangeNotification(device, true)) {
    failure = "ジョイパッドイベントのセットアップが失敗しました\n";
  }
  if (failure != nullptr) {
    WriteAppLog(failure);
    in::release(device);
    return 1;
  }
  in::acquire(device);
  JoypadRecord& pad = s.joypads[s.joypadCount];
  pad = JoypadRecord{};
  pad.device = device;
  pad.event = 1;
  s.joypadCount += 1;
  WriteAppLog("ジョイパッドの追加は正常に終了しました\n");
  return s.joypadCount < kJoypadMax ? 1 : 0;
}

int InitDirectInput() {
  DirectInputState& s = g_input;
  if (s.object) return 0;
  s = DirectInputState{};

  WriteAppLog("DirectInput関係初期化処理\n");
  AppLogIndentIn();
  WriteAppLog("DirectInputオブジェクトの取得中... ");
  if (!in::createSystem()) {
    WriteAppLog("取得に失敗\n");
    AppLogIndentOut();
    return -1;
  }
  WriteAppLog("成功\n");
  AppLogIndentIn();
  WriteAppLog("引き続き初期化処理... ");
  if (!in::initializeSystem()) {
    WriteAppLog("初期化に失敗\n");
    in::releaseSystem();
    AppLogIndentOut();
    AppLogIndentOut();
    return -1;
  }
  WriteAppLog("初期化成功\n");
  AppLogIndentOut();
  s.object = 1;

  platform::setActiveWindow(QueryMainWindowHandle());
  PumpWindowMessages();

  WriteAppLog("ジョイパッドの初期化... \n");
  s.joypadCount = 0;
  for (const in::JoypadInstance& pad : in::attachedJoypads()) {
    if (EnumJoypadCallback(pad) == 0) break;
  }
  WriteAppLog("ジョイパッドの初期化は正常に終了しました\n");

  WriteAppLog("キーボードデバイスの初期化... ");
  s.keyboard = in::createKeyboard();
  if (s.keyboard == in::kNoDevice) ReleaseAndFail("キーボードデバイスの取得に失敗しました");
  if (!in::setDataFormat(s.keyboard, in::DeviceKind::Keyboard)) {
    ReleaseAndFail("キーボードデバイスのデータ形式の設定に失敗しました");
  }
  if (!in::setCooperation(s.keyboard, QueryMainWindowHandle())) {
    FatalErrorExit("キーボードデバイスの協調レベルの設定に失敗しました");
  }

  // Without the change signal the keyboard is still acquired, so that the
  // key check (and Escape with it) keeps working; the table is then re-read
  // once per millisecond.
  s.keyboardEvent = in::setChangeNotification(s.keyboard, true) ? 1 : 0;
  if (!s.keyboardEvent) WriteAppLog("キーボードイベントのセットアップが失敗しました\n");

  if (!in::acquire(s.keyboard) && !in::acquire(s.keyboard)) {
    FatalErrorExit("キーボードデバイスの取得に失敗しました");
  }
  s.lastReadTime = ReadMillisecondClock(0);
  if (!s.keyboardEvent) {
    AppLogIndentOut();
    return 1;
  }
  WriteAppLog("初期化成功\n");
  AppLogIndentOut();
  WriteAppLog("DirectInput 関連の初期化は正常に終了しました\n");
  return 0;
}

int TermDirectInput() {
  DirectInputState& s = g_input;
  if (!s.object) return 0;
  WriteAppLog("DirectInput 関連の終了処理... 完了\n");
  for (int i = 0; i < s.joypadCount; ++i) {
    in::unacquire(s.joypads[i].device);
    in::setChangeNotification(s.joypads[i].device, false);
    in::release(s.joypads[i].device);
  }
  s.joypadCount = 0;
  in::unacquire(s.keyboard);
  in::release(s.keyboard);
  s.keyboard = in::kNoDevice;
  s.keyboardEvent = 0;
  in::releaseSystem();
  s.object = 0;
  return 0;
}

int UpdateKeyboardState() {
  DirectInputState& s = g_input;
  uint32_t now = ReadMillisecondClock(0);
  bool signalled = s.keyboardEvent && in::changeSignalled(s.keyboard);
  if (now == s.lastReadTime && !signalled) return 0;

  // A read that fails for any reason (the keyboard lost or never acquired,
  // or the read itself) acquires the keyboard again and reads once more.
  if (in::readKeys(s.keyboard, s.keys) != in::ReadResult::Ok) {
    if (!in::acquire(s.keyboard)) return 0;
    if (in::readKeys(s.keyboard, s.keys) != in::ReadResult::Ok) return 0;
  }
  s.lastReadTime = now;
  if (signalled) in::resetChange(s.keyboard);
  return 1;
}

int IsKeyDown(int scanCode) {
  WaitWhileInactive();
  if (!g_input.object) {
    // Ended by a loss chain: start again, and answer "up" for this call.
    if (!IsCloseRequested()) InitDirectInput();
    return 0;
  }
  if (scanCode < 0 || scanCode >= kKeyTableSize) return 0;
  UpdateKeyboardState();
  return (g_input.keys[scanCode] & 0x80) != 0 ? 1 : 0;
}

int SetInputMessageFlagA() {
  g_input.inputMessageFlagA = 1;
  return 0;
}

int ClearInputMessageFlagA() {
  g_input.inputMessageFlagA = 0;
  return 0;
}

int SetInputMessageFlagB() {
  g_input.inputMessageFlagB = 1;
  return 0;
}

int ClearInputMessageFlagB() {
  g_input.inputMessageFlagB = 0;
  return 0;
}
