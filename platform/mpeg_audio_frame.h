// The 4-byte header of an MPEG audio frame (MPEG-1, MPEG-2 and MPEG-2.5,
// Layers I to III): what it says and how long its frame is.
#pragma once

#include <cstdint>

namespace platform::mpeg {

struct FrameHeader {
  int version = 0;      // 1 for MPEG-1, 2 for MPEG-2, 25 for MPEG-2.5
  int layer = 0;        // 1, 2 or 3
  int bitrateKbps = 0;  // 0 for a free-format frame
  int sampleRate = 0;
  int padding = 0;
  int channels = 0;
  int frameBytes = 0;  // 0 for a free-format frame, whose length the header does not give
  int samplesPerFrame = 0;
};

// False when the bytes are no frame header: no 11-bit sync, a reserved
// version, layer or rate, or bitrate index 15.
bool parseFrameHeader(const uint8_t* bytes, FrameHeader* out);

}  // namespace platform::mpeg
