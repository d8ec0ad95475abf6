// Conversion of sound data described by a WAVE format into PCM: PCM passes
// (changing bits or channels at the same rate), MPEG audio goes through
// libmpg123, IMA ADPCM, Microsoft ADPCM, A-law and mu-law are decoded here.
// Any other format is refused with an error result.
//
// Calls that can fail ask the fault hook first ("audioconv.<call>").
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::audioconv {

namespace tag {
constexpr uint16_t Pcm = 0x0001;
constexpr uint16_t MsAdpcm = 0x0002;
constexpr uint16_t ALaw = 0x0006;
constexpr uint16_t MuLaw = 0x0007;
constexpr uint16_t ImaAdpcm = 0x0011;
constexpr uint16_t MpegLayer3 = 0x0055;
}  // namespace tag

// A WAVE format: the fields of its 18-byte record and the bytes after it.
struct WaveFormat {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  const uint8_t* extra = nullptr;
  size_t extraSize = 0;
};

// The PCM format a source converts to: PCM suggests itself, the others
// 16-bit at their own rate and channels.  0, or -1 for a format that cannot
// be converted ("audioconv.suggest").
int suggestPcm(const WaveFormat& source, WaveFormat* target);

struct Converter;

// A conversion from the source format to a PCM target of 8 or 16 bits, 1 or
// 2 channels and the source's rate; null when refused ("audioconv.open").
// The source's extra bytes are read here and not kept.
Converter* open(const WaveFormat& source, const WaveFormat& target);
void close(Converter* converter);

// The PCM bytes that converting these source bytes gives at most, from the
// block sizes or, for MPEG audio, the frame headers (frames at another rate
// counted as what they become at the stream's rate).  Only MPEG frames that
// give no length of their own (free format) can pass it.
size_t destinationSize(Converter* converter, const void* source, size_t sourceBytes);

// Converts whole source blocks while the destination has room; output that
// does not fit waits in the converter for the next call (which may pass no
// source).  `sourceUsed` tells how many source bytes were taken (a
// compressed stream may take them all and keep them); the rest is to be
// offered again.  0, or -1 on corrupt data ("audioconv.convert").
int convert(Converter* converter, const void* source, size_t sourceBytes, void* destination, size_t destinationBytes,
            size_t* sourceUsed, size_t* destinationWritten);

}  // namespace platform::audioconv
