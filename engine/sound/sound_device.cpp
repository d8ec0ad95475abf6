// The sound device for the whole run: its start with the primary format
// chosen from the device's capabilities, the beep and silent buffers and the
// capability report in the log, and its end.
#include "engine/sound/sound_device.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/sound/sound.h"
#include "engine/sound/sound_state.h"
#include "engine/base/app_log.h"

namespace audio = platform::audio;

namespace {

// One state for the whole run, handed out through SoundState(). Its device pointer doubles as the
// started mark: InitSoundSystem refuses while it is set, and the other entry points answer -1
// while it is null.
SoundSystemState g_sound;

// The primary format never asks for more than this rate.
constexpr int kPrimaryRateLimit = 44100;

// The beep buffer: one second of 16-bit mono at 44100 Hz.
constexpr int kBeepRate = 44100;
// 44100 samples of 2 bytes make 88200, so this has to change together with kBeepRate.
constexpr uint32_t kBeepBytes = 88200;
// Stays just under the 16-bit maximum of 32767, so the cast to int16_t cannot overflow at a peak
// of the sine.
constexpr double kBeepAmplitude = 32764.0;
constexpr int kBeepFrequency = 8000;

// The silent buffer that loops for the whole run.
constexpr uint32_t kSilentBytes = 400;

// The block align is worked out first because the bytes per second follow from it: 16-bit stereo
// at 44100 Hz gives 2 * 2 = 4 bytes a frame and 176400 bytes a second.
audio::PcmFormat MakePcmFormat(int channels, int rate, int bits) {
  const int blockAlign = bits / 8 * channels;
  return audio::PcmFormat{channels, rate, bits, blockAlign, rate * blockAlign};
}

const char* OkOrNo(uint32_t flags, uint32_t bit) { return (flags & bit) != 0 ? "OK" : "NO"; }

// A failure here is only logged and leaves silentBuffer as it was, so the start goes on without
// the loop. At 4 bytes a frame the 400 bytes hold 100 frames, a little over 2 ms.
void CreateSilentBuffer() {
  audio::Buffer* buffer = audio::createBuffer(g_sound.device, MakePcmFormat(2, 44100, 16), kSilentBytes);
  if (buffer == nullptr) {
    WriteAppLog("無音バッファの作成に失敗しました");
    return;
  }
  audio::LockedRegions regions;
  if (audio::lock(buffer, 0, kSilentBytes, &regions) != 0) {
    WriteAppLog("無音バッファのロックに失敗しました");
    audio::release(buffer);
    return;
  }
  // Zero is silence for signed 16-bit samples; 8-bit PCM would need 128 instead.
  std::memset(regions.data1, 0, regions.bytes1);
  // The lock may hand the range back in two pieces, the second being null when one piece covers it
  // all.
  if (regions.data2 != nullptr) std::memset(regions.data2, 0, regions.bytes2);
  audio::unlock(buffer, regions);
  audio::play(buffer, true);
  g_sound.silentBuffer = buffer;
}

void LogDeviceCapabilities() {
  audio::DeviceCaps caps;
  audio::getCaps(g_sound.device, &caps);
  AppLogIndentIn();
  WriteAppLog("DirectSound デバイスを列挙します\n");
  AppLogIndentIn();
  for (const audio::DeviceEntry& entry : audio::listDevices(g_sound.device)) {
    LogSoundDeviceEntry(entry.description.c_str(), entry.module.c_str());
  }
  AppLogIndentOut();
  WriteAppLogFormat("最大サンプリングレート:%.2fKHz 最小サンプリングレート:%.2fKHz ", caps.maxSecondaryRate / 1000.0,
                    caps.minSecondaryRate / 1000.0);
  WriteAppLogFormat("総サウンドメモリ領域:%.2fKB 空きサウンドメモリ領域:%.2fKB \n", caps.totalHardwareBytes / 1024.0,
                    caps.freeHardwareBytes / 1024.0);
  WriteAppLog("利用可能サンプリング精度\n");
  WriteAppLogFormat(" プライマリ １６bit = %s  ８bit = %s ", OkOrNo(caps.flags, audio::cap::Primary16Bit),
                    OkOrNo(caps.flags, audio::cap::Primary8Bit));
  WriteAppLogFormat(" セカンダリ １６bit = %s  ８bit = %s \n", OkOrNo(caps.flags, audio::cap::Secondary16Bit),
                    OkOrNo(caps.flags, audio::cap::Secondary8Bit));
  WriteAppLog("利用可能チャンネル\n");
  WriteAppLogFormat(" プライマリ MONO = %s  STEREO = %s ", OkOrNo(caps.flags, audio::cap::PrimaryMono),
                    OkOrNo(caps.flags, audio::cap::PrimaryStereo));
  WriteAppLogFormat(" セカンダリ MONO = %s  STEREO = %s \n", OkOrNo(caps.flags, audio::cap::SecondaryMono),
                    OkOrNo(caps.flags, audio::cap::SecondaryStereo));
  AppLogIndentOut();
}

}  // namespace

SoundSystemState& SoundState() { return g_sound; }

audio::Device* GetSoundDevice() { return g_sound.device; }

int LogSoundDeviceEntry(const char* description, const char* module) {
  WriteAppLogFormat("モジュール名:%15s  ドライバ記述:%s ", module, description);
  return 1;
}

