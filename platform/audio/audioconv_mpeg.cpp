// MPEG audio through libmpg123 in feed mode: source bytes are handed over as
// they come and decoded 16-bit frames are taken out piece by piece, so the
// decoder keeps its own state between calls.
#include <mpg123.h>

#include <memory>
#include <mutex>

#include "platform/audio/audioconv_decoders.h"
#include "platform/mpeg_audio_frame.h"

namespace platform::audioconv {

namespace {

constexpr size_t kPieceSamples = 8192;
constexpr int kMaxEmptyReads = 64;

bool startLibrary() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
  return ready;
}

class MpegDecoder : public Decoder {
 public:
  MpegDecoder(mpg123_handle* handle, uint32_t rate) : handle_(handle), rate_(rate) {}
  ~MpegDecoder() override { mpg123_delete(handle_); }

  long decode(const uint8_t* source, size_t bytes, std::vector<int16_t>& out) override {
    if (bytes > 0 && mpg123_feed(handle_, source, bytes) != MPG123_OK) return -1;
    int16_t piece[kPieceSamples];
    for (int tries = 0; tries < kMaxEmptyReads; ++tries) {
      size_t done = 0;
      const int result = mpg123_read(handle_, piece, sizeof piece, &done);
      out.insert(out.end(), piece, piece + done / sizeof(int16_t));
      // A new format announces itself before the first frame, and a frame
      // may be skipped; more wanted, the end or an error ends this piece
      // (the library skips damaged frames itself).
      if ((result == MPG123_NEW_FORMAT || result == MPG123_OK) && done == 0) continue;
      break;
    }
    return static_cast<long>(bytes);
  }

  // Counts the frames that the headers promise, jumping from frame to frame
  // and moving one byte on where no frame begins.  A frame at another rate
  // counts as what it becomes at the stream's rate, rounded up and one more.
  uint64_t maxFrames(const uint8_t* source, size_t bytes) const override {
    uint64_t frames = 0;
    size_t at = 0;
    while (source != nullptr && at + 4 <= bytes) {
      mpeg::FrameHeader h;
      if (mpeg::parseFrameHeader(source + at, &h) && h.frameBytes > 0) {
        const auto samples = static_cast<uint64_t>(h.samplesPerFrame);
        const auto rate = static_cast<uint64_t>(h.sampleRate);
        frames += rate == rate_ ? samples : (samples * rate_ + rate - 1) / rate + 1;
        at += static_cast<size_t>(h.frameBytes);
      } else {
        ++at;
      }
    }
    return frames;
  }

 private:
  mpg123_handle* handle_;
  uint64_t rate_;  // the rate every frame is decoded at
};

}  // namespace

std::unique_ptr<Decoder> makeMpegDecoder(const WaveFormat& f) {
  if (!startLibrary()) return nullptr;
  int error = 0;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) return nullptr;
  auto decoder = std::make_unique<MpegDecoder>(handle, f.sampleRate);
  // Only the format the source declares: the library fits other frames to it.
  const long rate = static_cast<long>(f.sampleRate);
  if (mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0) != MPG123_OK || mpg123_format_none(handle) != MPG123_OK ||
      mpg123_format(handle, rate, f.channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_open_feed(handle) != MPG123_OK) {
    return nullptr;
  }
  return decoder;
}

}  // namespace platform::audioconv
