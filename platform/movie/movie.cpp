// A movie: the stream clock, the video decoder with the one frame it has
// decoded ahead, the conversion of the due frame into the sample surface,
// and the list of open movies whose sound `serviceAll` tops up.
#include "platform/movie.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/fault.h"
#include "platform/movie/movie_sound.h"
#include "platform/movie/movie_source.h"
#include "platform/surface.h"

namespace platform::movie {

namespace {

// A stream whose frame rate is unknown is taken as 30 frames a second; a
// frame lasts from a thousandth of a second to one second.
constexpr int64_t kDefaultFrameTime = kUnitsPerSecond / 30;
constexpr int64_t kShortestFrameTime = kUnitsPerSecond / 1000;
// Packets and frames that fail to decode in a row before the decoder is
// taken to have nothing more.
constexpr int kDecodeFailureLimit = 64;
// Seeks go this far before their target and decode forward from there: a
// plain backward seek in MPEG program streams lands a frame or two late.
// When even that lands past the target's key frame, the next try goes twice
// as far back.
constexpr int64_t kSeekPreRoll = kUnitsPerSecond / 2;

int64_t NowUnits() {
  const uint64_t frequency = clock::counterFrequency();
  if (frequency == 0) return 0;
  return av_rescale(static_cast<int64_t>(clock::counter()), kUnitsPerSecond, static_cast<int64_t>(frequency));
}

int64_t AddSaturated(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT64_MAX : INT64_MIN;
}

// The library's name for the layout of a surface's pixels; NONE for a layout
// the frames are not converted into.
AVPixelFormat PixelFormatOf(const SurfaceFormat& f) {
  if (f.palettised || f.alphaMask != 0) return AV_PIX_FMT_NONE;
  if (f == SurfaceFormat::rgb888()) return AV_PIX_FMT_BGR24;
  if (f == SurfaceFormat::xrgb8888()) return AV_PIX_FMT_BGR0;
  if (f == SurfaceFormat::rgb565()) return AV_PIX_FMT_RGB565LE;
  if (f == SurfaceFormat::rgb555()) return AV_PIX_FMT_RGB555LE;
  return AV_PIX_FMT_NONE;
}

// The scaler's coefficient set for a stream's colour space: the colour
// spaces with a YUV matrix of their own keep it, every other one (untagged
// streams above all) is read as BT.601.
int CoefficientsFor(AVColorSpace space) {
  switch (space) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return static_cast<int>(space);
    default:
      return SWS_CS_DEFAULT;
  }
}

// Sets the scaler to the matrix and range the frame is tagged with; a range
// left untagged keeps the one the scaler took from the pixel format.
void MatchColourSpace(SwsContext* scaler, const AVFrame* frame) {
  int* inverse = nullptr;
  int* table = nullptr;
  int sourceRange = 0;
  int targetRange = 0;
  int brightness = 0;
  int contrast = 0;
  int saturation = 0;
  if (sws_getColorspaceDetails(scaler, &inverse, &sourceRange, &table, &targetRange, &brightness, &contrast,
                               &saturation) < 0) {
    return;
  }
  const int* wanted = sws_getCoefficients(CoefficientsFor(frame->colorspace));
  int range = sourceRange;
  if (frame->color_range == AVCOL_RANGE_MPEG) range = 0;
  if (frame->color_range == AVCOL_RANGE_JPEG) range = 1;
  if (range == sourceRange && std::equal(wanted, wanted + 4, inverse)) return;
  sws_setColorspaceDetails(scaler, wanted, range, table, targetRange, brightness, contrast, saturation);
}

// The format of a sample of the movie's own: the screen's at 16 or 32 bits,
// else 24-bit RGB.
SurfaceFormat StreamSampleFormat(const SurfaceFormat& screen) {
  if ((screen.bitsPerPixel == 16 || screen.bitsPerPixel == 32) && PixelFormatOf(screen) != AV_PIX_FMT_NONE) {
    return screen;
  }
  return SurfaceFormat::rgb888();
}

}  // namespace

struct Movie::Impl {
  ~Impl();

  bool decodeFrame(AVFrame* into);
  bool fetchAhead();
  void deliverDue(int64_t now);
  void convert(const AVFrame* frame);
  int64_t clockTime() const { return running ? AddSaturated(base, NowUnits() - runStart) : base; }
  void service() {
    if (sound != nullptr) sound->topUp();
  }

  std::unique_ptr<Source> source;
  std::unique_ptr<Sound> sound;
  AVCodecContext* video = nullptr;
  // The frame decoded ahead (not due when it was decoded) and a second one
  // for the newest due frame while later ones are looked at.
  AVFrame* ahead = nullptr;
  AVFrame* due = nullptr;
  bool haveAhead = false;
  int64_t aheadTime = 0;
  int64_t lastDecodedTime = 0;
  bool draining = false;
  bool drained = false;
  int64_t endTime = 0;
  int width = 0;
  int height = 0;
  int64_t frameTime = kDefaultFrameTime;
  Surface* sample = nullptr;
  AVPixelFormat sampleFormat = AV_PIX_FMT_NONE;
  SwsContext* scaler = nullptr;
  bool failed = false;
  bool running = false;
  int64_t base = 0;
  int64_t runStart = 0;
};

