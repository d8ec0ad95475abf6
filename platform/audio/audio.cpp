// The sound device and its buffers over the mixer and the host's output.
// Each call brings the mixer up to the present first, then works on the
// buffer under the mixer's lock.
#include "platform/audio.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_output.h"
#include "platform/fault.h"
#include "platform/host.h"
#include "platform/movie.h"

namespace platform::audio {

struct Device {
  std::unique_ptr<Mixer> mixer;
  std::unique_ptr<Output> output;
  DeviceCaps caps;
};

namespace {

// How far the write position runs ahead of the play position while playing.
constexpr int kWriteLeadDivisor = 100;  // a hundredth of a second
// The largest lock copy a buffer keeps for its next lock.
constexpr size_t kKeptStagingBytes = size_t{1} << 20;

void catchUp(Buffer* buffer) { buffer->device->output->catchUp(); }

// Whether `bytes` bytes of samples in `format` are all silence.
bool isSilence(const PcmFormat& format, const uint8_t* p, size_t bytes) {
  const uint8_t silence = format.bitsPerSample == 8 ? 0x80 : 0x00;
  return std::all_of(p, p + bytes, [silence](uint8_t b) { return b == silence; });
}

std::mutex& mutexOf(Buffer* buffer) { return buffer->device->mixer->mutex(); }

// Where the two regions of a lock begin, `first` being the bytes before the
// buffer's end.
struct LockStarts {
  uint8_t* first;
  uint8_t* second;
};
LockStarts lockStarts(Buffer& b, uint32_t first) {
  if (b.lockedInPlace) return {b.data.get() + b.lockOffset, b.data.get()};
  return {b.staging.data(), b.staging.data() + first};
}

bool validPcm(const PcmFormat& f) {
  return (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
         f.blockAlign == f.channels * f.bitsPerSample / 8;
}

}  // namespace

bool isSupportedFormat(const PcmFormat& f) {
  return validPcm(f) && f.sampleRate >= kMinSampleRate && f.sampleRate <= kMaxSampleRate;
}

Device* createDevice() {
  if (fault::fails("audio.create")) return nullptr;
  std::unique_ptr<Output> output = host().openAudioOutput();
  if (!output) return nullptr;
  auto* device = new Device;
  device->mixer = std::make_unique<Mixer>(output->sampleRate());
  device->caps = output->caps();
  device->output = std::move(output);
  device->output->start(device->mixer.get());
  return device;
}

void releaseDevice(Device* device) {
  if (device == nullptr) return;
  // Movies playing on the device let go of their buffers first.
  movie::forgetSoundDevice(device);
  // The output stops taking frames before the mixer and its buffers go.
  device->output.reset();
  delete device;
}

int setPriorityLevel(Device* device) {
  if (device == nullptr || fault::fails("audio.priority")) return -1;
  return 0;
}

int getCaps(Device* device, DeviceCaps* out) {
  if (device == nullptr || out == nullptr || fault::fails("audio.caps")) return -1;
  *out = device->caps;
  return 0;
}

std::vector<DeviceEntry> listDevices(Device* device) {
  if (device == nullptr) return {};
  return device->output->devices();
}

Buffer* createPrimaryBuffer(Device* device) {
  if (device == nullptr || fault::fails("audio.primary")) return nullptr;
  auto buffer = std::make_unique<Buffer>();
  buffer->device = device;
  buffer->primary = true;
  // The output's own format until one is set.
  buffer->format = PcmFormat{2, device->mixer->outputRate(), 16, 4, device->mixer->outputRate() * 4};
  std::lock_guard<std::mutex> guard(device->mixer->mutex());
  return device->mixer->add(std::move(buffer));
}

int setFormat(Buffer* buffer, const PcmFormat& format) {
  if (buffer == nullptr || !buffer->primary || fault::fails("audio.setFormat")) return -1;
  if (!validPcm(format) || format.sampleRate <= 0) return -1;
  std::lock_guard<std::mutex> guard(mutexOf(buffer));
  buffer->format = format;
  return 0;
}

int getFormat(Buffer* buffer, PcmFormat* out) {
  if (buffer == nullptr || out == nullptr) return -1;
  std::lock_guard<std::mutex> guard(mutexOf(buffer));
  *out = buffer->format;
  return 0;
}

namespace {

// A secondary buffer that owns `samples`, `bytes` long, in an accepted
// format and size.
Buffer* addBuffer(Device* device, const PcmFormat& format, uint8_t* samples, uint32_t bytes, bool silent) {
  auto buffer = std::make_unique<Buffer>();
  buffer->device = device;
  buffer->format = format;
  buffer->data.reset(samples);
  buffer->bytes = bytes;
  buffer->silent = silent;
  buffer->frames = bytes / static_cast<uint32_t>(format.blockAlign);
  buffer->step = device->mixer->stepFor(format.sampleRate);
  device->output->catchUp();
  std::lock_guard<std::mutex> guard(device->mixer->mutex());
  return device->mixer->add(std::move(buffer));
}

bool acceptsBuffer(Device* device, const PcmFormat& format, uint32_t bytes) {
  if (device == nullptr || fault::fails("audio.buffer")) return false;
  if (!isSupportedFormat(format) || bytes == 0 || bytes > kMaxBufferBytes) return false;
  return bytes % static_cast<uint32_t>(format.blockAlign) == 0;
}

}  // namespace

Buffer* createBuffer(Device* device, const PcmFormat& format, uint32_t bytes) {
  if (!acceptsBuffer(device, format, bytes)) return nullptr;
  // Zeroed pages cost nothing until written: 16-bit silence is free.
  auto* samples = static_cast<uint8_t*>(format.bitsPerSample == 8 ? std::malloc(bytes) : std::calloc(bytes, 1));
  if (samples == nullptr) return nullptr;
  if (format.bitsPerSample == 8) std::memset(samples, 0x80, bytes);
  return addBuffer(device, format, samples, bytes, true);
}

Buffer* createBufferFromBlock(Device* device, const PcmFormat& format, void* block, uint32_t bytes) {
  if (block == nullptr || !acceptsBuffer(device, format, bytes)) return nullptr;
  return addBuffer(device, format, static_cast<uint8_t*>(block), bytes, false);
}

int lock(Buffer* buffer, uint32_t offset, uint32_t bytes, LockedRegions* out) {
  if (buffer == nullptr || out == nullptr || fault::fails("audio.lock")) return -1;
  std::lock_guard<std::mutex> guard(mutexOf(buffer));
  const auto size = buffer->bytes;
  if (buffer->primary || buffer->locked || offset >= size || bytes == 0 || bytes > size) return -1;
  const uint32_t first = std::min(bytes, size - offset);
  buffer->locked = true;
  buffer->lockOffset = offset;
  buffer->lockBytes = bytes;
  // Nothing reads an idle buffer: a whole sound is written into it without
  // a second copy of it.
  buffer->lockedInPlace = !buffer->playing;
  if (!buffer->lockedInPlace) {
    buffer->staging.resize(bytes);
    std::memcpy(buffer->staging.data(), buffer->data.get() + offset, first);
    std::memcpy(buffer->staging.data() + first, buffer->data.get(), bytes - first);
  }
  const LockStarts starts = lockStarts(*buffer, first);
  *out = LockedRegions{starts.first, first, bytes > first ? starts.second : nullptr, bytes - first};
  return 0;
}

int unlock(Buffer* buffer, const LockedRegions& regions) {
  if (buffer == nullptr || fault::fails("audio.unlock")) return -1;
  std::lock_guard<std::mutex> guard(mutexOf(buffer));
  if (!buffer->locked) return -1;
  const auto size = buffer->bytes;
  const uint32_t locked = buffer->lockBytes;
  const uint32_t first = std::min(locked, size - buffer->lockOffset);
  const LockStarts starts = lockStarts(*buffer, first);
  if (regions.data1 != starts.first || regions.bytes1 > first ||
      (regions.bytes2 > 0 && (regions.data2 != starts.second || regions.bytes2 > locked - first))) {
    return -1;
  }
  if (!buffer->lockedInPlace) {
    std::memcpy(buffer->data.get() + buffer->lockOffset, buffer->staging.data(), regions.bytes1);
    std::memcpy(buffer->data.get(), buffer->staging.data() + first, regions.bytes2);
    // A large copy is not kept for the buffer's life; a ring's refills keep theirs.
    if (buffer->staging.capacity() > kKeptStagingBytes) std::vector<uint8_t>().swap(buffer->staging);
  }
  // Only the locked bytes can have changed (written in place or copied back).
  buffer->silent = buffer->silent && isSilence(buffer->format, buffer->data.get() + buffer->lockOffset, first) &&
                   isSilence(buffer->format, buffer->data.get(), locked - first);
  buffer->locked = false;
  buffer->lockedInPlace = false;
  return 0;
}

int play(Buffer* buffer, bool looping) {
  if (buffer == nullptr || fault::fails("audio.play")) return -1;
  catchUp(buffer);
  std::lock_guard<std::mutex> guard(mutexOf(buffer));
  buffer->playing = true;
  buffer->looping = looping;
  return 0;
}

int stop(Buffer* buffer) {
  if (buffer == nullptr) return -1;
  catchUp(buffer);
  std::lock_guard<std::mutex> guard(mutexOf(buffer));
  buffer->playing = false;
  return 0;
}

int getStatus(Buffer* buffer, uint32_t* out) {
  if (buffer == nullptr || out == nullptr || fault::fails("audio.status")) return -1;
  catchUp(buffer);
  std::lock_guard<std::mutex> guard(mutexOf(buffer));
  *out = buffer->playing ? (status::Playing | (buffer->looping ? status::Looping : 0u)) : 0u;
  return 0;
}

int getPosition(Buffer* buffer, uint32_t* play, uint32_t* write) {
  if (buffer == nullptr || fault::fails("audio.position")) return -1;
  catchUp(buffer);
  std::lock_guard<std::mutex> guard(mutexOf(buffer));
  const auto block = static_cast<uint32_t>(buffer->format.blockAlign);
  const uint32_t at = static_cast<uint32_t>(buffer->position >> 32) * block;
  uint32_t ahead = at;
  if (buffer->playing && buffer->bytes > 0) {
    const auto lead = static_cast<uint32_t>(buffer->format.sampleRate / kWriteLeadDivisor) * block;
    ahead = static_cast<uint32_t>((uint64_t{at} + lead) % buffer->bytes);
  }
  if (play != nullptr) *play = at;
  if (write != nullptr) *write = ahead;
  return 0;
}

int setPosition(Buffer* buffer, uint32_t offset) {
  if (buffer == nullptr || buffer->primary || fault::fails("audio.setPosition")) return -1;
  catchUp(buffer);
  std::lock_guard<std::mutex> guard(mutexOf(buffer));
  if (offset >= buffer->bytes) return -1;
  buffer->position = static_cast<uint64_t>(offset / static_cast<uint32_t>(buffer->format.blockAlign)) << 32;
  return 0;
}

void release(Buffer* buffer) {
  if (buffer == nullptr) return;
  Mixer& mixer = *buffer->device->mixer;
  std::lock_guard<std::mutex> guard(mixer.mutex());
  mixer.remove(buffer);
}

int outputRate(Device* device) { return device == nullptr ? 0 : device->mixer->outputRate(); }

void mix(Device* device, int16_t* out, int frames) {
  if (device == nullptr || out == nullptr || frames <= 0) return;
  device->mixer->mix(out, frames);
}

}  // namespace platform::audio
