// The sound of a movie: its first sound stream decoded, resampled to 16-bit
// stereo at the stream's own rate and written ahead of the play position into
// a looping ring buffer of the sound device.  The sound keeps to the time
// stamps of the stream: what comes too late for its place in the ring is
// dropped, a gap is filled with silence.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/movie/movie_source.h"

namespace platform::movie {

class Sound {
 public:
  // The sound of the source on the device; null when there is nothing to
  // play (no device, no sound stream, no decoder).  `*refused` is true when
  // the device refused the buffer ("movie.audio").
  static std::unique_ptr<Sound> create(Source& source, audio::Device* device, bool* refused);
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  audio::Device* device() const { return device_; }
  void start();
  void stop();
  // Drops everything decoded and starts the ring again at `time` (after a
  // seek of the source).
  void restart(int64_t time);
  // Writes what the ring has room for.
  void topUp();

 private:
  // Decoded frames waiting for their place in the ring: interleaved
  // left and right samples from the frame `start` of the stream on.
  struct Chunk {
    int64_t start = 0;
    std::vector<int16_t> samples;
    int64_t used = 0;  // frames already written or dropped
    int64_t frames() const { return static_cast<int64_t>(samples.size() / 2); }
  };

  Sound(Source& source, audio::Device* device) : source_(source), device_(device) {}
  // Decodes until one more chunk is queued; false when none came (the end of
  // the sound, or the video read ahead for it is full).
  bool decodeMore();
  bool queueFrame(const AVFrame* frame);
  bool ensureResampler(const AVFrame* frame);
  // Writes `frames` frames (silence for null samples) at the write position.
  void write(const int16_t* samples, int64_t frames);
  void accountPlayed();

  Source& source_;
  audio::Device* device_;
  audio::Buffer* buffer_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int resamplerFormat_ = -1;
  int resamplerRate_ = 0;
  AVChannelLayout resamplerLayout_{};
  int rate_ = 0;
  int64_t ringFrames_ = 0;
  std::deque<Chunk> pcm_;
  int64_t queuedFrames_ = 0;
  int64_t nextStart_ = 0;  // where a chunk without a time stamp goes
  bool draining_ = false;
  bool ended_ = false;
  bool playing_ = false;
  // Frames of the stream: the one at ring offset 0, the one at the play
  // position, the next one to write.
  int64_t ringBase_ = 0;
  int64_t playFrame_ = 0;
  int64_t writeFrame_ = 0;
  uint32_t lastPlayOffset_ = 0;
};

}  // namespace platform::movie
