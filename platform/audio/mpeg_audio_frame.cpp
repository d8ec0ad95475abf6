// MPEG audio frame headers after ISO/IEC 11172-3 and 13818-3.
#include "platform/mpeg_audio_frame.h"

namespace platform::mpeg {

namespace {

// Bitrates in kbit/s by [MPEG-1 or not][layer - 1][index].
constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};

}  // namespace

// Reads four bytes, which the caller must have available. `out` is written only on success.
bool parseFrameHeader(const uint8_t* b, FrameHeader* out) {
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  const int versionBits = (b[1] >> 3) & 3;  // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
  const int layerBits = (b[1] >> 1) & 3;    // 3 Layer I, 2 Layer II, 1 Layer III
  const int bitrateIndex = b[2] >> 4;
  const int rateIndex = (b[2] >> 2) & 3;
  // Refusing these reserved values also keeps the lookups below inside their tables: 3 layers, 15
  // bitrates and 3 rates.
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3) return false;

  FrameHeader h;
  h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  h.layer = 4 - layerBits;
  const bool mpeg1 = h.version == 1;
  h.bitrateKbps = kBitrates[mpeg1 ? 0 : 1][h.layer - 1][bitrateIndex];
  // The lower versions halve or quarter the MPEG-1 rate: 44100 becomes 22050 or 11025.
  h.sampleRate = kMpeg1Rates[rateIndex] / (mpeg1 ? 1 : h.version == 2 ? 2 : 4);
  h.padding = (b[2] >> 1) & 1;
  h.channels = (b[3] >> 6) == 3 ? 1 : 2;
  const int bitrate = h.bitrateKbps * 1000;
  if (h.layer == 1) {
    h.samplesPerFrame = 384;
    h.frameBytes = bitrate == 0 ? 0 : (12 * bitrate / h.sampleRate + h.padding) * 4;
  } else {
    h.samplesPerFrame = (h.layer == 3 && !mpeg1) ? 576 : 1152;
    const int factor = (h.layer == 3 && !mpeg1) ? 72 : 144;
    // The factor is samplesPerFrame / 8, turning bits into bytes. At 128 kbit/s and 44100 Hz, 144
    // * 128000 / 44100 rounds down to 417, or 418 with padding.
    h.frameBytes = bitrate == 0 ? 0 : factor * bitrate / h.sampleRate + h.padding;
  }
  *out = h;
  return true;
}

}  // namespace platform::mpeg
