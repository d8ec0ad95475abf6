/*
 * Assembles sound files from the inside out. Le16 and Le32 make the fields, Chunk and FmtBody the
 * chunks, and Riff the enclosing file, which PcmWave combines for plain PCM. Ramp16 yields bare
 * samples and ToneWave a finished file, while Mp3Frames stands apart, repeating one frame of
 * header bytes and zeros.
 */
#include "support/sound_files.h"

#include <cmath>
#include <numbers>

namespace soundtest {

std::string Le16(int value) {
  // Negative values wrap to two's complement: -2 becomes FE FF.
  const auto u = static_cast<uint16_t>(value);
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

std::string Le32(uint32_t value) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return s;
}

std::string Chunk(const std::string& id, const std::string& body) {
  // The size leaves out the pad byte: a 3-byte body is stated as 3 but takes 8 + 3 + 1 = 12 bytes.
  std::string s = id + Le32(static_cast<uint32_t>(body.size())) + body;
  if (body.size() % 2 != 0) s.push_back('\0');
  return s;
}

std::string FmtBody(int tag, int channels, int rate, int bits, int blockAlign) {
  return Le16(tag) + Le16(channels) + Le32(static_cast<uint32_t>(rate)) +
         Le32(static_cast<uint32_t>(rate * blockAlign)) + Le16(blockAlign) + Le16(bits);
}

std::string Riff(const std::string& type, const std::string& chunks) {
  // The 4 counts the type, which lies inside the sized part.
  return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + type + chunks;
}

std::string PcmWave(int channels, int rate, int bits, const std::string& data) {
  return Riff("WAVE", Chunk("fmt ", FmtBody(1, channels, rate, bits, channels * bits / 8)) + Chunk("data", data));
}

std::string Ramp16(int frames, int channels, int first) {
  std::string s;
  for (int i = 0; i < frames; ++i) {
    s += Le16(first + i);
    if (channels == 2) s += Le16(-(first + i));
  }
  return s;
}

std::string ToneWave(int frames) {
  std::string data;
  for (int i = 0; i < frames; ++i) {
    const int v = static_cast<int>(12000 * std::sin(2 * std::numbers::pi * 440 * i / 44100.0));
    data += Le16(v) + Le16(v);
  }
  return PcmWave(2, 44100, 16, data);
}

std::string Mp3Frames(int count, uint8_t headerByte2, int frameBytes, uint8_t headerByte1) {
  std::string frame(static_cast<size_t>(frameBytes), '\0');
  // The three header bytes need frameBytes to be at least 3.
  frame[0] = static_cast<char>(0xFF);
  frame[1] = static_cast<char>(headerByte1);
  frame[2] = static_cast<char>(headerByte2);
  std::string s;
  for (int i = 0; i < count; ++i) s += frame;
  return s;
}

}  // namespace soundtest
