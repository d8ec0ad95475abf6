// The container side of a movie over the layer's files and the library's
// demuxers.
#include "platform/movie/movie_source.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/fault.h"

namespace platform::movie {

namespace {

// The container formats a movie may be in, by the demuxers' names.  Picture,
// sound-only, playlist and raw-data formats are left out: a file the picture
// loaders refused must not turn into a movie by way of one of them.
constexpr const char* kTakenFormats = "avi,mpeg,mpegts,mpegvideo,asf,mov,mp4,matroska,webm,ogg,flv";

constexpr int kIoBufferSize = 32768;
// What one stream may have queued while the other one is read for.
constexpr int64_t kQueueSpan = 2 * kUnitsPerSecond;
// Packet and byte limits bound a queue even when its packets carry no time stamps, where the span
// cannot be measured.
constexpr size_t kQueueMaxPackets = 1024;
constexpr int64_t kQueueMaxBytes = int64_t{32} << 20;
constexpr AVRational kUnitBase{1, static_cast<int>(kUnitsPerSecond)};

// A container asking for a further file or address gets none.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// The decoding stamp comes first because it normally rises in file order, while presentation
// stamps can step back where pictures are stored out of display order.
int64_t PacketStamp(const AVPacket* packet) { return packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts; }

}  // namespace

// Any one limit makes the queue full. The span needs two stamped packets and must exceed the
// limit: at a time base of 1/90000, stamps 0 and 180000 lie exactly 2 s apart and are not full, 0
// and 183000 are.
bool Source::PacketQueue::full(AVRational timeBase) const {
  if (packets.size() >= kQueueMaxPackets || bytes >= kQueueMaxBytes) return true;
  if (packets.size() < 2) return false;
  int64_t first = PacketStamp(packets.front());
  int64_t last = PacketStamp(packets.back());
  if (first == AV_NOPTS_VALUE || last == AV_NOPTS_VALUE) return false;
  first = av_rescale_q(first, timeBase, kUnitBase);
  last = av_rescale_q(last, timeBase, kUnitBase);
  int64_t span = 0;
  return !__builtin_sub_overflow(last, first, &span) && span > kQueueSpan;
}

// The queue owns the packet from here until pop hands it on or clear frees it.
void Source::PacketQueue::push(AVPacket* packet) {
  packets.push_back(packet);
  bytes += packet->size;
}

// The queue must not be empty. The caller takes over the packet and has to free it.
AVPacket* Source::PacketQueue::pop() {
  AVPacket* packet = packets.front();
  packets.pop_front();
  bytes -= packet->size;
  return packet;
}

void Source::PacketQueue::clear() {
  // av_packet_free nulls only the loop's copy of the pointer, so the deque holds dangling pointers
  // until it is cleared.
  for (AVPacket* packet : packets) av_packet_free(&packet);
  packets.clear();
  bytes = 0;
}

// Each early return destroys the half-built Source, whose destructor copes with members still
// null; `*out` stays empty unless the result is Ok.
OpenResult Source::open(std::string_view sjisPath, std::unique_ptr<Source>* out) {
  out->reset();
  if (fault::fails("movie.open")) return OpenResult::CannotOpen;
  std::unique_ptr<Source> s(new Source);
  s->file_ = file::open(sjisPath, false);
  if (s->file_ == nullptr) return OpenResult::CannotOpen;
  s->size_ = file::size(s->file_);
  if (s->size_ < 0) return OpenResult::CannotOpen;

  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) return OpenResult::CannotOpen;
  // The context keeps the raw Source pointer for its callbacks, so the object must stay at this
  // heap address as long as the context lives.
  s->io_ = avio_alloc_context(buffer, kIoBufferSize, 0, s.get(), &Source::readIo, nullptr, &Source::seekIo);
  if (s->io_ == nullptr) {
    // No context owns the buffer yet, so it is freed by hand; from here on the destructor frees it
    // through io_.
    av_free(buffer);
    return OpenResult::CannotOpen;
  }
  // The format is found from the bytes alone: no file name reaches the
  // library, so neither its protocols nor its guesses by extension apply.
  const AVInputFormat* format = nullptr;
  // A demuxer's name may itself be a comma list, such as "matroska,webm"; one shared entry is
  // enough to match. Probing rewinds the context, so the demuxer still starts at the first byte.
  if (av_probe_input_buffer2(s->io_, &format, "", nullptr, 0, 0) < 0 || format == nullptr ||
      av_match_list(format->name, kTakenFormats, ',') <= 0) {
    return OpenResult::CannotOpen;
  }
  s->format_ = avformat_alloc_context();
  if (s->format_ == nullptr) return OpenResult::CannotOpen;
  s->format_->pb = s->io_;
  // With this flag the library leaves pb alone when it closes the input, and the destructor frees
  // it.
  s->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  s->format_->io_open = &RefuseNestedOpen;
  // The format context frees this string with the library's allocator, so it gets a copy and not
  // the constant.
  s->format_->format_whitelist = av_strdup(kTakenFormats);
  // On failure the library frees the context and nulls format_, so the destructor does not close
  // it again.
  if (avformat_open_input(&s->format_, "", format, nullptr) < 0) return OpenResult::CannotOpen;
  // A size the header claims is refused before any frame is decoded, even
  // when the frames themselves would tell another.
  for (unsigned i = 0; i < s->format_->nb_streams; ++i) {
    const AVCodecParameters* p = s->format_->streams[i]->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && (p->width > kMaxFrameSide || p->height > kMaxFrameSide)) {
      return OpenResult::BadFrameSize;
    }
  }
  if (avformat_find_stream_info(s->format_, nullptr) < 0) return OpenResult::CannotOpen;

  for (unsigned i = 0; i < s->format_->nb_streams; ++i) {
    AVStream* stream = s->format_->streams[i];
    const AVMediaType type = stream->codecpar->codec_type;
    // An attached picture, such as cover art, is listed as a video stream too and must not be
    // taken for the movie.
    if (type == AVMEDIA_TYPE_VIDEO && s->video_ == nullptr &&
        (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
      s->video_ = stream;
    } else if (type == AVMEDIA_TYPE_AUDIO && s->audio_ == nullptr) {
      s->audio_ = stream;
    }
  }
  if (s->video_ == nullptr || avcodec_find_decoder(s->video_->codecpar->codec_id) == nullptr) {
    return OpenResult::CannotOpen;
  }
  const int width = s->video_->codecpar->width;
  const int height = s->video_->codecpar->height;
  // Checked again because reading the stream info can fill in or change the size the header gave.
  if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide) return OpenResult::BadFrameSize;
  for (unsigned i = 0; i < s->format_->nb_streams; ++i) {
    AVStream* stream = s->format_->streams[i];
    // This discards the sound stream as well, until keepAudio turns it back on.
    if (stream != s->video_) stream->discard = AVDISCARD_ALL;
  }
  // Time 0 is the first frame: sound from before it is dropped.
  if (s->video_->start_time != AV_NOPTS_VALUE) {
    s->origin_ = av_rescale_q(s->video_->start_time, s->video_->time_base, kUnitBase);
  } else if (s->format_->start_time != AV_NOPTS_VALUE) {
    s->origin_ = av_rescale_q(s->format_->start_time, AV_TIME_BASE_Q, kUnitBase);
  }
  *out = std::move(s);
  return OpenResult::Ok;
}

