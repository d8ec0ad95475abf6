// Playing movies in graphs on a clock that moves only when told: the frame a
// graph shows against the presented frames, the pause and resume with the
// window, the end of a movie, a display change in the middle of one, and the
// sound that plays with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_record.h"
#include "engine/sound/sound.h"
#include "engine/system/engine_startup.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"
#include "movie_fixture.h"
#include "platform/audio.h"
#include "platform/testing/clock_testing.h"
#include "platform/testing/fault_testing.h"
#include "platform/testing/headless_host.h"
#include "platform/movie.h"
#include "platform/window.h"

namespace {

using testsupport::MovieKind;
using testsupport::MovieRecipe;

// The time between two presentations at 60 Hz and at 20 Hz, in nanoseconds. The clips run at 30
// frames a second, so a 60 Hz step is half a movie frame and a 20 Hz step one and a half.
constexpr int64_t k60HzNs = 16666667;
constexpr int64_t k20HzNs = 50000000;

class MoviePlaybackTest : public MovieTest {
 protected:
  int PlayingGraph(const std::string& name, const MovieRecipe& recipe = {}) {
    Movie(name, recipe);
    const int graph = LoadGraphDefault(name.c_str());
    EXPECT_NE(graph, -1);
    EXPECT_EQ(PlayGraphMovie(graph), 0);
    return graph;
  }
  // The tests check the movie's state right after this call with no pump in between, so the
  // message must have been handled by the time it returns.
  void Activate(int active) {
    platform::sendMessage(MainWindow().mainWindow, platform::msg::Activate, static_cast<MessageParam>(active), 0);
  }
  // Zero crossings of the left channel in the next tenth of a second.
  int Crossings() {
    std::vector<int16_t> out(2 * 4410);
    platform::audio::mix(GetSoundDevice(), out.data(), 4410);
    int crossings = 0;
    // The samples are interleaved, so a step of 2 stays on the left channel, and starting at 2
    // gives the first comparison a predecessor. A zero counts as positive, so a wave that passes
    // through exactly 0 is counted once and not twice.
    for (size_t i = 2; i < out.size(); i += 2) crossings += (out[i - 2] < 0) != (out[i] < 0) ? 1 : 0;
    return crossings;
  }
  void ChangeDesktop(int width, int height, int bits) {
    host().setDesktop(platform::DesktopInfo{width, height, bits, 60});
    platform::HostEvent e;
    e.type = platform::HostEvent::Type::DisplayChanged;
    e.width = width;
    e.height = height;
    e.bits = bits;
    host().queueEvent(e);
    PumpWindowMessages();
  }
};

// A movie frame lasts two presentations here, so the shown number may stay or rise by one but not
// skip or go back. Every second presentation falls almost exactly on a frame's edge, where the
// neighbour may show. 150 steps are 2.5 seconds, frame 75, and the last check allows two less.
TEST_F(MoviePlaybackTest, AtSixtyHertzTheGraphShowsTheDueFrameAndTakesOneFrameAPresentation) {
  Start(16);
  const int graph = PlayingGraph("clip.avi");
  int64_t streamNs = 0;
  int previous = 0;
  for (int presented = 0; presented < 150; ++presented) {
    Frame(graph, k60HzNs, 3);
    streamNs += k60HzNs;
    const int shown = GraphFrame(graph);
    ASSERT_LE(std::abs(shown - DueFrame(streamNs)), 1) << "presentation " << presented;
    ASSERT_LE(shown - previous, 1) << "presentation " << presented;
    ASSERT_GE(shown, previous);
    previous = shown;
  }
  EXPECT_GE(previous, 73);
}

TEST_F(MoviePlaybackTest, DrawsBetweenTwoPresentationsShowOneFrameWhereverTheClockMoves) {
  Start(16);
  const int graph = PlayingGraph("clip.avi");
  // Three and a half frames: the half puts the time in the middle of frame 3, away from the edges
  // where rounding could give its neighbour.
  platform::clock::advanceNs(3 * kFrameNs + kFrameNs / 2);
  DrawGraph(0, 0, graph, 0);
  EXPECT_EQ(GraphFrame(graph), 3);
  // The stream is now at 13.5 frames, but the first draw has fixed the choice until PresentScreen;
  // the draw after that goes straight from 3 to 13.
  platform::clock::advanceNs(10 * kFrameNs);
  DrawGraph(0, 0, graph, 0);
  EXPECT_EQ(GraphFrame(graph), 3) << "the frame of this presentation was taken";
  PresentScreen();
  DrawGraph(0, 0, graph, 0);
  EXPECT_EQ(GraphFrame(graph), 13);
}

// One presentation spans one and a half movie frames, so the due numbers run 1, 3, 4, 6 and frames
// must be skipped to keep up.
TEST_F(MoviePlaybackTest, AtTwentyHertzEachKindKeepsUpWithTheNewestDueFrame) {
  Start(32);
  for (MovieKind kind : {MovieKind::Mpeg4Avi, MovieKind::Mpeg1Ps, MovieKind::TheoraOgg}) {
    SCOPED_TRACE(static_cast<int>(kind));
    MovieRecipe recipe;
    recipe.kind = kind;
    if (!testsupport::WriteMovieFile(dir().file("clip"), recipe)) continue;  // only Ogg may be missing
    const int graph = LoadGraphDefault("clip");
    ASSERT_NE(graph, -1);
    PlayGraphMovie(graph);
    int64_t streamNs = 0;
    for (int presented = 0; presented < 50; ++presented) {
      Frame(graph, k20HzNs);
      streamNs += k20HzNs;
      // The program stream's muxer and demuxer put some time stamps on the
      // neighbouring frame: its frames may be one off.
      const int slack = kind == MovieKind::Mpeg1Ps ? 1 : 0;
      ASSERT_LE(std::abs(GraphFrame(graph) - DueFrame(streamNs)), slack) << "presentation " << presented;
    }
    DeleteGraphHandle(graph, 0);
  }
}

TEST_F(MoviePlaybackTest, DeactivationFreezesFrameAndSoundAndActivationResumes) {
  Start(16);
  MainWindow().settings.keepRunningWhileInactive = 1;  // draws go on while inactive
  Movie("clip.avi");
  const int graph = LoadGraphDefault("clip.avi");
  Activate(1);  // every movie graph runs
  // 20 steps of 50 ms are one second, 30 frames. Another second passes while inactive with the
  // frame still at 30, and the ten steps after the resume add 15, giving 45; had the pause
  // counted, it would be 75.
  for (int i = 0; i < 20; ++i) Frame(graph, k20HzNs);
  EXPECT_EQ(GraphFrame(graph), 30);
  EXPECT_GT(Loudness(), 4000);

  Activate(0);
  EXPECT_EQ(MovieOf(graph)->playing, 0);
  for (int i = 0; i < 20; ++i) Frame(graph, k20HzNs);
  EXPECT_EQ(GraphFrame(graph), 30);
  EXPECT_EQ(Loudness(), 0);

  Activate(1);
  EXPECT_EQ(MovieOf(graph)->playing, 1);
  for (int i = 0; i < 10; ++i) Frame(graph, k20HzNs);
  EXPECT_EQ(GraphFrame(graph), 45);  // the paused second is left out
  EXPECT_GT(Loudness(), 4000);
}

TEST_F(MoviePlaybackTest, TheEndStopsPlayingOnTheLastFrameAndPlayingAgainDoesNotRewind) {
  Start(16);
  const int graph = PlayingGraph("clip.avi");
  // The last frame is 89, and 60 steps of 50 ms cover the clip's three seconds. The bound also
  // ends the loop if the movie fails to stop.
  for (int i = 0; i < 60 && MovieOf(graph)->playing == 1; ++i) Frame(graph, k20HzNs);
  EXPECT_EQ(MovieOf(graph)->playing, 0);
  EXPECT_EQ(GraphFrame(graph), 89);

  // The call succeeds and marks the movie as playing, but the stream stays at its end, so the next
  // presentation finds the end again and stops it.
  EXPECT_EQ(PlayGraphMovie(graph), 0);
  EXPECT_EQ(MovieOf(graph)->playing, 1);
  Frame(graph, k20HzNs);
  EXPECT_EQ(GraphFrame(graph), 89);
  EXPECT_EQ(MovieOf(graph)->playing, 0);
}

TEST_F(MoviePlaybackTest, ADisplayChangeReopensEachMovieAtItsTime) {
  Start(16);
  const int running = PlayingGraph("a.avi");
  const int paused = PlayingGraph("b.avi");
  // 24 steps of 50 ms bring both streams to 1.2 seconds: frame 36, and 12000000 in the stream's
  // units of 100 ns.
  for (int i = 0; i < 24; ++i) {
    Frame(running, k20HzNs);
    DrawGraph(0, 0, paused, 0);
  }
  PauseGraphMovie(paused);
  ASSERT_EQ(GraphFrame(running), 36);
  ASSERT_EQ(GraphFrame(paused), 36);
  // Shown in a graph of the screen's format, the movie opened in the
  // stream's surface comes back in the 24-bit one on a 16-bit screen.
  ASSERT_EQ(MovieOf(running)->surfaceMode, MovieSurfaceRgb24);

  ChangeDesktop(800, 600, 16);
  for (int graph : {running, paused}) {
    const MovieRecord* movie = MovieOf(graph);
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(HasMovieSurfaces(movie));
    EXPECT_EQ(movie->surfaceMode, MovieSurfaceRgb24);
    EXPECT_EQ(movie->sampleFormat.bitsPerPixel, 24);
    EXPECT_EQ(movie->stream->time(), 12000000);
  }
  EXPECT_TRUE(MovieOf(running)->stream->running());
  EXPECT_FALSE(MovieOf(paused)->stream->running());
  // A step of 0 draws without moving the clock, so the reopened stream must land on frame 36 by
  // its restored time alone. The 50 ms step that follows gives 1.25 seconds, 37.5 frames, shown as
  // 37.
  Frame(running, 0);
  DrawGraph(0, 0, paused, 0);
  EXPECT_EQ(GraphFrame(running), 36);
  EXPECT_EQ(GraphFrame(paused), 36);  // a paused graph shows what it showed
  Frame(running, k20HzNs);
  EXPECT_EQ(GraphFrame(running), 37);

  // Released twice, released once; nothing to restore, nothing done.
  EXPECT_EQ(ReleaseMovieSurfaces(), 0);
  EXPECT_EQ(ReleaseMovieSurfaces(), 0);
  // 1.25 seconds. The second release must leave the time saved by the first as it was, or the
  // restore would put the movie in the wrong place.
  EXPECT_EQ(MovieOf(running)->savedTime, 12500000);
  EXPECT_EQ(RestoreMovieSurfaces(), 0);
  EXPECT_EQ(RestoreMovieSurfaces(), 0);
  EXPECT_EQ(MovieOf(running)->stream->time(), 12500000);
}

TEST_F(MoviePlaybackTest, AMovieWhoseFileIsGoneStaysEmptiedWhileTheNextIsRestored) {
  Start(16);
  const int gone = PlayingGraph("a.avi");
  const int kept = PlayingGraph("b.avi");
  for (int i = 0; i < 4; ++i) {
    Frame(gone, k20HzNs);
    DrawGraph(0, 0, kept, 0);
  }
  ASSERT_EQ(std::remove(dir().file("a.avi").c_str()), 0);
  ReleaseMovieSurfaces();
  // One failure makes the result -1, yet the pass goes on: the other movie comes back at 0.2
  // seconds, 2000000 in units of 100 ns.
  EXPECT_EQ(RestoreMovieSurfaces(), -1);
  EXPECT_TRUE(LogHas("ファイル:a.avi が開けませんでした、終了します"));
  EXPECT_FALSE(HasMovieSurfaces(MovieOf(gone)));
  ASSERT_TRUE(HasMovieSurfaces(MovieOf(kept)));
  EXPECT_EQ(MovieOf(kept)->stream->time(), 2000000);

  // The emptied movie is left alone by every operation and still closes
  // with its graph.
  for (auto* operation : {UpdateGraphMovie, PlayGraphMovie, PauseGraphMovie}) EXPECT_EQ(operation(gone), 0);
  Frame(gone, k20HzNs);
  EXPECT_EQ(DeleteGraphHandle(gone, 0), 0);
  EXPECT_EQ(MovieTable().count, 1);
}

TEST_F(MoviePlaybackTest, SoundPlaysOnlyWhileTheMovieRuns) {
  struct Case {
    const char* what;
    MovieKind kind;
    bool sound;
    bool device;
    bool heard;
  } cases[] = {
      {"AVI with PCM", MovieKind::Mpeg4Avi, true, true, true},
      {"program stream with layer II", MovieKind::Mpeg1Ps, true, true, true},
      {"Ogg with Vorbis", MovieKind::TheoraOgg, true, true, true},
      {"a silent file", MovieKind::Mpeg4Avi, false, true, false},
      {"no sound device", MovieKind::Mpeg4Avi, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fault must be set before Start, where the sound device is made, and is cleared straight
    // after so that it does not reach the next case. The ASSERT below proves that it took hold.
    if (!c.device) platform::fault::inject("audio.create", platform::fault::Mode::Always);
    Start(16, false);
    platform::fault::clearAll();
    ASSERT_EQ(GetSoundDevice() != nullptr, c.device);
    MovieRecipe recipe;
    recipe.kind = c.kind;
    recipe.sound = c.sound;
    if (!testsupport::WriteMovieFile(dir().file("clip"), recipe)) {
      EngineShutdown();
      continue;
    }
    const int graph = LoadGraphDefault("clip");
    ASSERT_NE(graph, -1);
    EXPECT_EQ(MovieOf(graph)->stream->hasSound(), c.heard);
    if (c.device) {
      EXPECT_EQ(Loudness(), 0) << "before it runs";
    }
    PlayGraphMovie(graph);
    for (int i = 0; i < 10; ++i) Frame(graph, k20HzNs);
    // Half a second is 15 frames in each case: the picture keeps its time without sound too.
    EXPECT_EQ(GraphFrame(graph), 15);
    if (c.heard) {
      // A 440 Hz tone: 88 zero crossings in a tenth of a second.
      const int crossings = Crossings();
      EXPECT_GE(crossings, 84);
      EXPECT_LE(crossings, 92);
      EXPECT_GT(Loudness(), 4000);
      PauseGraphMovie(graph);
      EXPECT_EQ(Loudness(), 0);
    } else if (c.device) {
      EXPECT_EQ(Loudness(), 0);
    }
    EngineShutdown();
  }
}

TEST_F(MoviePlaybackTest, AFailedUpdateStopsTheMovie) {
  Start(16);
  const int graph = PlayingGraph("clip.avi");
  Frame(graph, k20HzNs);
  platform::fault::inject("movie.update", platform::fault::Mode::Always);
  Frame(graph, k20HzNs);
  EXPECT_EQ(MovieOf(graph)->playing, 0);
  platform::fault::clearAll();
  // Three steps of 50 ms have passed since the start, the failed one included: 150 ms is 4.5
  // frames, so frame 4 is due. The stop costs no time, as the clock stands still until the new
  // start.
  PlayGraphMovie(graph);
  Frame(graph, k20HzNs);
  EXPECT_EQ(GraphFrame(graph), 4);
  EXPECT_EQ(MovieOf(graph)->playing, 1);
}

}  // namespace
