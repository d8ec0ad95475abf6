// Loading a 600 x 450 picture into a graph with the public LoadGraphDefault
// against decoding it with the bare library, in CPU time: a PNG of 8-bit RGB,
// one of 8-bit RGBA (straight 8:8:8:8 rows) and a JPEG (three components) of
// a gradient with noise, read from a file each time, on 32- and 16-bit
// screens.  The goal is a load within 1.1 x the decode for the RGBA PNG, a
// game's usual sprite sheet, and within 1.3 x for the others.
//
// The machine's speed drifts over seconds, more than the goals' margins, so
// the goal rows take the decode and the load in turns, one of each a round,
// and compare the medians of the rounds; the decode and load rows beside
// them are the usual free-running measurements.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_engine.h"
#include "bench_table.h"
#include "thread_clock.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "support/picture_files.h"

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 450;

enum class Picture { Png, PngAlpha, Jpeg };

// The picture's pixels, packed RGB rows, or RGBA with an alpha that runs
// across each row.
std::string PicturePixels(bool alpha) {
  std::mt19937 rng(3);
  const int bytes = alpha ? 4 : 3;
  std::string pixels(static_cast<size_t>(kWidth * kHeight * bytes), '\0');
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      size_t i = static_cast<size_t>((y * kWidth + x) * bytes);
      pixels[i] = static_cast<char>((x * 255 / kWidth + rng() % 16) & 0xFF);
      pixels[i + 1] = static_cast<char>((y * 255 / kHeight + rng() % 16) & 0xFF);
      pixels[i + 2] = static_cast<char>(((x + y) / 4 + rng() % 16) & 0xFF);
      if (alpha) pixels[i + 3] = static_cast<char>((x * 7 + y) & 0xFF);
    }
  }
  return pixels;
}

std::string WritePng(const std::string& name, bool alpha) {
  const size_t rowBytes = static_cast<size_t>(kWidth * (alpha ? 4 : 3));
  std::string pixels = PicturePixels(alpha);
  std::vector<std::string> rows;
  for (int y = 0; y < kHeight; ++y) rows.push_back(pixels.substr(static_cast<size_t>(y) * rowBytes, rowBytes));
  std::string path = BenchFolder() + "/" + name;
  std::ofstream(path, std::ios::binary) << testsupport::PngFile(kWidth, kHeight, alpha ? 6 : 2, 8, rows);
  return path;
}

