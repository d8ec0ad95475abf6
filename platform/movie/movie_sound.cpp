// The sound of a movie: decoding, resampling and the ring buffer it plays
// from.
#include "platform/movie/movie_sound.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstring>

#include "platform/fault.h"

namespace platform::movie {

namespace {

constexpr int kBytesPerFrame = 4;  // 16-bit stereo
// The ring holds a second; the writer keeps an eighth of it free so that it
// never catches up with the play position.
constexpr int64_t kRingSeconds = 1;
constexpr int64_t kRingGuardDivisor = 8;
// Decoded sound waiting for the ring: about two seconds.
constexpr int64_t kQueuedSeconds = 2;
// Steps of one decoding call (packets sent and frames asked for).
constexpr int kDecodeStepLimit = 256;
constexpr int kFallbackRate = 44100;

// Rounds to the nearest frame and multiplies in wide arithmetic, so long times do not overflow:
// 5000000 units (half a second) at 44100 Hz give frame 22050.
int64_t FramesAt(int64_t time, int rate) { return av_rescale(time, rate, kUnitsPerSecond); }

}  // namespace

// Null with *refused false means the movie simply stays silent (no device, no stream, no usable
// decoder); *refused becomes true only when the buffer could not be had.
std::unique_ptr<Sound> Sound::create(Source& source, audio::Device* device, bool* refused) {
  *refused = false;
  AVStream* stream = source.audio();
  if (device == nullptr || stream == nullptr) return nullptr;
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return nullptr;
  // Owned from here on, so that every early return below frees what was allocated through the
  // destructor.
  std::unique_ptr<Sound> sound(new Sound(source, device));
  sound->decoder_ = avcodec_alloc_context3(codec);
  sound->frame_ = av_frame_alloc();
  if (sound->decoder_ == nullptr || sound->frame_ == nullptr ||
      avcodec_parameters_to_context(sound->decoder_, stream->codecpar) < 0) {
    return nullptr;
  }
  sound->decoder_->thread_count = 1;
  if (avcodec_open2(sound->decoder_, codec, nullptr) < 0) return nullptr;

  const int rate = stream->codecpar->sample_rate;
  // A rate outside the device's range is replaced, not refused: the resampler converts the frames
  // to rate_, so speed and pitch stay right.
  sound->rate_ = rate >= audio::kMinSampleRate && rate <= audio::kMaxSampleRate ? rate : kFallbackRate;
  sound->ringFrames_ = sound->rate_ * kRingSeconds;
  const audio::PcmFormat format{2, sound->rate_, 16, kBytesPerFrame, sound->rate_ * kBytesPerFrame};
  if (fault::fails("movie.audio")) {
    *refused = true;
    return nullptr;
  }
  sound->buffer_ = audio::createBuffer(device, format, static_cast<uint32_t>(sound->ringFrames_ * kBytesPerFrame));
  if (sound->buffer_ == nullptr) {
    *refused = true;
    return nullptr;
  }
  source.keepAudio();
  // Nothing plays yet, so this only fills the ring with silence and sets the counters to frame 0.
  sound->restart(0);
  return sound;
}

// Also runs on a half-built object from a failed create: only the buffer needs a null check, the
// library's free calls accept null.
Sound::~Sound() {
  if (buffer_ != nullptr) audio::release(buffer_);
  swr_free(&resampler_);
  av_channel_layout_uninit(&resamplerLayout_);
  av_frame_free(&frame_);
  avcodec_free_context(&decoder_);
}

void Sound::start() {
  if (playing_) return;
  // The ring is filled before playback begins. playing_ is still false here, so topUp leaves the
  // play counter as it is.
  topUp();
  uint32_t play = 0;
  if (audio::getPosition(buffer_, &play, nullptr) == 0) lastPlayOffset_ = play;
  audio::play(buffer_, true);
  playing_ = true;
}

void Sound::stop() {
  if (!playing_) return;
  // Must come before playing_ is cleared: accountPlayed does nothing on a stopped sound, and the
  // frames played since the last top-up would go uncounted.
  accountPlayed();
  audio::stop(buffer_);
  playing_ = false;
}

void Sound::restart(int64_t time) {
  const bool wasPlaying = playing_;
  stop();
  avcodec_flush_buffers(decoder_);
  draining_ = false;
  ended_ = false;
  pcm_.clear();
  queuedFrames_ = 0;
  // The counters are frames of stream time, and ringBase_ is the frame that lies at offset 0 of
  // the ring. A restart at 2 s with 44100 Hz sets all four to 88200.
  ringBase_ = playFrame_ = writeFrame_ = nextStart_ = FramesAt(std::max<int64_t>(time, 0), rate_);
  // Silences the whole ring so that nothing from before the restart is heard; write moves
  // writeFrame_ a full ring ahead, hence the reset after it.
  write(nullptr, ringFrames_);
  writeFrame_ = ringBase_;
  audio::setPosition(buffer_, 0);
  lastPlayOffset_ = 0;
  if (wasPlaying) start();
}

void Sound::accountPlayed() {
  uint32_t play = 0;
  if (!playing_ || audio::getPosition(buffer_, &play, nullptr) != 0) return;
  const auto ringBytes = static_cast<uint32_t>(ringFrames_ * kBytesPerFrame);
  // Distance travelled round the ring; adding ringBytes first keeps the unsigned difference from
  // wrapping. With a ring of 176400 bytes, going from 176000 to 400 gives 800 bytes, 200 frames.
  // Whole laps are invisible, so readings must be less than a ring apart.
  const uint32_t moved = (play + ringBytes - lastPlayOffset_) % ringBytes;
  playFrame_ += moved / kBytesPerFrame;
  lastPlayOffset_ = play;
}

void Sound::topUp() {
  accountPlayed();
  // Behind the play position (the program stalled): go on from there.
  writeFrame_ = std::max(writeFrame_, playFrame_);
  // At 44100 Hz the guard is 5512 frames, so the writer fills up to 38588 frames past the play
  // position.
  const int64_t target = playFrame_ + ringFrames_ - ringFrames_ / kRingGuardDivisor;
  while (writeFrame_ < target) {
    if (pcm_.empty() && !decodeMore()) {
      // Nothing to write: silence up to the end of the ring when the sound
      // has ended, else just far enough that old samples do not play again.
      const int64_t to = ended_ ? target : std::min(target, playFrame_ + ringFrames_ / kRingGuardDivisor);
      // While more sound may still come, the silence stays short, so that late sound can still
      // take its place.
      if (to > writeFrame_) write(nullptr, to - writeFrame_);
      return;
    }
    Chunk& chunk = pcm_.front();
    const int64_t at = chunk.start + chunk.used;
    const int64_t left = chunk.frames() - chunk.used;
    // A chunk that ends at or before the write position is dropped whole. With writeFrame_ at
    // 1000, 50 frames from 900 go; 200 frames from 900 lose their first 100 and the rest is
    // written in the next round.
    if (left <= 0 || at + left <= writeFrame_) {
      queuedFrames_ -= left;
      pcm_.pop_front();
    } else if (at < writeFrame_) {
      chunk.used += writeFrame_ - at;  // too late for its place
      queuedFrames_ -= writeFrame_ - at;
    } else if (at > writeFrame_) {
      // A gap before the chunk becomes silence, cut at the target; the chunk stays queued.
      write(nullptr, std::min(at, target) - writeFrame_);
    } else {
      const int64_t n = std::min(left, target - writeFrame_);
      write(chunk.samples.data() + chunk.used * 2, n);
      chunk.used += n;
      queuedFrames_ -= n;
    }
  }
}

// True once a chunk has been queued. False is final only if ended_ was set; otherwise the next
// top-up tries again.
bool Sound::decodeMore() {
  if (ended_) return false;
  for (int step = 0; step < kDecodeStepLimit; ++step) {
    const int r = avcodec_receive_frame(decoder_, frame_);
    if (r == 0) {
      const bool queued = queueFrame(frame_);
      av_frame_unref(frame_);
      if (queued) return true;
      continue;
    }
    if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && draining_)) {
      ended_ = true;
      return false;
    }
    if (r != AVERROR(EAGAIN)) continue;  // a frame that failed to decode
    bool starved = false;
    AVPacket* packet = source_.nextAudioPacket(&starved);
    if (packet == nullptr) {
      // No packet for now is not the end: draining here would make the decoder refuse later
      // packets until it is flushed.
      if (starved) return false;
      // The null packet makes the decoder hand out the frames it still holds, then report the end.
      avcodec_send_packet(decoder_, nullptr);
      draining_ = true;
      continue;
    }
    avcodec_send_packet(decoder_, packet);  // a packet that fails is skipped
    av_packet_free(&packet);
  }
  return false;
}