namespace {

std::vector<Movie::Impl*>& OpenMovies() {
  static std::vector<Movie::Impl*> movies;
  return movies;
}

}  // namespace

Movie::Impl::~Impl() {
  std::erase(OpenMovies(), this);
  sound.reset();
  sws_freeContext(scaler);
  if (sample != nullptr) sample->release();
  av_frame_free(&ahead);
  av_frame_free(&due);
  avcodec_free_context(&video);
}

bool Movie::Impl::decodeFrame(AVFrame* into) {
  for (int failures = 0; failures < kDecodeFailureLimit;) {
    const int r = avcodec_receive_frame(video, into);
    if (r == 0) return true;
    if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && draining)) return false;
    if (r != AVERROR(EAGAIN)) {
      ++failures;
      continue;
    }
    AVPacket* packet = source->nextVideoPacket();
    if (packet == nullptr) {
      avcodec_send_packet(video, nullptr);
      draining = true;
      continue;
    }
    const int sent = avcodec_send_packet(video, packet);
    av_packet_free(&packet);
    failures = sent < 0 ? failures + 1 : 0;
  }
  return false;
}

bool Movie::Impl::fetchAhead() {
  if (drained) return false;
  if (!decodeFrame(ahead)) {
    drained = true;
    endTime = AddSaturated(lastDecodedTime, frameTime);
    return false;
  }
  const int64_t stamp = source->toUnits(ahead->best_effort_timestamp, source->video()->time_base);
  aheadTime = stamp != kNoTime ? stamp : AddSaturated(lastDecodedTime, frameTime);
  lastDecodedTime = aheadTime;
  haveAhead = true;
  return true;
}

void Movie::Impl::deliverDue(int64_t now) {
  std::swap(ahead, due);
  haveAhead = false;
  // Later frames already due replace it: they are decoded, not converted.
  while (fetchAhead() && aheadTime <= now) {
    std::swap(ahead, due);
    haveAhead = false;
  }
  convert(due);
  av_frame_unref(due);
}

