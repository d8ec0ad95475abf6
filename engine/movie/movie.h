// Movie playback services: movies shown in graphs and the media graph.
#pragma once

int OpenMovieToGraph(const char* path, int* width, int* height, int surfaceMode);
struct MovieRecord;
MovieRecord* GetMovieRecord(int movieHandle);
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
