// Movie handles: the table of open movies, the opening of a movie file with
// its sample surface and sound, the closing of a movie, and the accessors the
// graphics side reads a movie through.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/base/app_log.h"
#include "engine/base/clock.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_record.h"
#include "engine/sound/sound.h"
#include "platform/display.h"
#include "platform/movie.h"
#include "platform/surface.h"

namespace {

// Keeps open movies in a handle table and ties each record to a stream and its sample surface. A
// new movie enters the table only after OpenMovieStream has succeeded, so a failed open leaves the
// table as it was. OpenMovieStream and ReleaseMovieStream also serve the playback code, which
// empties records before a display change and refills the same records afterwards, so movie
// handles stay valid across it.
MovieHandleTable g_movies;

// Logs the failed step's text; the record holds no stream afterwards.
int FailOpening(MovieRecord* movie, const char* text) {
  // WriteAppLog's result becomes the result of the whole opening, which the callers of
  // OpenMovieStream compare with -1.
  ReleaseMovieStream(movie);
  return WriteAppLog(text);
}

int FailFileOpening(MovieRecord* movie, const char* path) {
  const std::string text = std::string("ファイル:") + path + " が開けませんでした、終了します";
  return FailOpening(movie, text.c_str());
}

}  // namespace

MovieHandleTable& MovieTable() { return g_movies; }

// Nulling both pointers makes a second call harmless and makes HasMovieSurfaces report the record
// as emptied. The file name, surface mode and playing flag stay, because RestoreMovieSurfaces
// reopens the movie from them.
void ReleaseMovieStream(MovieRecord* movie) {
  if (movie->sampleSurface != nullptr) {
    movie->sampleSurface->release();
    movie->sampleSurface = nullptr;
  }
  delete movie->stream;
  movie->stream = nullptr;
}

// Expects a record with no stream or surface, since both pointers are overwritten without a
// release. The new stream stays in a local owner until the last step that can fail is past, so an
// early return destroys it.
int OpenMovieStream(platform::Display* display, MovieRecord* movie, const char* path, int* width, int* height,
                    int surfaceMode) {
  // The two tests are ordered so that one fallback can lead to the next: an overlay request
  // without an overlay format becomes MovieSurfaceRgb24, and on a 32-bit screen that becomes
  // MovieSurfaceStream.
  if (surfaceMode == MovieSurfaceOverlay && GetOverlayPixelFormat() == nullptr) surfaceMode = MovieSurfaceRgb24;
  if (surfaceMode == MovieSurfaceRgb24 && GetScreenBitDepth() == 32) surfaceMode = MovieSurfaceStream;
  if (display == nullptr) return FailOpening(movie, "DirectDraw4オブジェクトを取得できませんでした");

  // A path that does not fit the record's file name is not opened.
  const size_t length = std::strlen(path);
  // The terminator needs a byte too: 259 bytes fit, 260 are refused.
  if (length >= kMovieFileNameSize) return FailFileOpening(movie, path);
  // RestoreMovieSurfaces passes the record's own fileName as the path, so source and destination
  // can be the same memory, which memmove permits.
  std::memmove(movie->fileName, path, length + 1);
  path = movie->fileName;

  platform::movie::OpenResult opened = platform::movie::OpenResult::CannotOpen;
  std::unique_ptr<platform::movie::Movie> stream = platform::movie::Movie::open(path, &opened);
  // Tested before the null stream so that a bad frame size gets its own message rather than the
  // general one.
  if (opened == platform::movie::OpenResult::BadFrameSize) {
    return FailOpening(movie, "動画ファイルではない可能性があります！");
  }
  if (stream == nullptr) return FailFileOpening(movie, path);
  if (!stream->attachSound(GetSoundDevice())) {
    return FailOpening(movie, "デフォルトサウンドレンダラを追加できませんでした！\n");
  }

  // The overlay mode was settled away above: this display offers no overlay.
  platform::Surface* made = nullptr;
  if (surfaceMode == MovieSurfaceRgb24) {
    made = stream->createRgb24Surface(*display);
    if (made == nullptr) return FailOpening(movie, "DirectDrawSurface オブジェクトの作成に失敗しました");
  }
  movie->surfaceMode = surfaceMode;
  const bool sampled = stream->createSample(*display, made);
  // Drops this function's own reference whether or not the sample was created, so neither path
  // below has to.
  if (made != nullptr) made->release();
  // A sample that cannot be made on the chosen surface is tried once more without one, and the
  // record's mode changes to match.
  if (!sampled) {
    movie->surfaceMode = MovieSurfaceStream;
    if (!stream->createSample(*display, nullptr)) {
      return FailOpening(movie, "ストリームサンプルを作成できませんでした！");
    }
  }

  platform::Surface* sample = stream->sample();
  // The record takes its own reference, which ReleaseMovieStream gives back separately from
  // deleting the stream.
  sample->addRef();
  movie->sampleSurface = sample;
  movie->sampleRect = Rect{0, 0, sample->width(), sample->height()};
  movie->width = movie->sampleRect.width();
  movie->height = movie->sampleRect.height();
  if (width != nullptr) *width = movie->width;
  if (height != nullptr) *height = movie->height;
  movie->sampleInSystemMemory = sample->inVideoMemory() ? 0 : 1;
  const platform::SurfaceFormat& f = sample->format();
  BuildPixelFormatFromMasks(&movie->sampleFormat, f.bitsPerPixel, f.redMask, f.greenMask, f.blueMask, f.alphaMask);
  movie->stopPosition = stream->duration();
  movie->lastFrameTime = -1;
  // No ordinary present count equals this value, so the first UpdateGraphMovie is not skipped as a
  // repeat within one presented frame.
  movie->lastPresentStamp = ~uint64_t{0};
  movie->pending = 0;
  // UpdateGraphMovie derives the time from this clock when the stream reports 0 after a frame was
  // taken.
  movie->openTime = ReadMicrosecondClock(0);
  movie->frameTime = stream->frameTime();
  movie->stream = stream.release();
  return 0;
}

