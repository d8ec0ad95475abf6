// The MPEG audio container: ID3v2 and ID3v1 tags are skipped, every frame
// header is checked by walking from frame to frame, and the first frame
// gives the Layer-3 format record.  Only Layer III frames with a bitrate in
// their header are taken: other layers would be mislabelled as Layer III,
// and a free-format frame gives no length to walk on.
#include <cstdlib>
#include <cstring>

#include "engine/sound/sound_decode.h"
#include "platform/mpeg_audio_frame.h"

namespace {

constexpr int kId3HeaderSize = 10;
constexpr int kId3FooterSize = 10;
constexpr int kId3v1Size = 128;
constexpr uint8_t kId3FooterFlag = 0x10;

constexpr uint16_t kMpegLayer3IdMpeg = 1;
constexpr uint32_t kMpegLayer3PaddingIso = 0;
constexpr uint16_t kMpegLayer3ExtraSize = 12;
constexpr uint16_t kMpegLayer3CodecDelay = 1393;

enum class Search { Found, End, Invalid };

// Reads on from the stream's position to the next frame header that begins
// before `end`: a 0xFF byte followed by one with its top four bits set.
Search FindFrameHeader(StreamFunctionSet* set, int end, platform::mpeg::FrameHeader* header, int* headerAt) {
  int at = set->tell(set->stream);
  if (at < 0) return Search::End;
  uint8_t b[4];
  for (;;) {
    if (at + 4 > end) return Search::End;
    if (set->read(b, 1, 1, set->stream) != 1) return Search::End;
    ++at;
    if (b[0] != 0xFF) continue;
    if (set->read(b + 1, 1, 1, set->stream) != 1) return Search::End;
    ++at;
    if ((b[1] & 0xF0) != 0xF0) continue;
    if (set->read(b + 2, 1, 2, set->stream) != 2) return Search::End;
    *headerAt = at - 2;
    if (!platform::mpeg::parseFrameHeader(b, header) || header->layer != 3 || header->bitrateKbps == 0) {
      return Search::Invalid;
    }
    return Search::Found;
  }
}

}  // namespace

int ParseMp3Header(StreamFunctionSet* set, WAVEFORMATEX** formatOut, int* formatSizeOut) {
  if (set == nullptr) return -1;
  if (set->seek(set->stream, 0, 0) != 0) return -1;
  const int size = StreamBytesLeft(set);
  if (size < 4) return -1;

  int start = 0;
  uint8_t tag[kId3HeaderSize];
  if (set->read(tag, 1, 3, set->stream) == 3 && std::memcmp(tag, "ID3", 3) == 0) {
    if (set->read(tag + 3, 1, 7, set->stream) != 7) return -1;
    const int tagSize = ((tag[6] & 0x7F) << 21) | ((tag[7] & 0x7F) << 14) | ((tag[8] & 0x7F) << 7) | (tag[9] & 0x7F);
    const bool footer = tag[3] == 4 && (tag[5] & kId3FooterFlag) != 0;
    start = tagSize + kId3HeaderSize + (footer ? kId3FooterSize : 0);
  }
  int audioEnd = size;
  if (size > kId3v1Size) {
    set->seek(set->stream, size - kId3v1Size, 0);
    if (set->read(tag, 1, 3, set->stream) == 3 && std::memcmp(tag, "TAG", 3) == 0) audioEnd = size - kId3v1Size;
  }
  if (start >= audioEnd) return -1;

  // Every frame must have a valid header; each step moves at least one
  // frame length forward.
  platform::mpeg::FrameHeader header;
  int headerAt = 0;
  int at = start;
  for (;;) {
    set->seek(set->stream, at, 0);
    const Search found = FindFrameHeader(set, audioEnd, &header, &headerAt);
    if (found == Search::Invalid) return -1;
    if (found == Search::End) break;
    const int next = headerAt + header.frameBytes;
    if (next >= audioEnd) break;
    at = next;
  }

  set->seek(set->stream, start, 0);
  if (FindFrameHeader(set, audioEnd, &header, &headerAt) != Search::Found) return -1;
  auto* f = static_cast<MPEGLAYER3WAVEFORMAT*>(std::calloc(1, sizeof(MPEGLAYER3WAVEFORMAT)));
  if (f == nullptr) return -1;
  f->format.formatTag = kWaveFormatMpegLayer3;
  f->format.channels = static_cast<uint16_t>(header.channels);
  f->format.samplesPerSec = static_cast<uint32_t>(header.sampleRate);
  f->format.avgBytesPerSec = static_cast<uint32_t>(header.bitrateKbps * 1000 / 8);
  f->format.blockAlign = 1;
  f->format.bitsPerSample = 0;
  f->format.extraSize = kMpegLayer3ExtraSize;
  f->id = kMpegLayer3IdMpeg;
  f->flags = kMpegLayer3PaddingIso;
  f->blockSize = static_cast<uint16_t>(header.frameBytes);
  f->framesPerBlock = 1;
  f->codecDelay = kMpegLayer3CodecDelay;
  set->seek(set->stream, headerAt, 0);
  if (formatOut != nullptr) {
    *formatOut = &f->format;
  } else {
    std::free(f);
  }
  if (formatSizeOut != nullptr) *formatSizeOut = static_cast<int>(sizeof(MPEGLAYER3WAVEFORMAT));
  // The data runs from the first frame to the end of the audio, without an
  // ID3v1 tag behind it.
  return audioEnd - headerAt;
}
