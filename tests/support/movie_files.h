// Movie files made with the codec library's own encoders for the tests, the
// benchmark and the end-to-end probe: every frame shows its index in two flat
// grey areas (left: index mod 32, right: index / 32, 8 levels a step), or
// upright strips of given YUV colours, and the sound is a 440 Hz tone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Surface;
}

namespace testsupport {

enum class MovieKind {
  Mpeg4Avi,   // MPEG-4 video with 16-bit PCM sound in AVI
  Mpeg1Ps,    // MPEG-1 video with MPEG audio layer II in an MPEG program stream
  TheoraOgg,  // Theora with Vorbis in Ogg
  Ffv1Mkv,    // lossless FFV1 video with 16-bit PCM sound in Matroska
  H264Mp4,    // lossless H.264 with AAC sound in MP4
};

// The YUV matrix a movie is tagged with, in its stream and its container.
enum class MovieMatrix { Untagged, Bt601, Bt709 };

using Yuv = std::array<uint8_t, 3>;

struct MovieRecipe {
  MovieKind kind = MovieKind::Mpeg4Avi;
  int width = 160;
  int height = 120;
  int fps = 30;
  int frames = 90;
  bool sound = true;
  MovieMatrix matrix = MovieMatrix::Untagged;
  bool fullRange = false;  // tagged as full range (a tagged matrix is limited range otherwise)
  // When given, every frame shows these colours in equal strips from the
  // left, written into the YUV planes as they stand.
  std::vector<Yuv> strips = {};
};

constexpr int kMovieLevelStep = 8;
constexpr int kMovieLevelsPerArea = 32;

// Writes the movie; false when an encoder or the container is missing here.
bool WriteMovieFile(const std::string& path, const MovieRecipe& recipe);

// The grey level of each area in frame `index`.
inline int MovieLowLevel(int index) { return index % kMovieLevelsPerArea * kMovieLevelStep; }
inline int MovieHighLevel(int index) { return index / kMovieLevelsPerArea * kMovieLevelStep; }
// The frame index two levels (0 to 255) read back from the areas show.
inline int MovieFrameIndex(int lowLevel, int highLevel) {
  auto step = [](int level) { return (level + kMovieLevelStep / 2) / kMovieLevelStep; };
  return step(highLevel) * kMovieLevelsPerArea + step(lowLevel);
}

// A RIFF WAVE of 16-bit mono PCM without samples: a sound file, no movie.
std::string EmptyWaveFile();

// The frame index a surface of 16, 24 or 32 bits shows.
int MovieFrameIndexOf(platform::Surface& surface);

}  // namespace testsupport