Source::~Source() {
  videoQueue_.clear();
  audioQueue_.clear();
  // The demuxer goes before the I/O context it reads through, and the file its callbacks use goes
  // last.
  if (format_ != nullptr) avformat_close_input(&format_);
  if (io_ != nullptr) {
    // Freed through the context because the library may have replaced the buffer that open
    // allocated.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (file_ != nullptr) file::close(file_);
}

void Source::keepAudio() {
  if (audio_ == nullptr) return;
  audio_->discard = AVDISCARD_DEFAULT;
  keepAudio_ = true;
}

// A read error counts as the end, and ended_ then stops further reads until a seek succeeds. A
// failed packet allocation returns false without setting it.
bool Source::readPacket() {
  if (ended_) return false;
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr) return false;
  if (av_read_frame(format_, packet) < 0) {
    av_packet_free(&packet);
    ended_ = true;
    return false;
  }
  if (packet->stream_index == video_->index) {
    videoQueue_.push(packet);
  } else if (keepAudio_ && audio_ != nullptr && packet->stream_index == audio_->index) {
    audioQueue_.push(packet);
    // Sound far ahead of the pictures in the file: the oldest goes.
    while (audioQueue_.full(audio_->time_base)) {
      // The loop ends at the latest with an empty queue, which is never full.
      AVPacket* old = audioQueue_.pop();
      av_packet_free(&old);
    }
  } else {
    av_packet_free(&packet);
  }
  return true;
}