// Keeps the resampler, with the samples it holds back, while the input stays the same, and
// rebuilds it when format, rate or layout changes mid-stream.
bool Sound::ensureResampler(const AVFrame* frame) {
  if (resampler_ != nullptr && resamplerFormat_ == frame->format && resamplerRate_ == frame->sample_rate &&
      av_channel_layout_compare(&resamplerLayout_, &frame->ch_layout) == 0) {
    return true;
  }
  swr_free(&resampler_);
  av_channel_layout_uninit(&resamplerLayout_);
  resamplerFormat_ = -1;
  // The layout is remembered as the frame gave it, not as the default chosen below, so the
  // comparison with the next frame still matches.
  if (frame->ch_layout.nb_channels <= 0 || av_channel_layout_copy(&resamplerLayout_, &frame->ch_layout) < 0) {
    return false;
  }
  AVChannelLayout in{};
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&in, frame->ch_layout.nb_channels);
  } else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0) {
    return false;
  }
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  const int made = swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, rate_, &in,
                                       static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  if (made < 0 || swr_init(resampler_) < 0) {
    swr_free(&resampler_);
    return false;
  }
  resamplerFormat_ = frame->format;
  resamplerRate_ = frame->sample_rate;
  return true;
}

bool Sound::queueFrame(const AVFrame* frame) {
  if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || !ensureResampler(frame)) return false;
  // An upper bound that includes samples held back earlier; the chunk is cut to the real count
  // after converting.
  const int room = swr_get_out_samples(resampler_, frame->nb_samples);
  if (room <= 0) return false;
  Chunk chunk;
  chunk.samples.resize(static_cast<size_t>(room) * 2);
  auto* out = reinterpret_cast<uint8_t*>(chunk.samples.data());
  const int got =
      swr_convert(resampler_, &out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  if (got <= 0) return false;
  chunk.samples.resize(static_cast<size_t>(got) * 2);
  const int64_t time = source_.toUnits(frame->best_effort_timestamp, source_.audio()->time_base);
  // A frame without a time stamp follows directly on the one before it.
  chunk.start = time != kNoTime ? FramesAt(time, rate_) : nextStart_;
  nextStart_ = chunk.start + got;
  queuedFrames_ += got;
  pcm_.push_back(std::move(chunk));
  // Drops the oldest sound beyond two seconds, but keeps the newest chunk, so topUp finds one
  // after decodeMore returns true.
  while (queuedFrames_ > rate_ * kQueuedSeconds && pcm_.size() > 1) {
    queuedFrames_ -= pcm_.front().frames() - pcm_.front().used;
    pcm_.pop_front();
  }
  return true;
}

