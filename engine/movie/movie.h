// Movie playback services: movies shown in graphs and the media graph.
#pragma once

#include "engine/graphics/pixel_format.h"
#include "engine/base/engine_types.h"

namespace platform {
class Surface;
}

int OpenMovieToGraph(const char* path, int* width, int* height, int surfaceMode);
struct MovieRecord;
MovieRecord* GetMovieRecord(int movieHandle);
// The surface mode of a live movie (1 = overlay, 0 and 2 = frames copied into
// the graph), or -1 for a handle that is not a live movie.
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
int UpdateGraphMovie(int graphHandle);
int CloseGraphMovie(int graphHandle);
int PlayAllGraphMovies();
int PauseAllGraphMovies();
int ReleaseMovieSurfaces();
int RestoreMovieSurfaces();

int HandleMediaGraphEvent();
int PauseMediaGraph();
int RunMediaGraph();
int EndMediaGraph();
int StopMediaGraph();
