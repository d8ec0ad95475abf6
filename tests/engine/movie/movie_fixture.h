// The engine started on the headless host with a manual clock that moves only
// when told, the generated movie files in the test's directory, and readers of
// the frame index a graph or a surface shows and of the sound that plays.
#pragma once

#include <cstdint>
#include <string>

#include "support/engine_fixture.h"
#include "support/movie_files.h"

struct MovieRecord;

class MovieTest : public testsupport::EngineTest {
 protected:
  static constexpr int64_t kFrameNs = 1000000000 / 30;

  void TearDown() override;

  // Starts the engine in a window on a desktop of this depth.
  void Start(int bits = 16, bool log = true);
  // Writes a generated movie into the test's directory; its name.
  std::string Movie(const std::string& name, const testsupport::MovieRecipe& recipe = {});

  // The frame index a movie graph shows (-1: none readable).
  int GraphFrame(int graph);
  MovieRecord* MovieOf(int graph);

  // Moves the clock on by `ns`, draws the graph `draws` times and presents.
  void Frame(int graph, int64_t ns, int draws = 1);
  // The largest sample of the next `frames` output frames of the sound device.
  int Loudness(int frames = 4410);
  // The frame due at the movie's stream time.
  static int DueFrame(int64_t streamNs) { return static_cast<int>(streamNs / kFrameNs); }
  bool LogHas(const std::string& text) const { return LogText().find(text) != std::string::npos; }
};
