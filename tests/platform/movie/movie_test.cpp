// Movies in the layer: seeks that land on the frame due at their target,
// the sample's pixel format on each screen, and the files of other kinds
// that are not taken for movies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/testing/clock_testing.h"
#include "platform/display.h"
#include "platform/movie.h"
#include "platform/surface.h"
#include "support/engine_fixture.h"
#include "support/movie_files.h"
#include "support/picture_files.h"

namespace {

using platform::movie::Movie;
using platform::movie::OpenResult;
using platform::movie::UpdateResult;
using testsupport::MovieKind;
using testsupport::MovieMatrix;
using testsupport::Yuv;

// The RGB that a YUV colour stands for under a matrix (its red and blue
// weights) and range.
std::array<int, 3> RgbOf(Yuv yuv, double kr, double kb, bool fullRange) {
  // Limited range puts luma at 16 to 235 and chroma at 224 steps around 128; full range uses 255
  // steps for both. Strip {81, 90, 240} in limited range under the first weights gives y 0.297, pb
  // -0.170 and pr 0.5, which ends as about {254, 0, 0}.
  const double y = fullRange ? yuv[0] / 255.0 : (yuv[0] - 16) / 219.0;
  const double chromaScale = fullRange ? 255.0 : 224.0;
  const double pb = (yuv[1] - 128) / chromaScale;
  const double pr = (yuv[2] - 128) / chromaScale;
  const double r = y + 2 * (1 - kr) * pr;
  const double b = y + 2 * (1 - kb) * pb;
  // Luma is the weighted sum kr * r + kg * g + kb * b with weights that add up to 1, so green
  // follows once red and blue are known.
  const double g = (y - kr * r - kb * b) / (1 - kr - kb);
  // Rounding can leave the byte range for colours at the edge: the blue of {81, 90, 240} comes out
  // as -1 and must become 0.
  auto level = [](double v) { return std::clamp(static_cast<int>(std::lround(v * 255)), 0, 255); };
  return {level(r), level(g), level(b)};
}

// GoogleTest builds a new fixture for each test, so files and screen formats do not carry over.
// Movies are locals of the test bodies and are destroyed before the display and the folder.
class MovieLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Time moves only by advanceNs, so the checks for Pending and End do not depend on how fast
    // the machine is.
    platform::clock::useManualClock(true);
    display = platform::Display::create();
    ASSERT_NE(display, nullptr);
  }
  // The clock setting outlives the fixture, so it is put back here; GoogleTest calls this even
  // after a fatal failure in the test body.
  void TearDown() override { platform::clock::useManualClock(false); }

  // A wrong result is recorded but does not stop the test, so callers check the returned pointer
  // before they use it.
  std::unique_ptr<Movie> Open(const std::string& name, OpenResult expected = OpenResult::Ok) {
    OpenResult result = OpenResult::Ok;
    std::unique_ptr<Movie> movie = Movie::open(dir.file(name), &result);
    EXPECT_EQ(result, expected) << name;
    return movie;
  }

  testsupport::TempDir dir;
  std::unique_ptr<platform::Display> display;
};

TEST_F(MovieLayerTest, ASeekLandsOnTheFrameDueAtItsTarget) {
  // Each kind is written over the same name, which has no extension, so the name gives no hint of
  // the container.
  for (MovieKind kind : {MovieKind::Mpeg4Avi, MovieKind::Mpeg1Ps, MovieKind::TheoraOgg}) {
    SCOPED_TRACE(static_cast<int>(kind));
    testsupport::MovieRecipe recipe;
    recipe.kind = kind;
    if (!testsupport::WriteMovieFile(dir.file("clip"), recipe)) continue;  // only Ogg may be missing
    std::unique_ptr<Movie> movie = Open("clip");
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->createSample(*display, nullptr));
    EXPECT_EQ(movie->frameTime(), 333333);
    // Forward past key frames, back, into the middle of a frame, to the end.
    for (int frame : {45, 12, 70, 31, 0, 89}) {
      SCOPED_TRACE(frame);
      // The extra 1000 units put the target just inside the frame, whose span is 333333 units, so
      // a start time rounded by a unit cannot move it to the frame before.
      const int64_t target = frame * platform::movie::kUnitsPerSecond / 30 + 1000;
      movie->seek(target);
      EXPECT_EQ(movie->time(), target);
      ASSERT_EQ(movie->update(), UpdateResult::Ok);
      // The program stream's muxer and demuxer put some time stamps on the
      // neighbouring frame.
      const int slack = kind == MovieKind::Mpeg1Ps ? 1 : 0;
      EXPECT_LE(std::abs(testsupport::MovieFrameIndexOf(*movie->sample()) - frame), slack);
      // The clock has not moved since the frame was delivered, so a second update has nothing new.
      EXPECT_EQ(movie->update(), UpdateResult::Pending);
    }
    // The last frame is shown for its time, then the movie ends.
    movie->run();
    // The last seek left the movie just after the start of frame 89. A frame lasts about 33.3 ms,
    // so 30 ms stays within it and 10 ms more passes its end.
    platform::clock::advanceNs(30000000);
    EXPECT_EQ(movie->update(), UpdateResult::Pending);
    EXPECT_FALSE(movie->poll());
    platform::clock::advanceNs(10000000);
    EXPECT_TRUE(movie->poll());
    EXPECT_EQ(movie->update(), UpdateResult::End);
  }
}

