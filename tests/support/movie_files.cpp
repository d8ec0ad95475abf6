// Movie files for the tests, encoded and muxed with the codec library.
#include "support/movie_files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "platform/surface.h"

namespace testsupport {

namespace {

// Encodes small synthetic movies to disk and recovers a frame's index from a displayed picture. A
// single Writer does the encoding: it opens an encoder per stream, writes the container header,
// advances whichever track is behind in time until both are drained, and finishes with the
// trailer. The tracks share one packet and one container, so streams are set up before the header
// and encoders flushed before the trailer. Unless strips are given, a picture depends on its frame
// index alone, and MovieFrameIndexOf reverses that mapping from two sampled pixels.
constexpr double kToneHz = 440.0;
constexpr double kToneAmplitude = 8000.0;

struct Kind {
  const char* muxer;
  const char* video;
  const char* audio;
  int sampleRate;
  int quality;  // the encoder's quantiser (Theora: its quality, 10 the finest; H.264: 0 is lossless)
};

Kind KindOf(MovieKind kind) {
  switch (kind) {
    case MovieKind::Mpeg4Avi:
      return {"avi", "mpeg4", "pcm_s16le", 44100, 2};
    case MovieKind::Mpeg1Ps:
      return {"mpeg", "mpeg1video", "mp2", 44100, 2};
    case MovieKind::TheoraOgg:
      return {"ogg", "libtheora", "libvorbis", 44100, 10};
    case MovieKind::Ffv1Mkv:
      return {"matroska", "ffv1", "pcm_s16le", 44100, 0};
    case MovieKind::H264Mp4:
      return {"mp4", "libx264", "aac", 44100, 0};
  }
  return {};
}

// One encoder and the stream it feeds.
struct Track {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  int64_t next = 0;  // pts of the next frame, in the codec's time base
  bool done = false;
  ~Track() {
    av_frame_free(&frame);
    avcodec_free_context(&codec);
  }
};

// Good for one movie: write fills the members once, and the destructor releases whatever had been
// set up by then, so an early return in write needs no cleanup of its own.
class Writer {
 public:
  ~Writer() {
    sws_freeContext(scaler_);
    av_packet_free(&packet_);
    if (format_ != nullptr) {
      // Freeing the format context does not close its file, so that comes first.
      if (format_->pb != nullptr) avio_closep(&format_->pb);
      avformat_free_context(format_);
    }
  }

  bool write(const std::string& path, const MovieRecipe& recipe) {
    spec_ = recipe;
    const Kind kind = KindOf(recipe.kind);
    if (avformat_alloc_output_context2(&format_, nullptr, kind.muxer, path.c_str()) < 0) return false;
    packet_ = av_packet_alloc();
    if (packet_ == nullptr || !openVideo(kind.video, kind.quality) ||
        (recipe.sound && !openAudio(kind.audio, kind.sampleRate))) {
      return false;
    }
    // Opened only after the encoders, so a missing encoder leaves no file behind.
    if (avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(format_, nullptr) < 0) return false;
    while (!video_.done || (recipe.sound && !audio_.done)) {
      // Picks the track whose next frame starts earlier, video on a tie. At 30 fps with
      // 1024-sample blocks at 44100 Hz: video 0, audio at 0 and 23.2 ms, then video 1 at 33.3 ms,
      // as the next block starts at 46.4 ms.
      const bool videoFirst = !recipe.sound || audio_.done ||
                              (!video_.done && av_compare_ts(video_.next, video_.codec->time_base, audio_.next,
                                                             audio_.codec->time_base) <= 0);
      if (!(videoFirst ? stepVideo() : stepAudio())) return false;
    }
    return av_write_trailer(format_) == 0;
  }

 private:
  AVCodecContext* openCodec(const char* name, Track* track) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (codec == nullptr) return nullptr;
    track->stream = avformat_new_stream(format_, nullptr);
    track->codec = avcodec_alloc_context3(codec);
    track->frame = av_frame_alloc();
    if (track->stream == nullptr || track->codec == nullptr || track->frame == nullptr) return nullptr;
    // Such containers keep codec headers in the stream's description instead of the packets; the
    // encoder has to know before it is opened.
    if ((format_->oformat->flags & AVFMT_GLOBALHEADER) != 0) track->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return track->codec;
  }

  bool finishOpen(Track* track) {
    if (avcodec_open2(track->codec, track->codec->codec, nullptr) < 0) return false;
    track->stream->time_base = track->codec->time_base;
    return avcodec_parameters_from_context(track->stream->codecpar, track->codec) >= 0;
  }

