// Movie playback: the frame advance as a movie graph is drawn, at most once
// per presented frame; play and pause of one graph's movie or of every one;
// and the release and re-opening of movies around a display change.
#include "engine/base/clock.h"
#include "engine/graphics/d3d_services.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_record.h"
#include "platform/movie.h"

namespace {

using platform::movie::UpdateResult;

// The graph's movie for the per-graph operations; null with *result set to
// their answer when there is none to work on: -1 for an invalid graph or
// movie handle, 0 for a graph without a movie or a movie without its surfaces.
MovieRecord* MovieOfGraph(int graphHandle, GraphRecord** graphOut, int* result) {
  GraphRecord* graph = GetGraphRecord(graphHandle);
  *result = -1;
  if (graph == nullptr) return nullptr;
  *result = 0;
  if (graph->movieHandle < 0) return nullptr;
  MovieRecord* movie = GetMovieRecord(graph->movieHandle);
  if (movie == nullptr) {
    *result = -1;
    return nullptr;
  }
  if (!HasMovieSurfaces(movie)) return nullptr;
  if (graphOut != nullptr) *graphOut = graph;
  return movie;
}

// Copies the sample into the graph (an overlay shows itself) and stamps the
// frame as taken during this presented frame.
void TakeFrame(MovieRecord* movie, GraphRecord* graph, int64_t time) {
  if (movie->surfaceMode != MovieSurfaceOverlay) {
    if (graph->settings.backEnd != 0) {
      TransferSurfaceToTexGraph(movie, graph);
    } else {
      TransferMovieFrameToGraph(movie, graph);
    }
  }
  movie->lastFrameTime = time;
  movie->lastPresentStamp = GetPresentCount();
  movie->pending = 0;
}

// Calls the operation with the handle of every graph that shows a movie.
void ForEachMovieGraph(int (*operation)(int graphHandle)) {
  const GraphHandleTable& graphs = GraphicsManager().graphs;
  for (int slot = 0; slot < graphs.highWater; ++slot) {
    const GraphRecord* graph = graphs.slots[slot];
    if (graph != nullptr && graph->movieHandle >= 0) operation(graphs.HandleAt(slot));
  }
}

// The graphs of a paused movie were made anew with the display and draws
// will not advance it: they get the frame at the movie's kept time again.
void ShowKeptFrame(MovieRecord* movie, int movieHandle) {
  if (movie->stream->update() != UpdateResult::Ok) return;
  const GraphHandleTable& graphs = GraphicsManager().graphs;
  for (int slot = 0; slot < graphs.highWater; ++slot) {
    GraphRecord* graph = graphs.slots[slot];
    if (graph != nullptr && graph->movieHandle == movieHandle) TakeFrame(movie, graph, movie->savedTime);
  }
}

}  // namespace

int UpdateGraphMovie(int graphHandle) {
  GraphRecord* graph = nullptr;
  int result = 0;
  MovieRecord* movie = MovieOfGraph(graphHandle, &graph, &result);
  if (movie == nullptr) return result;
  platform::movie::Movie& stream = *movie->stream;
  int64_t time = stream.time();
  if (time == 0 && movie->lastFrameTime != -1) {
    time = static_cast<int64_t>(ReadMicrosecondClock(0) - movie->openTime) * 10;
  }
  if (movie->playing == 0 || !stream.running()) return 0;
  if (GetPresentCount() == movie->lastPresentStamp) return 0;
  // Two frames at most: the one an earlier call's update made ready (or this
  // call's first update), then one more update started at once.
  for (int taken = 0; taken < 2; ++taken) {
    if (taken == 0 && movie->pending != 0) {
      if (!stream.poll()) return 0;
    } else {
      const UpdateResult r = stream.update();
      if (r == UpdateResult::Pending) {
        movie->pending = 1;
        return 0;
      }
      if (r != UpdateResult::Ok) {
        movie->playing = 0;
        return 0;
      }
    }
    TakeFrame(movie, graph, time);
  }
  return 0;
}

int PlayGraphMovie(int graphHandle) {
  int result = 0;
  MovieRecord* movie = MovieOfGraph(graphHandle, nullptr, &result);
  if (movie == nullptr) return result;
  if (movie->playing != 1) {
    movie->stream->run();
    movie->playing = 1;
  }
  return 0;
}

int PauseGraphMovie(int graphHandle) {
  int result = 0;
  MovieRecord* movie = MovieOfGraph(graphHandle, nullptr, &result);
  if (movie == nullptr) return result;
  if (movie->playing != 0) {
    movie->stream->pause();
    movie->playing = 0;
  }
  return 0;
}

int PlayAllGraphMovies() {
  ForEachMovieGraph(PlayGraphMovie);
  return 0;
}

int PauseAllGraphMovies() {
  ForEachMovieGraph(PauseGraphMovie);
  return 0;
}

int ReleaseMovieSurfaces() {
  MovieHandleTable& table = MovieTable();
  for (MovieRecord* movie : table.slots) {
    if (movie == nullptr || !HasMovieSurfaces(movie)) continue;
    movie->savedTime = movie->stream->time();
    ReleaseMovieStream(movie);
  }
  return 0;
}

int RestoreMovieSurfaces() {
  // Every emptied movie is tried: one whose file is gone stays emptied and
  // the others still come back.
  int result = 0;
  MovieHandleTable& table = MovieTable();
  for (int slot = 0; slot < kMovieMax; ++slot) {
    MovieRecord* movie = table.slots[slot];
    if (movie == nullptr || HasMovieSurfaces(movie)) continue;
    if (OpenMovieStream(GetDirectDrawObject(), movie, movie->fileName, nullptr, nullptr, movie->surfaceMode) == -1) {
      result = -1;
      continue;
    }
    movie->stream->seek(movie->savedTime);
    if (movie->playing != 0) {
      movie->stream->run();
    } else {
      ShowKeptFrame(movie, table.HandleAt(slot));
    }
  }
  return result;
}