// The files, written once into the benchmarks' folder; answers the file's
// name.
std::string PictureFile(Picture picture) {
  static const std::string pngName = WritePng("picture.png", false);
  static const std::string pngAlphaName = WritePng("picture-rgba.png", true);
  static const std::string jpegName = [] {
    std::string name = BenchFolder() + "/picture.jpg";
    std::ofstream(name, std::ios::binary) << testsupport::JpegFile(kWidth, kHeight, 3, PicturePixels(false), 90);
    return name;
  }();
  switch (picture) {
    case Picture::Png:
      return pngName;
    case Picture::PngAlpha:
      return pngAlphaName;
    case Picture::Jpeg:
      break;
  }
  return jpegName;
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

struct MemoryReader {
  const std::string* bytes;
  size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (r->at + count > r->bytes->size()) png_error(png, "short");
  std::memcpy(out, r->bytes->data() + r->at, count);
  r->at += count;
}

void DecodePng(const std::string& bytes, std::vector<uint8_t>* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{&bytes, 0};
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    size_t row = png_get_rowbytes(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    out->resize(row * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out->data() + row * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
}

void DecodeJpeg(const std::string& bytes, std::vector<uint8_t>* out) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  size_t row = static_cast<size_t>(info.output_width) * info.output_components;
  out->resize(row * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW at = out->data() + row * info.output_scanline;
    jpeg_read_scanlines(&info, &at, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

// Each decode writes into new memory, as a load does.
void BareDecodeBench(benchmark::State& state, Picture picture) {
  const std::string name = PictureFile(picture);
  for (auto _ : state) {
    std::vector<uint8_t> pixels;
    std::string bytes = ReadFile(name);
    picture == Picture::Jpeg ? DecodeJpeg(bytes, &pixels) : DecodePng(bytes, &pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct TurnsResult {
  std::string error;  // empty when measured
  double decode = 0;  // median CPU microseconds
  double load = 0;
};

// The bare decode and the load in turns on a `bits` screen.
TurnsResult MeasureInTurns(Picture picture, int bits) {
  constexpr int kRounds = 61;
  TurnsResult r;
  if (UseBenchEngine(kWidth, kHeight, bits) == 0) {
    r.error = "the engine did not start";
    return r;
  }
  const std::string name = PictureFile(picture);
  std::vector<double> decodes, loads;
  for (int round = 0; round < kRounds; ++round) {
    const double start = ThreadCpuSeconds();
    {
      std::vector<uint8_t> pixels;
      std::string bytes = ReadFile(name);
      picture == Picture::Jpeg ? DecodeJpeg(bytes, &pixels) : DecodePng(bytes, &pixels);
      benchmark::DoNotOptimize(pixels.data());
    }
    const double middle = ThreadCpuSeconds();
    int graph = LoadGraphDefault(name.c_str());
    if (graph == -1) {
      r.error = "the picture did not load";
      return r;
    }
    DeleteGraphHandle(graph, 0);
    const double end = ThreadCpuSeconds();
    decodes.push_back((middle - start) * 1e6);
    loads.push_back((end - middle) * 1e6);
  }
  r.decode = Median(decodes);
  r.load = Median(loads);
  return r;
}

// One row of a turns measurement, its median set as the manual time.
void InTurnsBench(benchmark::State& state, Picture picture, int bits, bool load) {
  static std::map<std::pair<Picture, int>, TurnsResult> measured;
  auto found = measured.find({picture, bits});
  if (found == measured.end()) found = measured.emplace(std::pair{picture, bits}, MeasureInTurns(picture, bits)).first;
  const TurnsResult& r = found->second;
  if (!r.error.empty()) {
    state.SkipWithError(r.error.c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime((load ? r.load : r.decode) * 1e-6);
}

void LoadGraphBench(benchmark::State& state, Picture picture, int bits) {
  if (UseBenchEngine(kWidth, kHeight, bits) == 0) {
    state.SkipWithError("the engine did not start");
    return;
  }
  const std::string name = PictureFile(picture);
  for (auto _ : state) {
    int graph = LoadGraphDefault(name.c_str());
    if (graph == -1) {
      state.SkipWithError("the picture did not load");
      return;
    }
    DeleteGraphHandle(graph, 0);
  }
}

const bool kRegistered = [] {
  struct Kind {
    Picture picture;
    const char* name;
    double goal;  // the load's time as a multiple of the decode's, at most
  };
  for (const Kind& k :
       {Kind{Picture::Png, "png", 1.3}, Kind{Picture::PngAlpha, "png-rgba", 1.1}, Kind{Picture::Jpeg, "jpeg", 1.3}}) {
    std::string kind = k.name;
    std::string bare = "decode/" + kind + "/600x450";
    benchmark::RegisterBenchmark(bare.c_str(), BareDecodeBench, k.picture)->Unit(benchmark::kMicrosecond);
    for (int bits : {32, 16}) {
      const std::string depth = std::to_string(bits);
      std::string load = "load_graph/" + kind + "/" + depth + "/600x450";
      benchmark::RegisterBenchmark(load.c_str(), LoadGraphBench, k.picture, bits)->Unit(benchmark::kMicrosecond);
      // Both rows of a pair come from one measurement, made by the first.
      std::string turnsDecode = "in_turns/decode/" + kind + "/" + depth + "/600x450";
      std::string turnsLoad = "in_turns/load_graph/" + kind + "/" + depth + "/600x450";
      for (bool isLoad : {false, true}) {
        benchmark::RegisterBenchmark((isLoad ? turnsLoad : turnsDecode).c_str(), InTurnsBench, k.picture, bits, isLoad)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMicrosecond);
      }
      AddBenchGoal({"LoadGraph " + kind + " 600 x 450 on " + depth + " bits vs the bare decode, in turns", turnsLoad, 0,
                    turnsDecode, k.goal, true});
    }
  }
  return true;
}();

}  // namespace
