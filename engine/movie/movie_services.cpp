// The movie services as they answer with no movie open and no media graph
// built: nothing in this program plays a movie or builds a media graph.
#include "engine/movie/movie.h"

int OpenMovieToGraph(const char*, int*, int*, int) { return -1; }
MovieRecord* GetMovieRecord(int) { return nullptr; }
int GetMovieSurfaceMode(int) { return -1; }
int GetMovieSampleSurface(MovieRecord*, platform::Surface**, const PixelFormat**) { return -1; }
int SetMovieSurfaceMode(MovieRecord*, int) { return -1; }
int GetMovieFrameInfo(const MovieRecord*, int*, int*, int*) { return -1; }
int UpdateMovieOverlay(MovieRecord*, const Rect*, const Rect*, int) { return -1; }
int RestoreMovieRecordSurfaces(MovieRecord*) { return 0; }
int UpdateGraphMovie(int) { return 0; }
int CloseGraphMovie(int) { return 0; }
int PlayAllGraphMovies() { return 0; }
int PauseAllGraphMovies() { return 0; }
int ReleaseMovieSurfaces() { return 0; }
int RestoreMovieSurfaces() { return 0; }

int HandleMediaGraphEvent() { return 0; }
int PauseMediaGraph() { return 0; }
int RunMediaGraph() { return 0; }
int EndMediaGraph() { return 1; }
int StopMediaGraph() { return 0; }
