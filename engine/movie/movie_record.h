// The movie module's records: the movie behind a movie handle, the table of
// open movies, and the opening and releasing of a record's stream that the
// handle code and the playback code share.
#pragma once

#include <cstdint>

#include "engine/base/engine_handle.h"
#include "engine/base/engine_types.h"
#include "engine/graphics/pixel_format.h"

namespace platform {
class Display;
class Surface;
namespace movie {
class Movie;
}
}  // namespace platform

constexpr int kMovieMax = 100;
// The file name with its terminator.
constexpr int kMovieFileNameSize = 260;

struct MovieRecord {
  int check;
  Rect sampleRect;  // where the frame lies on the sample surface
  // The opened file: its clock, decoding and sound.  Null while the movie is
  // emptied around a display change.
  platform::movie::Movie* stream;
  // The surface each frame is converted into, one reference held; the movie
  // has its surfaces while this is not null.
  platform::Surface* sampleSurface;
  int64_t frameTime;      // 100 ns units
  int64_t lastFrameTime;  // -1 until a frame was taken
  uint64_t openTime;      // microseconds
  uint64_t lastPresentStamp;
  PixelFormat sampleFormat;
  int64_t stopPosition;
  int sampleInSystemMemory;
  int width;
  int height;
  int playing;
  int surfaceMode;
  int64_t savedTime;  // the stream time kept across a display change
  char fileName[kMovieFileNameSize];
  int pending;  // an update was started and its frame not yet taken
};

using MovieHandleTable = HandleTable<MovieRecord, kHandleMovie, kMovieMax>;

MovieHandleTable& MovieTable();

// Opens the file as the record's stream with its sample surface on the
// display: 0, or -1 after logging the step that failed.  The record keeps
// the file name and surface mode it was given; on -1 it holds no stream.
int OpenMovieStream(platform::Display* display, MovieRecord* movie, const char* path, int* width, int* height,
                    int surfaceMode);
// Lets go of the record's stream and sample surface.
void ReleaseMovieStream(MovieRecord* movie);
inline bool HasMovieSurfaces(const MovieRecord* movie) { return movie->sampleSurface != nullptr; }
