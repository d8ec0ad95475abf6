// BMP and WAVE writers (see media_files.h).
#include "media_files.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace gamedata {

namespace {

// Serialises pictures and sound samples by building the whole file in a string and writing it in
// one go. Put16 and Put32 emit the low byte first, whatever the machine's byte order, as both
// formats require. Each writer computes its sizes before the header, since those fields precede
// the data, and returns the result of WriteAll.
void Put16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // After a failed open this write does nothing and the stream stays in its failed state, so the
  // function returns false.
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

bool WriteBmp(const std::string& path, const Canvas& canvas) {
  constexpr uint32_t kFileHeaderSize = 14;
  constexpr uint32_t kInfoHeaderSize = 40;
  const auto width = static_cast<uint32_t>(canvas.width());
  const auto height = static_cast<uint32_t>(canvas.height());
  // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes and takes 16.
  const uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
  const uint32_t imageSize = rowBytes * height;

  std::string out;
  out += "BM";
  Put32(&out, kFileHeaderSize + kInfoHeaderSize + imageSize);
  Put32(&out, 0);
  Put32(&out, kFileHeaderSize + kInfoHeaderSize);
  Put32(&out, kInfoHeaderSize);
  Put32(&out, width);
  Put32(&out, height);  // positive: bottom row first
  Put16(&out, 1);       // planes
  Put16(&out, 24);      // bits per pixel
  Put32(&out, 0);       // no compression
  Put32(&out, imageSize);
  Put32(&out, 2835);  // 72 dpi
  Put32(&out, 2835);
  Put32(&out, 0);
  Put32(&out, 0);

  const std::vector<uint8_t> rows = canvas.bgrRows();
  // Testing before decrementing lets the unsigned counter reach row 0 and stop; height 2 visits
  // rows 1 and 0, matching the bottom-up order.
  for (uint32_t y = height; y-- > 0;) {
    const auto* row = reinterpret_cast<const char*>(rows.data() + static_cast<size_t>(y) * width * 3);
    out.append(row, width * 3);
    out.append(rowBytes - width * 3, '\0');
  }
  return WriteAll(path, out);
}

bool WriteWav(const std::string& path, const std::vector<double>& samples, int sampleRate) {
  constexpr uint32_t kChannels = 1;
  constexpr uint32_t kBits = 16;
  const uint32_t blockAlign = kChannels * kBits / 8;
  const auto dataBytes = static_cast<uint32_t>(samples.size()) * blockAlign;

  std::string out;
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36.
  Put32(&out, 36 + dataBytes);
  out += "WAVEfmt ";
  Put32(&out, 16);
  Put16(&out, 1);  // PCM
  Put16(&out, kChannels);
  Put32(&out, static_cast<uint32_t>(sampleRate));
  Put32(&out, static_cast<uint32_t>(sampleRate) * blockAlign);
  Put16(&out, blockAlign);
  Put16(&out, kBits);
  out += "data";
  Put32(&out, dataBytes);
  for (double s : samples) {
    const long v = std::lround(std::clamp(s, -1.0, 1.0) * 32767.0);
    // Going through int16_t and uint16_t keeps the two's complement bits: -1 is stored as FF FF.
    Put16(&out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))));
  }
  return WriteAll(path, out);
}

}  // namespace gamedata