void Movie::Impl::convert(const AVFrame* frame) {
  if (sample == nullptr || frame->width <= 0 || frame->height <= 0) return;
  scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                height, sampleFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (scaler == nullptr) return;  // a frame of no known layout is skipped
  MatchColourSpace(scaler, frame);
  int pitch = 0;
  void* pixels = nullptr;
  SurfaceResult r = sample->lock(&pitch, &pixels);
  if (r == SurfaceResult::Lost && sample->restore() == SurfaceResult::Ok) r = sample->lock(&pitch, &pixels);
  if (r != SurfaceResult::Ok) {
    failed = true;
    return;
  }
  uint8_t* planes[4] = {static_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
  int strides[4] = {pitch, 0, 0, 0};
  sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
  sample->unlock();
}

Movie::Movie(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Movie::~Movie() = default;

std::unique_ptr<Movie> Movie::open(std::string_view sjisPath, OpenResult* result) {
  // The library reports through results; its own messages are not shown.
  av_log_set_level(AV_LOG_QUIET);
  auto impl = std::make_unique<Impl>();
  *result = Source::open(sjisPath, &impl->source);
  if (*result != OpenResult::Ok) return nullptr;
  *result = OpenResult::CannotOpen;
  AVStream* stream = impl->source->video();
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  impl->video = avcodec_alloc_context3(codec);
  impl->ahead = av_frame_alloc();
  impl->due = av_frame_alloc();
  if (impl->video == nullptr || impl->ahead == nullptr || impl->due == nullptr ||
      avcodec_parameters_to_context(impl->video, stream->codecpar) < 0) {
    return nullptr;
  }
  // The engine keeps to one thread; no frame may outgrow the largest size.
  impl->video->thread_count = 1;
  impl->video->max_pixels = static_cast<int64_t>(kMaxFrameSide) * kMaxFrameSide;
  if (avcodec_open2(impl->video, codec, nullptr) < 0) return nullptr;
  impl->width = stream->codecpar->width;
  impl->height = stream->codecpar->height;
  const AVRational rate = impl->source->frameRate();
  if (rate.num > 0 && rate.den > 0) {
    impl->frameTime =
        std::clamp<int64_t>(av_rescale(kUnitsPerSecond, rate.den, rate.num), kShortestFrameTime, kUnitsPerSecond);
  }
  impl->lastDecodedTime = -impl->frameTime;
  OpenMovies().push_back(impl.get());
  *result = OpenResult::Ok;
  return std::unique_ptr<Movie>(new Movie(std::move(impl)));
}

int Movie::width() const { return impl_->width; }
int Movie::height() const { return impl_->height; }
int64_t Movie::frameTime() const { return impl_->frameTime; }
int64_t Movie::duration() const { return impl_->source->duration(); }

bool Movie::attachSound(audio::Device* device) {
  impl_->sound.reset();
  bool refused = false;
  impl_->sound = Sound::create(*impl_->source, device, &refused);
  if (impl_->sound != nullptr && impl_->running) impl_->sound->start();
  return !refused;
}

bool Movie::hasSound() const { return impl_->sound != nullptr; }

Surface* Movie::createRgb24Surface(Display& display) {
  if (fault::fails("movie.sampleSurface")) return nullptr;
  SurfaceDesc desc;
  desc.width = impl_->width;
  desc.height = impl_->height;
  desc.format = SurfaceFormat::rgb888();
  desc.caps = surfacecaps::OffscreenPlain | surfacecaps::SystemMemory;
  Surface* surface = nullptr;
  return display.createSurface(desc, &surface) == SurfaceResult::Ok ? surface : nullptr;
}

bool Movie::createSample(Display& display, Surface* surface) {
  if (fault::fails("movie.createSample")) return false;
  if (surface != nullptr) {
    if (surface->width() != impl_->width || surface->height() != impl_->height ||
        PixelFormatOf(surface->format()) == AV_PIX_FMT_NONE) {
      return false;
    }
    surface->addRef();
  } else {
    SurfaceDesc desc;
    desc.width = impl_->width;
    desc.height = impl_->height;
    desc.format = StreamSampleFormat(display.screenFormat());
    desc.caps = surfacecaps::OffscreenPlain | surfacecaps::SystemMemory;
    if (display.createSurface(desc, &surface) != SurfaceResult::Ok) return false;
  }
  if (impl_->sample != nullptr) impl_->sample->release();
  impl_->sample = surface;
  impl_->sampleFormat = PixelFormatOf(surface->format());
  sws_freeContext(impl_->scaler);
  impl_->scaler = nullptr;
  return true;
}

Surface* Movie::sample() const { return impl_->sample; }

void Movie::run() {
  if (impl_->running) return;
  impl_->runStart = NowUnits();
  impl_->running = true;
  if (impl_->sound != nullptr) impl_->sound->start();
}

void Movie::pause() {
  if (!impl_->running) return;
  impl_->base = impl_->clockTime();
  impl_->running = false;
  if (impl_->sound != nullptr) impl_->sound->stop();
}

bool Movie::running() const { return impl_->running; }

int64_t Movie::time() const { return impl_->clockTime(); }

bool Movie::seek(int64_t time) {
  Impl& m = *impl_;
  time = std::max<int64_t>(time, 0);
  m.base = time;
  m.runStart = NowUnits();
  bool sought = false;
  for (int64_t preRoll = kSeekPreRoll;; preRoll = AddSaturated(preRoll, preRoll)) {
    const bool fromStart = preRoll >= time;
    if (!m.source->seek(fromStart ? 0 : time - preRoll)) {
      if (fromStart) break;
      continue;
    }
    sought = true;
    avcodec_flush_buffers(m.video);
    m.haveAhead = false;
    m.draining = false;
    m.drained = false;
    m.lastDecodedTime = AddSaturated(fromStart ? 0 : time - preRoll, -m.frameTime);
    // The first frame decoded must be due at the target: later ones are
    // found by the update from it.
    if (fromStart || (m.fetchAhead() && m.aheadTime <= time)) break;
  }
  if (m.sound != nullptr) m.sound->restart(time);
  return sought;
}

UpdateResult Movie::update() {
  Impl& m = *impl_;
  if (fault::fails("movie.update")) return UpdateResult::Error;
  m.service();
  if (m.failed) return UpdateResult::Error;
  const int64_t now = m.clockTime();
  if (!m.haveAhead && !m.fetchAhead()) return now >= m.endTime ? UpdateResult::End : UpdateResult::Pending;
  if (m.aheadTime > now) return UpdateResult::Pending;
  m.deliverDue(now);
  return m.failed ? UpdateResult::Error : UpdateResult::Ok;
}

bool Movie::poll() {
  Impl& m = *impl_;
  m.service();
  const int64_t now = m.clockTime();
  if (!m.haveAhead && !m.fetchAhead()) return now >= m.endTime;
  if (m.aheadTime > now) return false;
  m.deliverDue(now);
  return true;
}

void serviceAll() {
  for (Movie::Impl* movie : OpenMovies()) movie->service();
}

void forgetSoundDevice(audio::Device* device) {
  for (Movie::Impl* movie : OpenMovies()) {
    if (movie->sound != nullptr && movie->sound->device() == device) movie->sound.reset();
  }
}

}  // namespace platform::movie