int OpenMovieToGraph(const char* path, int* width, int* height, int surfaceMode) {
  if (path == nullptr) return -1;
  const int slot = g_movies.FirstFreeSlot();
  if (slot == -1) return -1;
  auto* movie = new (std::nothrow) MovieRecord{};
  if (movie == nullptr) return WriteAppLog("メモリの確保に失敗しました in OpenMovieToGraph");
  if (OpenMovieStream(GetDirectDrawObject(), movie, path, width, height, surfaceMode) == -1) {
    // OpenMovieStream left the record without a stream, so deleting the record alone is enough.
    delete movie;
    return WriteAppLog("ムービーファイルオープン処理時にエラーが発生しました");
  }
  movie->playing = 0;
  return g_movies.Insert(slot, movie);
}

MovieRecord* GetMovieRecord(int movieHandle) { return g_movies.Get(movieHandle); }

// The stream and surface are released first because the record holds them as raw pointers, which
// deleting it would not free.
int CloseMovie(int movieHandle) {
  MovieRecord* movie = g_movies.Get(movieHandle);
  if (movie == nullptr) return -1;
  // An overlay would be hidden here: this display offers none.
  ReleaseMovieStream(movie);
  g_movies.Remove(EngineHandleSlot(movieHandle));
  delete movie;
  return 0;
}

// A graph without a movie counts as success, while a handle whose movie is already gone gives
// CloseMovie's -1.
int CloseGraphMovie(int graphHandle) {
  const GraphRecord* graph = GetGraphRecord(graphHandle);
  if (graph == nullptr) return -1;
  if (graph->movieHandle < 0) return 0;
  return CloseMovie(graph->movieHandle);
}

int GetMovieSurfaceMode(int movieHandle) {
  const MovieRecord* movie = g_movies.Get(movieHandle);
  return movie != nullptr ? movie->surfaceMode : -1;
}

int GetMovieFrameInfo(const MovieRecord* movie, int* width, int* height, int* inOverlay) {
  if (movie == nullptr) return -1;
  if (width != nullptr) *width = movie->width;
  if (height != nullptr) *height = movie->height;
  if (inOverlay != nullptr) *inOverlay = movie->surfaceMode == MovieSurfaceOverlay ? 1 : 0;
  return 0;
}

int UpdateMovieOverlay(MovieRecord*, const Rect*, const Rect*, int) { return -1; }

// The surface is lent without an added reference, and the format points into the record, so
// neither may be used after the movie is closed.
int GetMovieSampleSurface(MovieRecord* movie, platform::Surface** surface, const PixelFormat** format) {
  if (movie == nullptr || movie->sampleSurface == nullptr) return -1;
  if (surface != nullptr) *surface = movie->sampleSurface;
  if (format != nullptr) *format = &movie->sampleFormat;
  return 0;
}

// Only the stored mode changes; the surface stays as it is until RestoreMovieSurfaces reopens the
// file with this mode.
int SetMovieSurfaceMode(MovieRecord* movie, int mode) {
  if (movie == nullptr) return -1;
  movie->surfaceMode = mode;
  return 0;
}

int RestoreMovieRecordSurfaces(MovieRecord* movie) {
  if (movie == nullptr || movie->sampleSurface == nullptr) return 0;
  if (movie->sampleSurface->isLost()) movie->sampleSurface->restore();
  return 0;
}