AVPacket* Source::nextVideoPacket() {
  while (videoQueue_.packets.empty()) {
    if (!readPacket()) return nullptr;
  }
  return videoQueue_.pop();
}

AVPacket* Source::nextAudioPacket(bool* starved) {
  *starved = false;
  if (!keepAudio_ || audio_ == nullptr) return nullptr;
  while (audioQueue_.packets.empty()) {
    // Tested before each read, since looking for sound may queue video packets. Taking video
    // packets makes room, and a later call can go on.
    if (videoQueue_.full(video_->time_base)) {
      *starved = true;
      return nullptr;
    }
    if (!readPacket()) return nullptr;
  }
  return audioQueue_.pop();
}

bool Source::seek(int64_t time) {
  int64_t stamp = 0;
  // Adding origin_ returns to the container's own time line, the reverse of toUnits. With 100 ns
  // units, time 25000000 and origin 5000000 give 30000000, or 3000000 in the microseconds that
  // stream index -1 calls for.
  if (__builtin_add_overflow(std::max<int64_t>(time, 0), origin_, &stamp)) return false;
  stamp = av_rescale_q(stamp, kUnitBase, AV_TIME_BASE_Q);
  // A failed seek returns before the queues and ended_ are touched.
  if (av_seek_frame(format_, -1, stamp, AVSEEK_FLAG_BACKWARD) < 0) return false;
  videoQueue_.clear();
  audioQueue_.clear();
  ended_ = false;
  return true;
}

int64_t Source::toUnits(int64_t timestamp, AVRational timeBase) const {
  if (timestamp == AV_NOPTS_VALUE) return kNoTime;
  const int64_t units = av_rescale_q(timestamp, timeBase, kUnitBase);
  int64_t relative = 0;
  // Rescaling reports overflow as AV_NOPTS_VALUE, so that becomes kNoTime too. A stamp before the
  // first frame gives a negative time.
  if (units == AV_NOPTS_VALUE || __builtin_sub_overflow(units, origin_, &relative)) return kNoTime;
  return relative;
}

int64_t Source::duration() const {
  if (format_->duration == AV_NOPTS_VALUE || format_->duration <= 0) return 0;
  return av_rescale_q(format_->duration, AV_TIME_BASE_Q, kUnitBase);
}

AVRational Source::frameRate() const { return av_guess_frame_rate(format_, video_, nullptr); }

int Source::readIo(void* opaque, uint8_t* buffer, int size) {
  auto* s = static_cast<Source*>(opaque);
  if (size <= 0) return AVERROR(EINVAL);
  const int64_t n = file::read(s->file_, s->position_, buffer, static_cast<size_t>(size));
  if (n < 0) return AVERROR(EIO);
  // The library expects its own end code here, not a count of 0.
  if (n == 0) return AVERROR_EOF;
  s->position_ += n;
  return static_cast<int>(n);
}

int64_t Source::seekIo(void* opaque, int64_t offset, int whence) {
  auto* s = static_cast<Source*>(opaque);
  // The force flag may be combined with any whence value and would spoil the comparisons below.
  whence &= ~AVSEEK_FORCE;
  // A size query leaves the position as it is.
  if (whence == AVSEEK_SIZE) return s->size_;
  int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = s->position_;
  } else if (whence == SEEK_END) {
    base = s->size_;
  } else if (whence != SEEK_SET) {
    return AVERROR(EINVAL);
  }
  int64_t to = 0;
  // A target past the end is accepted; only a negative or overflowing one is refused, with the
  // position unchanged.
  if (__builtin_add_overflow(base, offset, &to) || to < 0) return AVERROR(EINVAL);
  s->position_ = to;
  return to;
}

}  // namespace platform::movie
