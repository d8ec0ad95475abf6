// The decoders behind the format conversion: each turns its source bytes
// into 16-bit samples at the source's channels and rate; the conversion
// then fits them to the target's bits and channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audioconv.h"

namespace platform::audioconv {

class Decoder {
 public:
  virtual ~Decoder() = default;

  // Decodes the next piece (one block, or what is ready) and appends its
  // samples, interleaved, to `out`.  Answers the source bytes taken, or -1
  // for corrupt data; taking and giving nothing means more source is needed.
  virtual long decode(const uint8_t* source, size_t bytes, std::vector<int16_t>& out) = 0;

  // The most frames that these source bytes can give (MPEG: as the frame
  // headers promise).
  virtual uint64_t maxFrames(const uint8_t* source, size_t bytes) const = 0;
};

// Each answers null for a format it cannot decode.
std::unique_ptr<Decoder> makePcmDecoder(const WaveFormat& format);
std::unique_ptr<Decoder> makeCompandedDecoder(const WaveFormat& format);  // A-law, mu-law
std::unique_ptr<Decoder> makeImaAdpcmDecoder(const WaveFormat& format);
std::unique_ptr<Decoder> makeMsAdpcmDecoder(const WaveFormat& format);
std::unique_ptr<Decoder> makeMpegDecoder(const WaveFormat& format);

inline int16_t readLe16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

}  // namespace platform::audioconv