  bool openVideo(const char* name, int quality) {
    AVCodecContext* c = openCodec(name, &video_);
    if (c == nullptr) return false;
    c->width = spec_.width;
    c->height = spec_.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, spec_.fps};
    c->framerate = AVRational{spec_.fps, 1};
    c->gop_size = spec_.fps;
    c->thread_count = 1;
    if (std::string_view(name) == "libx264") {
      av_opt_set_int(c->priv_data, "qp", quality, 0);
      av_opt_set(c->priv_data, "preset", "ultrafast", 0);
    } else {
      // Flat areas come back within a level or two at a fine quantiser.
      c->flags |= AV_CODEC_FLAG_QSCALE;
      // The field is in lambda units, FF_QP2LAMBDA (118) to one quantiser step: quality 2 becomes
      // 236.
      c->global_quality = FF_QP2LAMBDA * quality;
    }
    c->bit_rate = 4000000;
    tagColours(c);
    if (!finishOpen(&video_)) return false;
    AVFrame* f = video_.frame;
    f->format = c->pix_fmt;
    f->width = c->width;
    f->height = c->height;
    rgb_.resize(static_cast<size_t>(spec_.width) * spec_.height * 3);
    scaler_ = sws_getContext(spec_.width, spec_.height, AV_PIX_FMT_RGB24, spec_.width, spec_.height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR, nullptr, nullptr, nullptr);
    return scaler_ != nullptr && av_frame_get_buffer(f, 0) >= 0;
  }

  // Sets tags only; the scaler and paintStrips ignore them. An untagged movie skips the range as
  // well, so fullRange has no effect on it.
  void tagColours(AVCodecContext* c) const {
    if (spec_.matrix == MovieMatrix::Untagged) return;
    const bool hd = spec_.matrix == MovieMatrix::Bt709;
    c->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    c->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
    c->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    c->color_range = spec_.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  }

  // Writes the strips straight into the planes of a 4:2:0 frame.
  void paintStrips(AVFrame* f) const {
    const auto count = static_cast<int>(spec_.strips.size());
    for (int plane = 0; plane < 3; ++plane) {
      const int shift = plane == 0 ? 0 : 1;
      const int width = spec_.width >> shift;
      for (int y = 0; y < spec_.height >> shift; ++y) {
        uint8_t* row = f->data[plane] + static_cast<ptrdiff_t>(y) * f->linesize[plane];
        // Scales the column to a strip index. With 4 strips, luma 160 wide changes strip at x = 40
        // (40 * 4 / 160 = 1) and chroma 80 wide at x = 20, the same place in the picture.
        for (int x = 0; x < width; ++x) row[x] = spec_.strips[static_cast<size_t>(x * count / width)][plane];
      }
    }
  }