TEST_F(MovieLayerTest, TheStreamsOwnSampleTakesTheScreensFormatAt16And32Bits) {
  ASSERT_TRUE(testsupport::WriteMovieFile(dir.file("clip.avi"), {}));
  using F = platform::SurfaceFormat;
  const struct {
    F screen;
    F sample;
  } cases[] = {
      {F::rgb565(), F::rgb565()},   {F::rgb555(), F::rgb555()}, {F::xrgb8888(), F::xrgb8888()},
      {F::indexed8(), F::rgb888()}, {F::rgb888(), F::rgb888()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen.bitsPerPixel);
    // The screen format is set before the movie makes its sample, since the sample's format is
    // taken from it.
    display->setScreenFormat(c.screen);
    std::unique_ptr<Movie> movie = Open("clip.avi");
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->createSample(*display, nullptr));
    EXPECT_EQ(movie->sample()->format(), c.sample);
    ASSERT_EQ(movie->update(), UpdateResult::Ok);
    EXPECT_EQ(testsupport::MovieFrameIndexOf(*movie->sample()), 0);
  }
  // A made sample must have the frame size and a format frames convert into.
  std::unique_ptr<Movie> movie = Open("clip.avi");
  platform::SurfaceDesc desc;
  desc.width = 160;
  desc.height = 120;
  desc.format = F::argb8888();
  platform::Surface* surface = nullptr;
  ASSERT_EQ(display->createSurface(desc, &surface), platform::SurfaceResult::Ok);
  // The refusal must leave the movie usable, as the same movie takes the next surface.
  EXPECT_FALSE(movie->createSample(*display, surface));
  surface->release();
  platform::Surface* made = movie->createRgb24Surface(*display);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(movie->createSample(*display, made));
  // The test gives up its own reference first; the check below compares only pointers and does not
  // read the surface.
  made->release();
  EXPECT_EQ(movie->sample(), made);
}

TEST_F(MovieLayerTest, FramesConvertWithTheMatrixAndRangeTheStreamIsTaggedWith) {
  display->setScreenFormat(platform::SurfaceFormat::xrgb8888());
  // Colours far apart under the two matrices, and a light grey far apart
  // under the two ranges.
  const std::vector<Yuv> strips = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {200, 128, 128}};
  // Red weight first, then blue, the order in which RgbOf takes them.
  constexpr double kBt601[2] = {0.299, 0.114};
  constexpr double kBt709[2] = {0.2126, 0.0722};
  const struct {
    const char* what;
    MovieKind kind;
    MovieMatrix matrix;
    bool fullRange;
    const double* weights;
  } cases[] = {
      {"untagged", MovieKind::Ffv1Mkv, MovieMatrix::Untagged, false, kBt601},
      {"BT.601", MovieKind::Ffv1Mkv, MovieMatrix::Bt601, false, kBt601},
      {"BT.709", MovieKind::Ffv1Mkv, MovieMatrix::Bt709, false, kBt709},
      {"BT.709 full range", MovieKind::Ffv1Mkv, MovieMatrix::Bt709, true, kBt709},
      {"BT.709 H.264", MovieKind::H264Mp4, MovieMatrix::Bt709, false, kBt709},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::MovieRecipe recipe;
    recipe.kind = c.kind;
    // Four strips of 16 pixels fill the width; a change in the number of strips needs a new width.
    recipe.width = 64;
    recipe.height = 16;
    recipe.frames = 2;
    recipe.sound = false;
    recipe.matrix = c.matrix;
    recipe.fullRange = c.fullRange;
    recipe.strips = strips;
    if (!testsupport::WriteMovieFile(dir.file("colours"), recipe)) {
      ASSERT_EQ(c.kind, MovieKind::H264Mp4) << "only the H.264 encoder may be missing";
      continue;
    }
    std::unique_ptr<Movie> movie = Open("colours");
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->createSample(*display, nullptr));
    ASSERT_EQ(movie->update(), UpdateResult::Ok);
    platform::Surface& sample = *movie->sample();
    for (size_t i = 0; i < strips.size(); ++i) {
      // Reads the middle of each strip, away from edges where neighbouring colours can mix: strip
      // 3 is read at x 56, byte 224 of the row.
      const uint8_t* p = sample.rowPointer(8) + (i * 16 + 8) * 4;
      const std::array<int, 3> expected = RgbOf(strips[i], c.weights[0], c.weights[1], c.fullRange);
      for (int channel = 0; channel < 3; ++channel) {
        // Bytes lie in the order blue, green, red, while the expected values start with red, hence
        // the reversed index.
        EXPECT_NEAR(p[2 - channel], expected[static_cast<size_t>(channel)], 3)
            << "strip " << i << " channel " << channel;
      }
    }
  }
}

TEST_F(MovieLayerTest, PicturesSoundsAndTextAreNotMovies) {
  testsupport::BmpLayout bmp;
  bmp.width = 16;
  bmp.height = 16;
  bmp.pixels = std::string(16 * 16 * 3, '\x40');
  // A picture under a movie's extension: the content has to decide, not the name.
  testsupport::WriteFileBytes(dir.file("picture.avi"), testsupport::BmpFile(bmp));
  // The length is given because the first byte is zero, which would otherwise end the string at
  // once.
  testsupport::WriteFileBytes(dir.file("picture.png"), testsupport::PngFile(2, 1, 0, 8, {std::string("\x00\x10", 2)}));
  testsupport::WriteFileBytes(dir.file("sound.mpg"), testsupport::EmptyWaveFile());
  testsupport::WriteFileBytes(dir.file("empty.avi"), "");
  // The last name is never written, so it stands for a file that does not exist.
  for (const char* name : {"picture.avi", "picture.png", "sound.mpg", "empty.avi", "missing.avi"}) {
    EXPECT_EQ(Open(name, OpenResult::CannotOpen), nullptr);
  }
}

}  // namespace
