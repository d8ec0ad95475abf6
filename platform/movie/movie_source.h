// The container side of a movie: the file read through the layer's files by
// the library's demuxers (a fixed list of formats, told apart by content,
// with nested opens refused), the chosen video and sound streams, and the
// packets read ahead for one stream while the other is looked for, kept in
// queues of a bounded length.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "platform/file.h"
#include "platform/movie.h"

namespace platform::movie {

// A time that a packet or frame does not carry.
constexpr int64_t kNoTime = INT64_MIN;

class Source {
 public:
  static OpenResult open(std::string_view sjisPath, std::unique_ptr<Source>* out);
  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  AVStream* video() const { return video_; }
  // The first sound stream, or null.
  AVStream* audio() const { return audio_; }
  // Sound packets are kept for a reader from now on (else they are dropped).
  void keepAudio();

  // The next packet of the stream in file order, or null at the end of the
  // file.  The caller frees it.
  AVPacket* nextVideoPacket();
  // The same for sound; null also when the video read ahead for it fills its
  // queue (`*starved` is then true).
  AVPacket* nextAudioPacket(bool* starved);

  // Moves the demuxer to a point at or before `time` (as the container's
  // index or time stamps tell) and empties the queues.  False when the file
  // cannot be sought.
  bool seek(int64_t time);

  // A time stamp of a stream in 100 ns units from the start of the movie;
  // kNoTime for none.
  int64_t toUnits(int64_t timestamp, AVRational timeBase) const;
  // The length of the movie, 0 when unknown.
  int64_t duration() const;
  // The video stream's frame rate as the file gives it ({0, 1} when unknown).
  AVRational frameRate() const;

 private:
  Source() = default;
  struct PacketQueue {
    std::deque<AVPacket*> packets;
    int64_t bytes = 0;
    bool full(AVRational timeBase) const;
    void push(AVPacket* packet);
    AVPacket* pop();
    void clear();
  };
  // Reads one packet into its queue; false at the end of the file or on a
  // read error.
  bool readPacket();
  static int readIo(void* opaque, uint8_t* buffer, int size);
  static int64_t seekIo(void* opaque, int64_t offset, int whence);

  file::File* file_ = nullptr;
  int64_t size_ = 0;
  int64_t position_ = 0;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVStream* video_ = nullptr;
  AVStream* audio_ = nullptr;
  bool keepAudio_ = false;
  bool ended_ = false;
  int64_t origin_ = 0;  // the first frame's time in 100 ns units
  PacketQueue videoQueue_;
  PacketQueue audioQueue_;
};

}  // namespace platform::movie
