// The sound device: a primary buffer that only stores its format, and
// secondary buffers of any PCM format (8-bit unsigned or 16-bit signed, mono
// or stereo, any rate) that are mixed in software into the host's output.
//
// Every buffer is resampled to the output rate and summed with saturation by
// the device's mixer, under the mixer's lock.  The host decides where the
// mix goes: the SDL host plays it (SDL's audio thread runs the mixer and
// nothing else), the headless host has a null output whose buffers advance
// with the layer clock, so a manual clock drives playback in tests.
//
// Every call that can fail asks the fault hook first ("audio.<call>").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::audio {

struct PcmFormat {
  int channels = 0;       // 1 or 2
  int sampleRate = 0;     // frames per second
  int bitsPerSample = 0;  // 8 (unsigned) or 16 (signed)
  int blockAlign = 0;     // bytes per frame: channels x bits / 8
  int bytesPerSecond = 0;
};

// Rates a secondary buffer accepts.
constexpr int kMinSampleRate = 100;
constexpr int kMaxSampleRate = 200000;
// Larger secondary buffers are refused: sizes fit the engine's int byte
// counts, and positions (frames in 32.32 fixed point) keep room below 2^64
// for the mixer's steps.
constexpr uint32_t kMaxBufferBytes = 0x7FFFFFFFu;

// True when a secondary buffer can hold this format.
bool isSupportedFormat(const PcmFormat& format);

// Capability bits of a device.
namespace cap {
constexpr uint32_t PrimaryMono = 1u << 0;
constexpr uint32_t PrimaryStereo = 1u << 1;
constexpr uint32_t Primary8Bit = 1u << 2;
constexpr uint32_t Primary16Bit = 1u << 3;
constexpr uint32_t SecondaryMono = 1u << 4;
constexpr uint32_t SecondaryStereo = 1u << 5;
constexpr uint32_t Secondary8Bit = 1u << 6;
constexpr uint32_t Secondary16Bit = 1u << 7;
constexpr uint32_t All = 0xFF;
}  // namespace cap

struct DeviceCaps {
  uint32_t flags = cap::All;
  int minSecondaryRate = kMinSampleRate;
  int maxSecondaryRate = 44100;
  // Sound memory on the card: mixing in software, there is none.
  uint32_t totalHardwareBytes = 0;
  uint32_t freeHardwareBytes = 0;
};

// One output the system offers, for the start-up report (Shift-JIS texts).
struct DeviceEntry {
  std::string module;
  std::string description;
};

struct Device;
struct Buffer;

// Opens the host's output; null when there is none ("audio.create").
Device* createDevice();
// Ends the output and frees every buffer still made on the device.
void releaseDevice(Device* device);
// Asks for priority use of the output: 0 or -1 ("audio.priority").
int setPriorityLevel(Device* device);
// 0 or -1 ("audio.caps").
int getCaps(Device* device, DeviceCaps* out);
// The outputs of the host (at least the one in use).
std::vector<DeviceEntry> listDevices(Device* device);

// The primary buffer: holds the chosen output format, is never mixed and
// cannot be locked.  Null on failure ("audio.primary").
Buffer* createPrimaryBuffer(Device* device);
// Stores the primary buffer's format: 0, or -1 for a secondary buffer or a
// format outside 8/16 bits and 1/2 channels ("audio.setFormat").
int setFormat(Buffer* buffer, const PcmFormat& format);
int getFormat(Buffer* buffer, PcmFormat* out);

// A secondary buffer of `bytes` bytes, filled with silence; null when the
// format is not supported, the size is 0 or not a whole number of frames
// ("audio.buffer").
Buffer* createBuffer(Device* device, const PcmFormat& format, uint32_t bytes);
// A secondary buffer whose samples are `block`: `bytes` bytes of sound from
// malloc, which the buffer takes as its own and frees at its release, so a
// decoded sound is never copied into a buffer.  Null as createBuffer
// refuses; the block then stays the caller's.
Buffer* createBufferFromBlock(Device* device, const PcmFormat& format, void* block, uint32_t bytes);

// A lock hands out the bytes from `offset` on: in one region, or in two when
// they wrap past the end (the second starts at 0).  A buffer that is not
// playing hands out its own bytes (it holds still, should it be played
// before the unlock); a playing one hands out a copy whose written bytes
// reach the buffer at unlock.
struct LockedRegions {
  uint8_t* data1 = nullptr;
  uint32_t bytes1 = 0;
  uint8_t* data2 = nullptr;
  uint32_t bytes2 = 0;
};
// -1 for an offset outside the buffer, 0 bytes or more than the buffer
// holds, the primary buffer, or a buffer already locked ("audio.lock").
int lock(Buffer* buffer, uint32_t offset, uint32_t bytes, LockedRegions* out);
// Ends the lock, copying the regions back when they were a copy: -1 when
// they are not the ones handed out ("audio.unlock").
int unlock(Buffer* buffer, const LockedRegions& regions);

// Plays from the current position, once or looped ("audio.play").
int play(Buffer* buffer, bool looping);
int stop(Buffer* buffer);

namespace status {
constexpr uint32_t Playing = 1;
constexpr uint32_t Looping = 4;
}  // namespace status
// The playing bit clears by itself at the end of a buffer played once
// ("audio.status").
int getStatus(Buffer* buffer, uint32_t* out);

// The play position (the byte the mixer takes next) and the write position
// (the first byte that is safe to write, a little ahead while playing), both
// as offsets in the buffer ("audio.position").  A buffer played once that
// ended stands at 0.
int getPosition(Buffer* buffer, uint32_t* play, uint32_t* write);
// Moves the play position to the frame holding `offset`: -1 beyond the end.
int setPosition(Buffer* buffer, uint32_t offset);

void release(Buffer* buffer);

// --- mixing ----------------------------------------------------------------
// The output's frames per second; the output is always 16-bit stereo.
int outputRate(Device* device);
// Mixes the next `frames` frames of every playing buffer into `out`
// (interleaved left, right), advancing their positions exactly as the
// output would.  The output thread calls this; tests may too.
void mix(Device* device, int16_t* out, int frames);

}  // namespace platform::audio
