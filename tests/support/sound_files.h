// Sound files built in memory for the tests: RIFF WAVE chunks and files,
// PCM ramps and tones, and MPEG audio frames.
#pragma once

#include <cstdint>
#include <string>

namespace soundtest {

std::string Le16(int value);
std::string Le32(uint32_t value);
// A RIFF chunk, padded to an even size.
std::string Chunk(const std::string& id, const std::string& body);
std::string FmtBody(int tag, int channels, int rate, int bits, int blockAlign);
std::string Riff(const std::string& type, const std::string& chunks);
std::string PcmWave(int channels, int rate, int bits, const std::string& data);
// 16-bit frames whose left sample is first + frame index and right sample its
// negation (mono: left only).
std::string Ramp16(int frames, int channels, int first);
// A second of a 440 Hz tone, 44100 Hz 16-bit stereo.
std::string ToneWave(int frames);

// A stream of MPEG audio frames with zero data: by default MPEG-1 Layer III
// (header bytes FF FB), 128 kbit/s at 44100 Hz (third byte 90), 417 bytes.
std::string Mp3Frames(int count, uint8_t headerByte2 = 0x90, int frameBytes = 417, uint8_t headerByte1 = 0xFB);

}  // namespace soundtest
