// Mixing: each playing buffer is read at its own rate with linear
// interpolation between neighbouring frames, summed in 32 bits and clamped
// to 16 bits.  Positions move by the same fixed-point step whether frames
// are mixed or only skipped, so the null output and the real one agree.
#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <array>

namespace platform::audio {

namespace {

constexpr int kChunkFrames = 256;
// The step of a buffer at the output rate: one frame per output frame.
constexpr uint64_t kWholeStep = 1ull << 32;
// Frames skipped in one go: keeps step x frames far below 2^64.
constexpr uint64_t kAdvanceChunk = 1ull << 24;

struct Frame {
  int left;
  int right;
};

// The sample of `bits` bits at `p`, as a signed 16-bit value.
template <int Bits>
int sampleAt(const uint8_t* p) {
  if constexpr (Bits == 8) {
    return (static_cast<int>(p[0]) - 128) * 256;
  } else {
    return static_cast<int>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))));
  }
}

Frame frameAt(const Buffer& b, uint32_t index) {
  const uint8_t* p = b.data.get() + static_cast<size_t>(index) * static_cast<size_t>(b.format.blockAlign);
  auto sample = [&](int channel) {
    return b.format.bitsPerSample == 8 ? sampleAt<8>(p + channel) : sampleAt<16>(p + channel * 2);
  };
  const int left = sample(0);
  return Frame{left, b.format.channels == 2 ? sample(1) : left};
}

int interpolate(int a, int b, uint32_t fraction16) {
  return a + static_cast<int>((static_cast<int64_t>(b - a) * fraction16) >> 16);
}

// Moves a buffer on after its position has grown: a looping buffer wraps,
// one played once stops and goes back to the start.
void settleEnd(Buffer& b) {
  const uint64_t end = static_cast<uint64_t>(b.frames) << 32;
  if (b.position < end) return;
  if (b.looping) {
    b.position %= end;
  } else {
    b.playing = false;
    b.position = 0;
  }
}

void mixBuffer(Buffer& b, int32_t* sums, int frames) {
  for (int i = 0; i < frames && b.playing; ++i) {
    const auto index = static_cast<uint32_t>(b.position >> 32);
    const auto fraction = static_cast<uint32_t>((b.position & 0xFFFFFFFFull) >> 16);
    const Frame a = frameAt(b, index);
    Frame next = a;
    if (fraction != 0) {
      if (index + 1 < b.frames) {
        next = frameAt(b, index + 1);
      } else if (b.looping) {
        next = frameAt(b, 0);
      }
    }
    sums[2 * i] += interpolate(a.left, next.left, fraction);
    sums[2 * i + 1] += interpolate(a.right, next.right, fraction);
    b.position += b.step;
    settleEnd(b);
  }
}

template <int Bits, int Channels>
void addFrames(const uint8_t* p, int stride, int32_t* sums, int frames) {
  for (int i = 0; i < frames; ++i, p += stride) {
    const int left = sampleAt<Bits>(p);
    sums[2 * i] += left;
    sums[2 * i + 1] += Channels == 2 ? sampleAt<Bits>(p + Bits / 8) : left;
  }
}

// A buffer at the output rate standing on a whole frame: each output frame
// is one of its frames as it stands (a fraction of 0 interpolates to the
// frame itself), so runs up to the buffer's end are added without the
// per-frame steps.  Gives mixBuffer's sums and positions.
void mixWholeFrames(Buffer& b, int32_t* sums, int frames) {
  const int stride = b.format.blockAlign;
  for (int i = 0; i < frames && b.playing;) {
    const auto index = static_cast<uint32_t>(b.position >> 32);
    const int run = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(frames - i), b.frames - index));
    const uint8_t* p = b.data.get() + static_cast<size_t>(index) * static_cast<size_t>(stride);
    const bool stereo = b.format.channels == 2;
    if (b.format.bitsPerSample == 8) {
      stereo ? addFrames<8, 2>(p, stride, sums + 2 * i, run) : addFrames<8, 1>(p, stride, sums + 2 * i, run);
    } else {
      stereo ? addFrames<16, 2>(p, stride, sums + 2 * i, run) : addFrames<16, 1>(p, stride, sums + 2 * i, run);
    }
    b.position += static_cast<uint64_t>(run) << 32;
    settleEnd(b);
    i += run;
  }
}

// Moves a buffer on by `frames` output frames without reading it.
void skipFrames(Buffer& b, uint64_t frames) {
  while (frames > 0 && b.playing) {
    const uint64_t n = std::min(frames, kAdvanceChunk);
    b.position += b.step * n;
    settleEnd(b);
    frames -= n;
  }
}

int16_t clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

}  // namespace

Buffer* Mixer::add(std::unique_ptr<Buffer> buffer) {
  buffers_.push_back(std::move(buffer));
  return buffers_.back().get();
}

void Mixer::remove(Buffer* buffer) {
  auto it = std::find_if(buffers_.begin(), buffers_.end(),
                         [buffer](const std::unique_ptr<Buffer>& b) { return b.get() == buffer; });
  if (it != buffers_.end()) buffers_.erase(it);
}

uint64_t Mixer::stepFor(int sampleRate) const {
  return (static_cast<uint64_t>(sampleRate) << 32) / static_cast<uint64_t>(outputRate_);
}

void Mixer::mix(int16_t* out, int frames) {
  std::lock_guard<std::mutex> guard(mutex_);
  frames = std::max(frames, 0);
  // Most periods of a game have nothing to be heard, at most a silent buffer
  // looping to keep the output running: silence, without the sums, and the
  // buffers moved on as mixing them would.
  if (std::none_of(buffers_.begin(), buffers_.end(),
                   [](const std::unique_ptr<Buffer>& b) { return b->sounding() && !b->silent; })) {
    skip(static_cast<uint64_t>(frames));
    std::fill_n(out, 2 * frames, int16_t{0});
    return;
  }
  std::array<int32_t, 2 * kChunkFrames> sums{};
  while (frames > 0) {
    const int n = std::min(frames, kChunkFrames);
    std::fill(sums.begin(), sums.begin() + 2 * n, 0);
    for (auto& b : buffers_) {
      if (!b->sounding()) continue;
      if (b->silent) {
        skipFrames(*b, static_cast<uint64_t>(n));
      } else if (b->step == kWholeStep && (b->position & 0xFFFFFFFFull) == 0 && (b->position >> 32) < b->frames) {
        mixWholeFrames(*b, sums.data(), n);
      } else {
        mixBuffer(*b, sums.data(), n);
      }
    }
    for (int i = 0; i < 2 * n; ++i) out[i] = clamp16(sums[static_cast<size_t>(i)]);
    out += 2 * n;
    frames -= n;
  }
}

void Mixer::advance(uint64_t frames) {
  std::lock_guard<std::mutex> guard(mutex_);
  skip(frames);
}

void Mixer::skip(uint64_t frames) {
  for (auto& b : buffers_) {
    if (b->sounding()) skipFrames(*b, frames);
  }
}

}  // namespace platform::audio