// Device, priority level and primary buffer are required: a failure in one of them answers -1 with
// the device released and g_sound.device still null, so a later call can try again. What follows
// only logs its failures.
int InitSoundSystem() {
  if (g_sound.device != nullptr) return -1;

  WriteAppLog("DirectSound の初期化を行います\n");
  audio::Device* device = audio::createDevice();
  if (device == nullptr) {
    WriteAppLog("DirectSoundの初期化に失敗しました\n");
    return -1;
  }
  if (audio::setPriorityLevel(device) != 0) {
    WriteAppLog("DirectSoundの協調レベルの設定に失敗しました\n");
    audio::releaseDevice(device);
    return -1;
  }
  audio::Buffer* primary = audio::createPrimaryBuffer(device);
  if (primary == nullptr) {
    WriteAppLog("DirectSoundのプライマリサウンドバッファの作成に失敗しました\n");
    audio::releaseDevice(device);
    return -1;
  }
  audio::DeviceCaps caps{};
  // When the capabilities cannot be read, the cleared flags lead the choices below to mono and 8
  // bits.
  if (audio::getCaps(device, &caps) != 0) caps = audio::DeviceCaps{0, 0, 0, 0, 0};
  const int channels = (caps.flags & audio::cap::PrimaryStereo) != 0 ? 2 : 1;
  // A device that reaches 48000 Hz is still asked for 44100; one that ends at 22050 gets 22050.
  const int rate = caps.maxSecondaryRate >= kPrimaryRateLimit ? kPrimaryRateLimit : caps.maxSecondaryRate;
  const int bits = (caps.flags & audio::cap::Primary16Bit) != 0 ? 16 : 8;
  // A refused format does not stop the start; the primary buffer is kept with the format it has.
  if (audio::setFormat(primary, MakePcmFormat(channels, rate, bits)) != 0) {
    WriteAppLog("DirectSoundのプライマリサウンドバッファのフォーマット設定に失敗しました\n");
  }
  // Has to be stored before the calls below: both buffer makers and DeleteAllSoundHandles read the
  // device from g_sound, not from a parameter.
  g_sound.device = device;
  g_sound.primaryBuffer = primary;

  CreateBeepBuffer(kBeepFrequency);
  CreateSilentBuffer();

  // Each start returns to decoding whole files, the mode in which LoadSoundFile fills static
  // buffers instead of setting up a stream.
  g_sound.loadType = kLoadDecodeWhole;
  g_sound.oggSampleSize = 2;

  LogDeviceCapabilities();
  WriteAppLog("DirectSound の初期化は正常に終了しました\n");
  DeleteAllSoundHandles(0);
  return 0;
}

int CreateBeepBuffer(int frequency) {
  // A tone needs more than two samples a turn, so the frequency must lie below half the rate:
  // 22049 is taken, 22050 is refused.
  if (g_sound.device == nullptr || frequency <= 0 || frequency >= kBeepRate / 2) return -1;
  audio::Buffer* buffer = audio::createBuffer(g_sound.device, MakePcmFormat(1, kBeepRate, 16), kBeepBytes);
  if (buffer == nullptr) {
    // The device itself still works: sounds go on without the beep.
    WriteAppLog("ビープ用DirectSoundのプライマリサウンドバッファの作成に失敗しました\n");
    return -1;
  }
  // Stored before the lock, so TermSoundSystem releases the buffer even when the lock fails.
  g_sound.beepBuffer = buffer;
  audio::LockedRegions regions;
  if (audio::lock(buffer, 0, kBeepBytes, &regions) != 0) return -1;
  // Counts across both locked regions, so the second goes on at the phase where the first stopped.
  uint32_t sample = 0;
  auto fill = [&](uint8_t* out, uint32_t bytes) {
    // Writes whole 2-byte samples only; an odd last byte would be left alone.
    for (uint32_t i = 0; i + 1 < bytes; i += 2, ++sample) {
      // The phase in whole turns, kept below one so that it stays exact.
      const double turns =
          static_cast<double>(uint64_t{sample} * static_cast<uint64_t>(frequency) % kBeepRate) / kBeepRate;
      // At 8000 Hz sample 1 is 8000 / 44100 = 0.181 of a turn, which gives about 29767. At sample
      // 6 the product 48000 wraps to 3900, or 0.088 of a turn.
      const auto value = static_cast<int16_t>(kBeepAmplitude * std::sin(2.0 * std::numbers::pi * turns));
      const auto bits16 = static_cast<uint16_t>(value);
      // Low byte first, as 16-bit PCM is laid out: -2 is 0xFFFE and is stored as FE, FF.
      out[i] = static_cast<uint8_t>(bits16 & 0xFF);
      out[i + 1] = static_cast<uint8_t>(bits16 >> 8);
    }
  };
  fill(regions.data1, regions.bytes1);
  if (regions.data2 != nullptr) fill(regions.data2, regions.bytes2);
  audio::unlock(buffer, regions);
  return 0;
}

// Runs backwards through the start. The sounds go first, since DeleteAllSoundHandles does nothing
// without a device; then the buffers, and last the device they were made from.
int TermSoundSystem() {
  if (g_sound.device == nullptr) return -1;
  DeleteAllSoundHandles(0);
  if (g_sound.primaryBuffer != nullptr) {
    audio::stop(g_sound.primaryBuffer);
    audio::release(g_sound.primaryBuffer);
    g_sound.primaryBuffer = nullptr;
  }
  if (g_sound.silentBuffer != nullptr) {
    audio::stop(g_sound.silentBuffer);
    audio::release(g_sound.silentBuffer);
    g_sound.silentBuffer = nullptr;
  }
  if (g_sound.beepBuffer != nullptr) {
    audio::release(g_sound.beepBuffer);
    g_sound.beepBuffer = nullptr;
  }
  audio::releaseDevice(g_sound.device);
  // Clearing the pointer lets InitSoundSystem run again and makes a second call here answer -1.
  g_sound.device = nullptr;
  WriteAppLog("DirectSound の終了処理は正常に終了しました\n");
  return 0;
}
