// Movie playback services: movies shown in graphs and the media graph.
#pragma once

#include "engine/engine.h"
#include "engine/base/engine_types.h"
#include "engine/graphics/pixel_format.h"

namespace platform {
class Surface;
}

struct MovieRecord;

// Opens a movie file; its frame size goes to the pointers that are not null.
// The movie handle, or -1 (logged, except when every slot is taken).
int OpenMovieToGraph(const char* path, int* width, int* height, int surfaceMode);
MovieRecord* GetMovieRecord(int movieHandle);
// Closes a movie by its handle: 0, or -1 for a handle that is not a live movie.
int CloseMovie(int movieHandle);
// The surface mode of a live movie, or -1 for a handle that is not one.
int GetMovieSurfaceMode(int movieHandle);
// A movie's frame size, and 1 in *inOverlay when it plays in a hardware
// overlay (each pointer may be null).
int GetMovieFrameInfo(const MovieRecord* movie, int* width, int* height, int* inOverlay);
// Shows the movie's overlay with the source rectangle of the frame placed on
// the destination rectangle of the screen (show 1), or hides it (show 0).
int UpdateMovieOverlay(MovieRecord* movie, const Rect* source, const Rect* dest, int show);
// The surface the movie's current frame is decoded into and its pixel
// format; -1 when the movie has none.
int GetMovieSampleSurface(MovieRecord* movie, platform::Surface** surface, const PixelFormat** format);
// Records how the movie's frames reach its graph (2 = copied into it).
int SetMovieSurfaceMode(MovieRecord* movie, int mode);
// Restores whichever of the movie's surfaces were lost.
int RestoreMovieRecordSurfaces(MovieRecord* movie);

// The operations on the movie a graph shows (0 for a graph without one, -1
// for an invalid graph or movie handle).
int UpdateGraphMovie(int graphHandle);
int PlayAllGraphMovies();
int PauseAllGraphMovies();
// Around a display change: every movie keeps its time and lets go of its
// stream and surfaces, then is opened again from its file.
int ReleaseMovieSurfaces();
int RestoreMovieSurfaces();

// The media graph, a player of its own beside the movies in graphs.
int ReleaseMediaGraph();
int HandleMediaGraphEvent();
int PauseMediaGraph();
int RunMediaGraph();
int EndMediaGraph();
int StopMediaGraph();