  bool openAudio(const char* name, int rate) {
    AVCodecContext* c = openCodec(name, &audio_);
    if (c == nullptr) return false;
    const AVCodec* codec = c->codec;
    c->sample_rate = rate;
    c->time_base = AVRational{1, rate};
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&c->ch_layout, &stereo);
    // Takes the encoder's first listed format; stepAudio can fill three formats and fails on the
    // others.
    c->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    c->bit_rate = 128000;
    if (!finishOpen(&audio_)) return false;
    AVFrame* f = audio_.frame;
    f->format = c->sample_fmt;
    f->sample_rate = rate;
    av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
    f->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
    return av_frame_get_buffer(f, 0) >= 0;
  }

  // Sends a frame (null: the end) and writes what the encoder gives back.
  bool encode(Track* track, AVFrame* frame) {
    if (avcodec_send_frame(track->codec, frame) < 0) return false;
    for (;;) {
      const int r = avcodec_receive_packet(track->codec, packet_);
      // EAGAIN means the encoder wants more input, EOF that the flush is complete; both end the
      // loop normally. Draining this far after each send keeps room for the next frame.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // From the codec's clock to the one the muxer settled on when the header was written: from
      // 1/30 to 1/1000, pts 3 becomes 100.
      av_packet_rescale_ts(packet_, track->codec->time_base, track->stream->time_base);
      packet_->stream_index = track->stream->index;
      if (av_interleaved_write_frame(format_, packet_) < 0) return false;
    }
  }

  bool stepVideo() {
    const int index = static_cast<int>(video_.next);
    if (index >= spec_.frames) {
      video_.done = true;
      return encode(&video_, nullptr);
    }
    AVFrame* f = video_.frame;
    // The encoder may still refer to the previous picture's buffer; in that case this gives the
    // frame a buffer of its own.
    if (av_frame_make_writable(f) < 0) return false;
    if (!spec_.strips.empty()) {
      paintStrips(f);
      f->pts = video_.next++;
      return encode(&video_, f);
    }
    // Frame 70 gets 70 % 32 * 8 = 48 on the left and 70 / 32 * 8 = 16 on the right. Below index
    // 1024 both stay within 248 and fit a byte.
    const auto low = static_cast<uint8_t>(MovieLowLevel(index));
    const auto high = static_cast<uint8_t>(MovieHighLevel(index));
    for (int y = 0; y < spec_.height; ++y) {
      for (int x = 0; x < spec_.width; ++x) {
        const uint8_t level = x < spec_.width / 2 ? low : high;
        uint8_t* p = &rgb_[(static_cast<size_t>(y) * spec_.width + x) * 3];
        p[0] = p[1] = p[2] = level;
      }
    }
    const uint8_t* planes[1] = {rgb_.data()};
    const int strides[1] = {spec_.width * 3};
    sws_scale(scaler_, planes, strides, 0, spec_.height, f->data, f->linesize);
    f->pts = video_.next++;
    return encode(&video_, f);
  }

  bool stepAudio() {
    AVFrame* f = audio_.frame;
    const int rate = audio_.codec->sample_rate;
    // The sound stops at the first block boundary at or past the video's length: 90 frames at 30
    // fps are 132300 samples, which takes 130 blocks of 1024, or 133120 samples.
    if (audio_.next >= static_cast<int64_t>(spec_.frames) * rate / spec_.fps) {
      audio_.done = true;
      return encode(&audio_, nullptr);
    }
    if (av_frame_make_writable(f) < 0) return false;
    for (int i = 0; i < f->nb_samples; ++i) {
      const double t = static_cast<double>(audio_.next + i) / rate;
      const double v = kToneAmplitude * std::sin(2.0 * std::numbers::pi * kToneHz * t);
      for (int channel = 0; channel < 2; ++channel) {
        switch (f->format) {
          case AV_SAMPLE_FMT_S16:
            reinterpret_cast<int16_t*>(f->data[0])[i * 2 + channel] = static_cast<int16_t>(v);
            break;
          case AV_SAMPLE_FMT_S16P:
            reinterpret_cast<int16_t*>(f->data[channel])[i] = static_cast<int16_t>(v);
            break;
          case AV_SAMPLE_FMT_FLTP:
            reinterpret_cast<float*>(f->data[channel])[i] = static_cast<float>(v / 32768.0);
            break;
          default:
            return false;
        }
      }
    }
    f->pts = audio_.next;
    audio_.next += f->nb_samples;
    return encode(&audio_, f);
  }

  MovieRecipe spec_;
  AVFormatContext* format_ = nullptr;
  AVPacket* packet_ = nullptr;
  Track video_;
  Track audio_;
  SwsContext* scaler_ = nullptr;
  std::vector<uint8_t> rgb_;
};

}  // namespace

bool WriteMovieFile(const std::string& path, const MovieRecipe& recipe) {
  // The writer's destructor closes the file, so it is closed by the time this returns.
  Writer writer;
  return writer.write(path, recipe);
}

std::string EmptyWaveFile() {
  std::string wave = "RIFF";
  auto le = [&wave](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) wave.push_back(static_cast<char>(v >> (8 * i)));
  };
  // 36 bytes follow: 4 for WAVE, 8 + 16 for the format chunk and 8 for the header of the empty
  // data chunk.
  le(36, 4);
  wave += "WAVEfmt ";
  le(16, 4);
  le(1, 2);  // PCM
  le(1, 2);
  le(44100, 4);
  le(88200, 4);
  le(2, 2);
  le(16, 2);
  wave += "data";
  le(0, 4);
  return wave;
}

int MovieFrameIndexOf(platform::Surface& surface) {
  const platform::SurfaceFormat& f = surface.format();
  const int bytes = f.bytesPerPixel();
  // For the 16-bit mask 0x07E0 the shift is 5 and the width 6. The mask must not be zero, as
  // __builtin_ctz is undefined for it.
  const int shift = __builtin_ctz(f.greenMask);
  const int width = __builtin_popcount(f.greenMask);
  // The green channel, widened to 8 bits, in the middle of each half.
  auto level = [&](int x) {
    uint32_t v = 0;
    const uint8_t* p = surface.rowPointer(surface.height() / 2) + static_cast<size_t>(x) * bytes;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    const uint32_t g = (v & f.greenMask) >> shift;
    // Repeats the top bits in the gap below, so full green reads 255 at any width from 4 to 8:
    // 6-bit 63 gives 252 | 3.
    return static_cast<int>((g << (8 - width)) | (g >> (2 * width - 8)));
  };
  // Sampled at the centres of the halves, away from the edge between them, where lossy coding
  // blurs. MovieFrameIndex rounds to the nearest step, so a level of 48 may come back as anything
  // from 44 to 51.
  return MovieFrameIndex(level(surface.width() / 4), level(surface.width() * 3 / 4));
}

}  // namespace testsupport
