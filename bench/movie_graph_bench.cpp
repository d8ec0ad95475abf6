// Benchmarks of movie playback: a 640 x 480, 30 frames a second, 10 s MPEG-4
// clip decoded into a graph through UpdateGraphMovie on a 16-bit (5:6:5)
// screen, the clock moved one frame time and the present count advanced
// between calls so that every call takes a frame (decoded, converted into
// the sample and copied into the graph), against a bare decode loop of the
// codec library over the same file.  Each runs the clip once; the second
// reports both frame rates and their ratio.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>
#include <time.h>

#include <string>

#include "bench_engine.h"
#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_record.h"
#include "platform/testing/clock_testing.h"
#include "support/movie_files.h"

namespace {

constexpr int kFrames = 300;
constexpr uint64_t kFrameNs = 33333334;  // a hair over a frame: each step makes the next one due

double g_bareFps = 0;

// Seconds of the real monotonic clock (the engine's may be the manual one).
double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The clip, written once into the benchmarks' folder.
const std::string& Clip() {
  static const std::string path = [] {
    std::string p = BenchFolder() + "/clip640.avi";
    testsupport::MovieRecipe recipe;
    recipe.width = 640;
    recipe.height = 480;
    recipe.frames = kFrames;
    recipe.sound = false;
    return testsupport::WriteMovieFile(p, recipe) ? p : std::string();
  }();
  return path;
}

// Decodes every video frame of the clip with the library alone.
int DecodeClip() {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, Clip().c_str(), nullptr, nullptr) < 0) return 0;
  int frames = 0;
  const AVCodec* codec = nullptr;
  const int video = avformat_find_stream_info(format, nullptr) >= 0
                        ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
                        : -1;
  AVCodecContext* decoder = video >= 0 ? avcodec_alloc_context3(codec) : nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  if (decoder != nullptr && avcodec_parameters_to_context(decoder, format->streams[video]->codecpar) >= 0) {
    decoder->thread_count = 1;
    if (avcodec_open2(decoder, codec, nullptr) >= 0) {
      while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video && avcodec_send_packet(decoder, packet) >= 0) {
          while (avcodec_receive_frame(decoder, frame) >= 0) ++frames;
        }
        av_packet_unref(packet);
      }
      avcodec_send_packet(decoder, nullptr);
      while (avcodec_receive_frame(decoder, frame) >= 0) ++frames;
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return frames;
}

void BareDecodeBench(benchmark::State& state) {
  if (Clip().empty()) {
    state.SkipWithError("the clip could not be made");
    return;
  }
  int frames = 0;
  const double start = Now();
  for (auto _ : state) frames += DecodeClip();
  g_bareFps = frames / (Now() - start);
  state.counters["fps"] = g_bareFps;
}

void GraphFramesBench(benchmark::State& state) {
  if (Clip().empty() || UseBenchEngine(600, 450, 16) == 0) {
    state.SkipWithError("the clip or the engine is missing");
    return;
  }
  platform::clock::useManualClock(true);
  int taken = 0;
  double timed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int graph = LoadGraphDefault(Clip().c_str());
    PlayGraphMovie(graph);
    MovieRecord* movie = GetMovieRecord(GetGraphRecord(graph)->movieHandle);
    state.ResumeTiming();
    const double start = Now();
    for (int i = 0; i < kFrames; ++i) {
      platform::clock::advanceNs(kFrameNs);
      CountPresent();
      UpdateGraphMovie(graph);
      if (movie->lastPresentStamp == GetPresentCount()) ++taken;
    }
    timed += Now() - start;
    state.PauseTiming();
    DeleteGraphHandle(graph, 0);
    state.ResumeTiming();
  }
  platform::clock::useManualClock(false);
  const double fps = taken / timed;
  state.counters["fps"] = fps;
  state.counters["bare_fps"] = g_bareFps;
  state.counters["ratio"] = g_bareFps > 0 ? fps / g_bareFps : 0;
  state.counters["frames_a_pass"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
}

BENCHMARK(BareDecodeBench)->Unit(benchmark::kMillisecond);
BENCHMARK(GraphFramesBench)->Unit(benchmark::kMillisecond);

}  // namespace
