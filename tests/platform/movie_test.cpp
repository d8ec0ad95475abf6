// Movies in the layer: seeks that land on the frame due at their target,
// the sample's pixel format on each screen, and the files of other kinds
// that are not taken for movies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/clock.h"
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

class MovieLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::clock::useManualClock(true);
    display = platform::Display::create();
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override { platform::clock::useManualClock(false); }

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
      const int64_t target = frame * platform::movie::kUnitsPerSecond / 30 + 1000;
      movie->seek(target);
      EXPECT_EQ(movie->time(), target);
      ASSERT_EQ(movie->update(), UpdateResult::Ok);
      // The program stream's muxer and demuxer put some time stamps on the
      // neighbouring frame.
      const int slack = kind == MovieKind::Mpeg1Ps ? 1 : 0;
      EXPECT_LE(std::abs(testsupport::MovieFrameIndexOf(*movie->sample()) - frame), slack);
      EXPECT_EQ(movie->update(), UpdateResult::Pending);
    }
    // The last frame is shown for its time, then the movie ends.
    movie->run();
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
  EXPECT_FALSE(movie->createSample(*display, surface));
  surface->release();
  platform::Surface* made = movie->createRgb24Surface(*display);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(movie->createSample(*display, made));
  made->release();
  EXPECT_EQ(movie->sample(), made);
}

TEST_F(MovieLayerTest, PicturesSoundsAndTextAreNotMovies) {
  testsupport::BmpLayout bmp;
  bmp.width = 16;
  bmp.height = 16;
  bmp.pixels = std::string(16 * 16 * 3, '\x40');
  testsupport::WriteFileBytes(dir.file("picture.avi"), testsupport::BmpFile(bmp));
  testsupport::WriteFileBytes(dir.file("picture.png"), testsupport::PngFile(2, 1, 0, 8, {std::string("\x00\x10", 2)}));
  testsupport::WriteFileBytes(dir.file("sound.mpg"), testsupport::EmptyWaveFile());
  testsupport::WriteFileBytes(dir.file("empty.avi"), "");
  for (const char* name : {"picture.avi", "picture.png", "sound.mpg", "empty.avi", "missing.avi"}) {
    EXPECT_EQ(Open(name, OpenResult::CannotOpen), nullptr);
  }
}

}  // namespace
