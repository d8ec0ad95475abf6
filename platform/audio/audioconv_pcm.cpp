// Decoders of uncompressed and companded data: PCM of 8 or 16 bits, and the
// A-law and mu-law codes of one byte per sample.
#include <algorithm>
#include <memory>

#include "platform/audio/audioconv_decoders.h"

namespace platform::audioconv {

namespace {

// Frames decoded per call, to keep the waiting samples small.
constexpr size_t kFramesPerPiece = 4096;

class PcmDecoder : public Decoder {
 public:
  PcmDecoder(int channels, int bits) : channels_(channels), bits_(bits) {}

  long decode(const uint8_t* source, size_t bytes, std::vector<int16_t>& out) override {
    // One frame holds one sample per channel, so 16-bit stereo gives 2 * 16 / 8 = 4 bytes. Of 10
    // source bytes, 8 are taken as two frames; the partial frame stays with the caller to be
    // offered again.
    const size_t block = static_cast<size_t>(channels_ * bits_ / 8);
    const size_t frames = std::min(bytes / block, kFramesPerPiece);
    const size_t samples = frames * static_cast<size_t>(channels_);
    for (size_t i = 0; i < samples; ++i) {
      if (bits_ == 8) {
        // Unsigned 8-bit samples rest at 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        out.push_back(static_cast<int16_t>((source[i] - 128) * 256));
      } else {
        out.push_back(readLe16(source + 2 * i));
      }
    }
    return static_cast<long>(frames * block);
  }

  uint64_t maxFrames(const uint8_t*, size_t bytes) const override {
    return bytes / static_cast<size_t>(channels_ * bits_ / 8);
  }

 private:
  int channels_;
  int bits_;
};

// The XOR restores the inverted even bits; then a set top bit means positive. Code 0xD5 gives
// 0x80: segment 0, so +8.
int16_t decodeALaw(uint8_t code) {
  const int a = code ^ 0x55;
  int magnitude = (a & 0x0F) << 4;
  const int segment = (a & 0x70) >> 4;
  if (segment == 0) {
    magnitude += 8;
  } else {
    // 0x100 is the implied leading bit and 8 half a step. Code 0xAA gives 0xFF: (0xF0 + 0x108) <<
    // 6 = 32256.
    magnitude = (magnitude + 0x108) << (segment - 1);
  }
  return static_cast<int16_t>((a & 0x80) != 0 ? magnitude : -magnitude);
}

// All bits arrive inverted, and the bias 0x84 is added before the shift and removed after it. Code
// 0xFF gives 0; code 0x00 gives 132 - (252 << 7) = -32124.
int16_t decodeMuLaw(uint8_t code) {
  const int u = ~code & 0xFF;
  const int magnitude = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
  return static_cast<int16_t>((u & 0x80) != 0 ? 0x84 - magnitude : magnitude - 0x84);
}

class CompandedDecoder : public Decoder {
 public:
  CompandedDecoder(int channels, bool aLaw) : channels_(channels), aLaw_(aLaw) {}

  long decode(const uint8_t* source, size_t bytes, std::vector<int16_t>& out) override {
    const auto block = static_cast<size_t>(channels_);
    const size_t frames = std::min(bytes / block, kFramesPerPiece);
    for (size_t i = 0; i < frames * block; ++i) {
      out.push_back(aLaw_ ? decodeALaw(source[i]) : decodeMuLaw(source[i]));
    }
    return static_cast<long>(frames * block);
  }

  uint64_t maxFrames(const uint8_t*, size_t bytes) const override { return bytes / static_cast<size_t>(channels_); }

 private:
  int channels_;
  bool aLaw_;
};

}  // namespace

std::unique_ptr<Decoder> makePcmDecoder(const WaveFormat& f) {
  // The decoder works out its block from channels and bits, so a format whose blockAlign disagrees
  // would be read out of step.
  if ((f.bitsPerSample != 8 && f.bitsPerSample != 16) || f.blockAlign != f.channels * f.bitsPerSample / 8) {
    return nullptr;
  }
  return std::make_unique<PcmDecoder>(f.channels, f.bitsPerSample);
}

std::unique_ptr<Decoder> makeCompandedDecoder(const WaveFormat& f) {
  if (f.bitsPerSample != 8 || f.blockAlign != f.channels) return nullptr;
  // Every tag other than ALaw is decoded as mu-law here, so the caller must have chosen by tag
  // already.
  return std::make_unique<CompandedDecoder>(f.channels, f.tag == tag::ALaw);
}

}  // namespace platform::audioconv