// Writes at writeFrame_ and advances it; null samples mean silence.
void Sound::write(const int16_t* samples, int64_t frames) {
  while (frames > 0) {
    // With ringBase_ 88200 and a ring of 44100, frame 140000 lies at offset 7700. A span across
    // the ring's end comes back as two regions.
    const int64_t offset = (writeFrame_ - ringBase_) % ringFrames_;
    const int64_t n = std::min(frames, ringFrames_);
    audio::LockedRegions regions;
    if (audio::lock(buffer_, static_cast<uint32_t>(offset * kBytesPerFrame), static_cast<uint32_t>(n * kBytesPerFrame),
                    &regions) == 0) {
      const auto* from = reinterpret_cast<const uint8_t*>(samples);
      if (from != nullptr) {
        std::memcpy(regions.data1, from, regions.bytes1);
        if (regions.bytes2 > 0) std::memcpy(regions.data2, from + regions.bytes1, regions.bytes2);
      } else {
        std::memset(regions.data1, 0, regions.bytes1);
        if (regions.bytes2 > 0) std::memset(regions.data2, 0, regions.bytes2);
      }
      audio::unlock(buffer_, regions);
    }
    // Advances even when the lock failed, so the loop ends and later sound keeps its place in
    // time.
    writeFrame_ += n;
    frames -= n;
    if (samples != nullptr) samples += n * 2;
  }
}

}  // namespace platform::movie
